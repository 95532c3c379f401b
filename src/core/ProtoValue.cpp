/*
 * Builds ProtoValue on a std::variant whose alternative index is the Type value, so type() reads
 * the index directly and the order of alternatives must match the enum. Arrays and objects are
 * held through unique_ptr, which is why Copy, the copy operations and operator== handle them apart
 * from the scalars. Const accessors do not fail on a null value and return references to the
 * shared constants below. Mutating indexers turn a null value into the container they need and
 * throw ProtoValueException on any other kind.
 */
#include "core/ProtoValue.h"

#include <utility>

#include "core/ExceptionImpl.h"

namespace {

// Returned by reference from get, the scalar accessors, elements and entries, so they must stay
// unchanged for the program's lifetime.
const ProtoValue kSharedNull;
const std::int64_t kSharedZero = 0;
const double kSharedRealZero = 0.0;
const std::wstring kSharedEmptyText;
const std::string kSharedEmptyBytes;
const ProtoValue::Array kSharedNoElements;
const ProtoValue::Object kSharedNoEntries;

// Every key lookup and insert goes through this, so a key holding a zero character is cut there
// and matches the shorter key.
std::wstring KeyUpToFirstZero(const std::wstring& key)
{
    return key.substr(0, key.find(L'\0'));
}

}  // namespace

ProtoValue::ProtoValue() = default;

ProtoValue::ProtoValue(Type type)
{
    // kNull and any unknown value leave the payload as monostate, which is the null value.
    switch (type) {
    case kInteger:
        payload_ = std::int64_t{0};
        break;
    case kReal:
        payload_ = 0.0;
        break;
    case kBytes:
        payload_ = std::string();
        break;
    case kString:
        payload_ = std::wstring();
        break;
    case kArray:
        payload_ = std::make_unique<Array>();
        break;
    case kObject:
        payload_ = std::make_unique<Object>();
        break;
    default:
        break;
    }
}

ProtoValue::ProtoValue(double value) : payload_(value) {}

ProtoValue::ProtoValue(std::wstring text) : payload_(std::move(text)) {}

ProtoValue::ProtoValue(const wchar_t* text) : payload_(std::wstring(text == nullptr ? L"" : text)) {}

ProtoValue::ProtoValue(const void* bytes, std::size_t length)
    : payload_(bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), length))
{
}

ProtoValue::ProtoValue(const ProtoValue& other) : payload_(Copy(other.payload_)) {}

ProtoValue::ProtoValue(ProtoValue&& other) noexcept
{
    // Swapping with a default (null) payload leaves `other` null.
    payload_.swap(other.payload_);
}

ProtoValue& ProtoValue::operator=(const ProtoValue& other)
{
    if (this != &other) {
        // Copying before the swap lets `other` be an element of this value: the old payload, and
        // `other` with it, is destroyed only after the copy exists.
        Payload copy = Copy(other.payload_);
        payload_.swap(copy);
    }
    return *this;
}

ProtoValue& ProtoValue::operator=(ProtoValue&& other) noexcept
{
    if (this != &other) {
        // The old payload moves into `taken` and is destroyed at the end of the block, after
        // `other` is emptied, so `other` may live inside this value.
        Payload taken;
        taken.swap(other.payload_);
        payload_.swap(taken);
    }
    return *this;
}

ProtoValue::~ProtoValue() = default;

ProtoValue::Payload ProtoValue::Copy(const Payload& payload)
{
    // The containers are copied element by element; the visit below then only meets scalars, and
    // its monostate branch covers the unique_ptr alternatives it never receives here.
    if (const auto* array = std::get_if<std::unique_ptr<Array>>(&payload)) {
        return std::make_unique<Array>(**array);
    }
    if (const auto* object = std::get_if<std::unique_ptr<Object>>(&payload)) {
        return std::make_unique<Object>(**object);
    }
    return std::visit(
        [](const auto& value) -> Payload {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_copy_constructible_v<Value>) {
                return value;
            } else {
                return std::monostate{};
            }
        },
        payload);
}

std::size_t ProtoValue::size() const
{
    if (const auto* array = std::get_if<std::unique_ptr<Array>>(&payload_)) {
        return (*array)->size();
    }
    if (const auto* object = std::get_if<std::unique_ptr<Object>>(&payload_)) {
        return (*object)->size();
    }
    return 0;
}

bool ProtoValue::has(const std::wstring& key) const
{
    const auto* object = std::get_if<std::unique_ptr<Object>>(&payload_);
    return object != nullptr && (*object)->contains(KeyUpToFirstZero(key));
}

