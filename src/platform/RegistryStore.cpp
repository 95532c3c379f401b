/*
 * Reads and writes one registry root as a line-based text file and keeps its keys as a flat list
 * of records with full paths, not as a tree. Load parses the file, callers change the records in
 * memory, and Save rewrites the whole file in list order, which is creation order. Lookups scan
 * the list with EqualIgnoringCase, and parents are found by path prefix.
 */
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/HomeDirectories.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {

constexpr std::string_view kHeader = "vnmini registry 1";

std::string StorePath(RegistryRoot root)
{
    const char* name = root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER.reg" : "HKEY_LOCAL_MACHINE.reg";
    return VnminiHome() + "/registry/" + name;
}

// True when `path` lies anywhere under `parent`, not only one level down; the empty parent holds
// every non-empty path. "A" is a parent of "a\B" and of "A\B\C" but not of "AB", because a
// separator must follow the prefix.
bool IsParentOf(std::wstring_view parent, std::wstring_view path)
{
    if (parent.empty()) {
        return !path.empty();
    }
    return path.size() > parent.size() && path[parent.size()] == L'\\' &&
           EqualIgnoringCase(path.substr(0, parent.size()), parent);
}

std::string Escape(std::wstring_view field)
{
    std::string out;
    for (const char c : WideToUtf8(field)) {
        // Only these four bytes are escaped, because tab and newline delimit fields and lines and
        // "%" starts an escape; a tab becomes "%09".
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring Unescape(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A "%" that is not followed by two hex digits is kept literally rather than rejected.
        if (field[i] == '%' && i + 2 < field.size() && std::isxdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(field[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return Utf8ToWide(out);
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

}  // namespace

std::optional<RegistryStore> RegistryStore::Load(RegistryRoot root)
{
    RegistryStore store(root);
    const auto text = ReadWholeFile(StorePath(root));
    if (text) {
        store.Parse(*text);
    } else if (GetLastError() != kErrorFileNotFound && GetLastError() != kErrorPathNotFound) {
        return std::nullopt;
    }
    return store;
}

void RegistryStore::Parse(std::string_view text)
{
    Key* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const auto fields = SplitFields(text.substr(start, end - start));
        start = end + 1;
        // Lines of any other shape, including the header line, are skipped. A value line before
        // the first key line has no record to join and is dropped.
        if (fields.size() == 2 && fields[0] == "key") {
            keys_.push_back({Unescape(fields[1]), {}});
            current = &keys_.back();
        } else if (fields.size() == 4 && fields[0] == "value" && current != nullptr) {
            const auto type = static_cast<std::uint32_t>(std::strtoul(std::string(fields[2]).c_str(), nullptr, 10));
            current->values.push_back({Unescape(fields[1]), {type, Unescape(fields[3])}});
        }
    }
}

bool RegistryStore::Save() const
{
    const std::string path = StorePath(root_);
    std::error_code error;
    // The error is ignored; only the result of ReplaceWholeFile decides what Save returns.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string text(kHeader);
    text += '\n';
    for (const auto& key : keys_) {
        text += "key\t" + Escape(key.path) + '\n';
        for (const auto& named : key.values) {
            text += "value\t" + Escape(named.name) + '\t' + std::to_string(named.value.type) + '\t' +
                    Escape(named.value.data) + '\n';
        }
    }
    return ReplaceWholeFile(path, text);
}

std::wstring RegistryStore::NormalizeKeyPath(std::wstring_view path)
{
    std::wstring normalized;
    std::size_t start = 0;
    // The "<=" lets the component after the last separator be taken: backslash, A, two
    // backslashes, B, backslash gives "A\B", and an empty path stays empty.
    while (start <= path.size()) {
        const auto end = std::min(path.find(L'\\', start), path.size());
        if (end > start) {
            if (!normalized.empty()) {
                normalized += L'\\';
            }
            normalized += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return normalized;
}

RegistryStore::Key* RegistryStore::FindKey(std::wstring_view path)
{
    const auto found =
        std::ranges::find_if(keys_, [&](const Key& key) { return EqualIgnoringCase(key.path, path); });
    return found == keys_.end() ? nullptr : &*found;
}

const RegistryStore::Key* RegistryStore::FindKey(std::wstring_view path) const
{
    return const_cast<RegistryStore*>(this)->FindKey(path);
}

bool RegistryStore::HasKey(std::wstring_view path) const
{
    return path.empty() || FindKey(path) != nullptr;
}

bool RegistryStore::HasSubkeys(std::wstring_view path) const
{
    return std::ranges::any_of(keys_, [&](const Key& key) { return IsParentOf(path, key.path); });
}

void RegistryStore::CreateKey(std::wstring_view path)
{
    // Visits each prefix that ends before a backslash, then the whole path, and adds only the
    // records that are missing: "A\B\C" checks "A", "A\B" and "A\B\C". The empty path adds
    // nothing, so the root gets no record here.
    for (std::size_t end = 0; end != std::wstring_view::npos && !path.empty();) {
        end = path.find(L'\\', end + 1);
        const std::wstring_view prefix = path.substr(0, end);
        if (FindKey(prefix) == nullptr) {
            keys_.push_back({std::wstring(prefix), {}});
        }
    }
}

void RegistryStore::DeleteKey(std::wstring_view path)
{
    // Removes only the record of this exact path, ignoring case; its values go with it, while
    // descendants stay. RegistryKey::Delete therefore refuses keys that have subkeys.
    std::erase_if(keys_, [&](const Key& key) { return EqualIgnoringCase(key.path, path); });
}

const RegistryValue* RegistryStore::FindValue(std::wstring_view path, std::wstring_view name) const
{
    const Key* key = FindKey(path);
    if (key == nullptr) {
        return nullptr;
    }
    const auto found =
        std::ranges::find_if(key->values, [&](const NamedValue& named) { return EqualIgnoringCase(named.name, name); });
    return found == key->values.end() ? nullptr : &found->value;
}

void RegistryStore::SetValue(std::wstring_view path, std::wstring_view name, const RegistryValue& value)
{
    // After CreateKey, FindKey can fail only for the empty path.
    CreateKey(path);
    Key* key = FindKey(path);
    if (key == nullptr) {
        // Only the root has no record until it holds a value.
        keys_.push_back({std::wstring(path), {}});
        key = &keys_.back();
    }
    const auto found =
        std::ranges::find_if(key->values, [&](const NamedValue& named) { return EqualIgnoringCase(named.name, name); });
    // An existing name, found ignoring case, keeps its stored spelling and takes only the new type
    // and data.
    if (found != key->values.end()) {
        found->value = value;
        return;
    }
    key->values.push_back({std::wstring(name), value});
}

bool RegistryStore::DeleteValue(std::wstring_view path, std::wstring_view name)
{
    Key* key = FindKey(path);
    if (key == nullptr) {
        return false;
    }
    // True when at least one value was removed; a missing key or name gives false, which
    // RegistryKey reports as 2.
    return std::erase_if(key->values, [&](const NamedValue& named) { return EqualIgnoringCase(named.name, name); }) > 0;
}

}  // namespace platform
