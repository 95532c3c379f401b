#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ProtoValue.h"
#include "core/ProtoValueSerializer.h"
#include "util/ProtoValueJsonConvertor.h"

// Any bytes may reach the reader from a damaged meta file. What it accepts must encode again to
// bytes that read back to the same encoding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ProtoValue value;
    if (!ParseProtoValue(value, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    std::string encoded;
    if (!SerializeProtoValue(value, encoded)) {
        std::abort();
    }
    ProtoValue again;
    std::string encodedAgain;
    if (!ParseProtoValue(again, encoded) || !SerializeProtoValue(again, encodedAgain) || encoded != encodedAgain) {
        std::abort();
    }
    std::wstring json;
    ProtoValueToJson(value, json);
    return 0;
}