const ProtoValue& ProtoValue::get(const std::wstring& key) const
{
    const auto* object = std::get_if<std::unique_ptr<Object>>(&payload_);
    if (object == nullptr) {
        return kSharedNull;
    }
    const auto entry = (*object)->find(KeyUpToFirstZero(key));
    return entry == (*object)->end() ? kSharedNull : entry->second;
}

template <typename Value>
const Value& ProtoValue::Read(const Value& nullDefault, const wchar_t* wrongTypeMessage, int line) const
{
    // Null gives the shared default; only a non-null value of another kind throws.
    if (type() == kNull) {
        return nullDefault;
    }
    const Value* value = std::get_if<Value>(&payload_);
    if (value == nullptr) {
        // `line` comes from the caller so the exception points at the accessor that was misused.
        throw ProtoValueException(ProtoValueException::kWrongType, wrongTypeMessage, __FILE__, line);
    }
    return *value;
}

const std::int64_t& ProtoValue::integer() const
{
    return Read(kSharedZero, L"ProtoValue::integer wrong type", __LINE__);
}

const double& ProtoValue::real() const
{
    return Read(kSharedRealZero, L"ProtoValue::real wrong type", __LINE__);
}

const std::wstring& ProtoValue::string() const
{
    return Read(kSharedEmptyText, L"ProtoValue::string wrong type", __LINE__);
}

const std::string& ProtoValue::bytes() const
{
    return Read(kSharedEmptyBytes, L"ProtoValue::bytes wrong type", __LINE__);
}

ProtoValue& ProtoValue::At(std::uint32_t index)
{
    if (type() == kNull) {
        payload_ = std::make_unique<Array>();
    }
    auto* array = std::get_if<std::unique_ptr<Array>>(&payload_);
    // Only the next free index may be new: with three elements, index 3 appends a null and index 4
    // throws. A value that is neither null nor an array throws here too.
    if (array == nullptr || index > (*array)->size()) {
        throw ProtoValueException(ProtoValueException::kIndexOutOfRange, L"ProtoValue operator[int] out of range",
                                  __FILE__, __LINE__);
    }
    if (index == (*array)->size()) {
        (*array)->emplace_back();
    }
    return (**array)[index];
}

ProtoValue& ProtoValue::operator[](const std::wstring& key)
{
    if (type() == kNull) {
        payload_ = std::make_unique<Object>();
    }
    auto* object = std::get_if<std::unique_ptr<Object>>(&payload_);
    if (object == nullptr) {
        throw ProtoValueException(ProtoValueException::kKeyOnWrongType, L"ProtoValue operator[string] wrong type",
                                  __FILE__, __LINE__);
    }
    // std::map's operator[] inserts a null entry for a missing key.
    return (**object)[KeyUpToFirstZero(key)];
}

ProtoValue& ProtoValue::operator[](const wchar_t* key)
{
    return (*this)[std::wstring(key == nullptr ? L"" : key)];
}

ProtoValue& ProtoValue::append(const ProtoValue& value)
{
    ProtoValue copy(value);
    return append(std::move(copy));
}

ProtoValue& ProtoValue::append(ProtoValue&& value)
{
    if (type() != kNull && type() != kArray) {
        // At(0) throws kIndexOutOfRange on any value that is not an array, so appending to a
        // scalar, text, bytes or an object throws.
        return At(0);
    }
    // `value` may live inside this array, which the append may move.
    ProtoValue taken(std::move(value));
    ProtoValue& slot = At(static_cast<std::uint32_t>(size()));
    slot = std::move(taken);
    return slot;
}

void ProtoValue::reset()
{
    payload_ = std::monostate{};
}

const ProtoValue::Array& ProtoValue::elements() const
{
    const auto* array = std::get_if<std::unique_ptr<Array>>(&payload_);
    return array == nullptr ? kSharedNoElements : **array;
}

const ProtoValue::Object& ProtoValue::entries() const
{
    const auto* object = std::get_if<std::unique_ptr<Object>>(&payload_);
    return object == nullptr ? kSharedNoEntries : **object;
}

bool ProtoValue::operator==(const ProtoValue& other) const
{
    if (type() != other.type()) {
        return false;
    }
    switch (type()) {
    case kArray:
        // Containers are compared by content; comparing payload_ would compare unique_ptr
        // addresses.
        return elements() == other.elements();
    case kObject:
        return entries() == other.entries();
    default:
        return payload_ == other.payload_;
    }
}
