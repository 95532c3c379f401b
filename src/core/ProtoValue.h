#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "text/Utf16.h"

// The program's variant value: null, integer, real, byte string, text, array, or object with
// keys in UTF-16 order. Copies are deep. Indexing a null value turns it into an array or an
// object; misuse throws ProtoValueException.
class ProtoValue {
public:
    enum Type : std::int32_t { kNull = 0, kInteger = 1, kReal = 2, kBytes = 3, kString = 4, kArray = 5, kObject = 6 };

    using Array = std::vector<ProtoValue>;
    using Object = std::map<std::wstring, ProtoValue, Utf16Less>;

    ProtoValue();
    explicit ProtoValue(Type type);
    template <std::integral Integer>
    ProtoValue(Integer value) : payload_(static_cast<std::int64_t>(value))
    {
    }
    ProtoValue(double value);
    ProtoValue(std::wstring text);
    ProtoValue(const wchar_t* text);
    ProtoValue(const void* bytes, std::size_t length);
    ProtoValue(const ProtoValue& other);
    ProtoValue(ProtoValue&& other) noexcept;
    ProtoValue& operator=(const ProtoValue& other);
    ProtoValue& operator=(ProtoValue&& other) noexcept;
    ~ProtoValue();

    Type type() const { return static_cast<Type>(payload_.index()); }
    std::size_t size() const;
    bool has(const std::wstring& key) const;
    const ProtoValue& get(const std::wstring& key) const;

    // On a null value these return shared defaults (0, 0.0, empty).
    const std::int64_t& integer() const;
    const double& real() const;
    const std::wstring& string() const;
    const std::string& bytes() const;

    template <std::integral Index>
    ProtoValue& operator[](Index index)
    {
        return At(static_cast<std::uint32_t>(index));
    }
    ProtoValue& operator[](const std::wstring& key);
    ProtoValue& operator[](const wchar_t* key);
    ProtoValue& append(const ProtoValue& value);
    ProtoValue& append(ProtoValue&& value);
    void reset();

    // Read-only views of the elements and entries; empty for every other kind.
    const Array& elements() const;
    const Object& entries() const;

    bool operator==(const ProtoValue& other) const;

private:
    using Payload = std::variant<std::monostate, std::int64_t, double, std::string, std::wstring,
                                 std::unique_ptr<Array>, std::unique_ptr<Object>>;

    static Payload Copy(const Payload& payload);
    ProtoValue& At(std::uint32_t index);
    template <typename Value>
    const Value& Read(const Value& nullDefault, const wchar_t* wrongTypeMessage, int line) const;

    Payload payload_;
};
