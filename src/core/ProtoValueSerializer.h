#pragma once

#include <string>

class ProtoValue;

// The ProtoValue byte encoding to and from an 8-bit string (the task meta file's content).
bool SerializeProtoValue(const ProtoValue& value, std::string& bytes);
// True when a value was read; on false `value` may hold part of it and should be discarded.
bool ParseProtoValue(ProtoValue& value, const std::string& bytes);
