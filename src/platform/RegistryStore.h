#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;

// Values are kept as text with their type number; the system itself only writes REG_SZ.
struct RegistryValue {
    std::uint32_t type = kRegSz;
    std::wstring data;
};

// The keys of one registry root, kept in VNMINI_HOME/registry/<root>.reg: one "key" line per key
// followed by its "value" lines, fields separated by tabs, with "%", tab and line breaks escaped
// as %XX. Key paths and value names compare without regard to case and keep the case they were
// created with. The root itself (the empty path) always exists.
class RegistryStore {
public:
    // A missing file is an empty root; an unreadable one fails with the last error set.
    static std::optional<RegistryStore> Load(RegistryRoot root);
    bool Save() const;

    bool HasKey(std::wstring_view path) const;
    bool HasSubkeys(std::wstring_view path) const;
    // Creates the key and every missing parent.
    void CreateKey(std::wstring_view path);
    void DeleteKey(std::wstring_view path);

    const RegistryValue* FindValue(std::wstring_view path, std::wstring_view name) const;
    void SetValue(std::wstring_view path, std::wstring_view name, const RegistryValue& value);
    bool DeleteValue(std::wstring_view path, std::wstring_view name);

    // "Software\\\\A\\" -> "Software\A": empty components dropped.
    static std::wstring NormalizeKeyPath(std::wstring_view path);

private:
    struct NamedValue {
        std::wstring name;
        RegistryValue value;
    };
    struct Key {
        std::wstring path;
        std::vector<NamedValue> values;
    };

    explicit RegistryStore(RegistryRoot root) : root_(root) {}
    Key* FindKey(std::wstring_view path);
    const Key* FindKey(std::wstring_view path) const;
    void Parse(std::string_view text);

    RegistryRoot root_;
    std::vector<Key> keys_;
};

}  // namespace platform
