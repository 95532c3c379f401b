#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ProtoValue.h"
#include "util/ProtoValueJsonConvertor.h"
#include "text/StringUtils.h"

// JSON text arrives from the network and from callers. Whatever converts must write out as
// styled JSON that converts back to the same tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    ProtoValue value;
    if (!JsonToProtoValue(text, value)) {
        return 0;
    }
    std::wstring styled;
    if (!ProtoValueToJson(value, styled)) {
        std::abort();
    }
    ProtoValue again;
    if (!JsonToProtoValue(styled, again) || !(again == value)) {
        std::abort();
    }
    return 0;
}
