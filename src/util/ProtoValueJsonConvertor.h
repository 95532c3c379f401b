#pragma once

#include <string>

class ProtoValue;

// The JSON form of ProtoValue trees. Booleans read as integers 1 and 0 and empty containers as
// null; byte strings have no JSON form (null inside a container, a failure at the top).
// A JSON array or object is merged into `out` (elements appended, members set), so `out` is
// normally null; one of another kind makes the call fail and stay untouched.
bool JsonToProtoValue(const std::wstring& text, ProtoValue& out);
// Writes the styled, multi-line text the download reports are signed over.
bool ProtoValueToJson(const ProtoValue& value, std::wstring& text);
