/*
 * Turns a ProtoValue into bytes through the output value stream and back through the input value
 * stream, reporting only success or failure.
 */
#include "core/ProtoValueSerializer.h"

#include <limits>

#include "core/IProtoValueStream.h"
#include "core/OProtoValueStream.h"
#include "core/ProtoValue.h"

bool SerializeProtoValue(const ProtoValue& value, std::string& bytes)
{
    OProtoValueStream stream;
    if (stream.WriteValue(value) <= 0) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(stream.Data()), stream.Length());
    return true;
}

bool ParseProtoValue(ProtoValue& value, const std::string& bytes)
{
    // The input stream takes a 32-bit length, so a longer string is refused here instead of being
    // cut short by the cast below.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    IProtoValueStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return stream.ReadValue(value) > 0;
}
