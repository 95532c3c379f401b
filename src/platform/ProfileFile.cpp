/*
 * Reads and writes INI files as a list of lines, each keeping its own line end. Parse picks the
 * encoding from the byte-order mark and splits the lines. Value and SetValue find a section header
 * by name and that section's keys up to the next header, then change only the affected line, so
 * Serialize writes untouched lines back with their original text and ends. GetPrivateProfileString
 * and WritePrivateProfileString map a system path to a host path and read the whole file; a write
 * then parses, changes and replaces the file while holding one process-wide lock.
 */
#include "platform/ProfileFile.h"

#include <mutex>

#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/TextConversion.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Read-modify-write of profile files is serialised within the process, as Windows does.
std::mutex gProfileWriteLock;

// Only spaces, tabs, CR and LF count as blanks.
std::wstring_view Trim(std::wstring_view text)
{
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// For example, "  [ Main ] x" gives "Main", and a header without "]" takes the rest of the line:
// "[Main" gives "Main".
std::optional<std::wstring_view> SectionName(std::wstring_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != L'[') {
        return std::nullopt;
    }
    const auto close = line.find(L']');
    return Trim(line.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
}

// For example, "\"a b\"" gives "a b"; "'x\"" stays as written because its ends differ, and a lone
// quote stays because it is shorter than 2.
std::wstring Unquote(std::wstring_view value)
{
    value = Trim(value);
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == L'"' || value.front() == L'\'')) {
        value = value.substr(1, value.size() - 2);
    }
    return std::wstring(value);
}

}  // namespace

ProfileFile ProfileFile::Parse(std::string_view bytes)
{
    ProfileFile file;
    std::wstring text;
    // The UTF-16 mark is tested first; without either mark, the bytes are read as UTF-8.
    if (bytes.starts_with(kUtf16LeBom)) {
        file.encoding_ = ProfileEncoding::Utf16LeWithBom;
        text = Utf16LeToWide(bytes.substr(kUtf16LeBom.size()));
    } else if (bytes.starts_with(kUtf8Bom)) {
        file.encoding_ = ProfileEncoding::Utf8WithBom;
        text = Utf8ToWide(bytes.substr(kUtf8Bom.size()));
    } else {
        text = Utf8ToWide(bytes);
    }
    std::size_t start = 0;
    // For example, "a\r\nb" gives ("a", "\r\n") and ("b", ""); text that ends in "\n" adds no
    // empty last line.
    while (start < text.size()) {
        const auto feed = text.find(L'\n', start);
        if (feed == std::wstring::npos) {
            file.lines_.push_back(Line{text.substr(start), L""});
            break;
        }
        const bool crlf = feed > start && text[feed - 1] == L'\r';
        const auto textEnd = crlf ? feed - 1 : feed;
        file.lines_.push_back(Line{text.substr(start, textEnd - start), crlf ? L"\r\n" : L"\n"});
        start = feed + 1;
    }
    // A file with a single unended line, or an empty file, keeps the CRLF default for added lines.
    if (!file.lines_.empty() && !file.lines_.front().end.empty()) {
        file.lineEnd_ = file.lines_.front().end;
    }
    return file;
}

// The first matching header wins; lines before any header belong to no section.
std::optional<std::size_t> ProfileFile::FindSection(std::wstring_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && EqualIgnoringCase(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

// Returns the index of the next header, or the line count when the section is last.
std::size_t ProfileFile::SectionEnd(std::size_t header) const
{
    std::size_t end = header + 1;
    while (end < lines_.size() && !SectionName(lines_[end].text)) {
        ++end;
    }
    return end;
}

// Lines starting with ";" and lines without "=" are skipped. The key keeps the file's spelling, so
// "Path = C:\x" gives the key "Path" and the value "C:\x".
std::optional<ProfileFile::KeyLine> ProfileFile::FindKey(std::size_t header, std::wstring_view key) const
{
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const std::wstring_view line = Trim(lines_[i].text);
        const auto equals = line.find(L'=');
        if (line.starts_with(L';') || equals == std::wstring_view::npos) {
            continue;
        }
        const std::wstring_view name = Trim(line.substr(0, equals));
        if (EqualIgnoringCase(name, key)) {
            return KeyLine{i, std::wstring(name), Unquote(line.substr(equals + 1))};
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> ProfileFile::Value(std::wstring_view section, std::wstring_view key) const
{
    const auto header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    const auto found = FindKey(*header, key);
    if (!found) {
        return std::nullopt;
    }
    return found->value;
}

void ProfileFile::SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    const auto header = FindSection(section);
    if (!header) {
        // A missing section is appended together with its key, for example "[Main]" followed by
        // "k=v".
        InsertLine(lines_.size(), L"[" + std::wstring(section) + L"]");
        InsertLine(lines_.size(), std::wstring(key) + L"=" + std::wstring(value));
        return;
    }
    if (const auto found = FindKey(*header, key)) {
        // The line is rewritten without its old spacing or quotes: `Path = "x"` becomes `Path=y`.
        lines_[found->index].text = found->key + L"=" + std::wstring(value);
        return;
    }
    std::size_t insertAt = SectionEnd(*header);
    // Trailing blank lines stay after the new key; for example, "[A]", "k=1", "", "[B]" receives
    // the key at index 2.
    while (insertAt > *header + 1 && Trim(lines_[insertAt - 1].text).empty()) {
        --insertAt;
    }
    InsertLine(insertAt, std::wstring(key) + L"=" + std::wstring(value));
}

void ProfileFile::InsertLine(std::size_t index, std::wstring text)
{
    // Only the last line can lack an end; a line placed after it gives it one.
    if (index == lines_.size() && !lines_.empty() && lines_.back().end.empty()) {
        lines_.back().end = lineEnd_;
    }
    // Every added line takes lineEnd_, so a file written with LF keeps LF.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), lineEnd_});
}

std::string ProfileFile::Serialize() const
{
    std::wstring text;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    // UTF-8 without a mark falls through to the plain conversion after the switch.
    switch (encoding_) {
    case ProfileEncoding::Utf16LeWithBom:
        return std::string(kUtf16LeBom) + WideToUtf16Le(text);
    case ProfileEncoding::Utf8WithBom:
        return std::string(kUtf8Bom) + WideToUtf8(text);
    case ProfileEncoding::Utf8:
        break;
    }
    return WideToUtf8(text);
}

std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::wstring_view filePath,
                                     std::size_t bufferChars)
{
    // A buffer of 0 returns nothing; for example, a buffer of 5 returns at most 4 characters.
    const std::size_t limit = bufferChars == 0 ? 0 : bufferChars - 1;
    std::wstring result;
    const auto host = ToHostPath(filePath);
    // A failure at any step, whether path, read, section or key, leads to the default, and the
    // last error becomes 2 whichever step failed.
    const auto bytes = host ? ReadWholeFile(*host) : std::nullopt;
    const auto value = bytes ? ProfileFile::Parse(*bytes).Value(section, key) : std::nullopt;
    if (value) {
        result = *value;
        SetLastError(kErrorSuccess);
    } else {
        result = defaultValue;
        // Only the default loses trailing spaces and tabs; a value found in the file is returned
        // as read.
        while (!result.empty() && (result.back() == L' ' || result.back() == L'\t')) {
            result.pop_back();
        }
        SetLastError(kErrorFileNotFound);
    }
    if (result.size() > limit) {
        result.resize(limit);
    }
    return result;
}

bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                               std::wstring_view filePath)
{
    const auto host = ToHostPath(filePath);
    if (!host) {
        return false;
    }
    // The lock covers the whole read, change and replace, so two threads in this process cannot
    // lose each other's change.
    std::lock_guard lock(gProfileWriteLock);
    ProfileFile file;
    // A missing file starts from an empty ProfileFile (UTF-8 without a mark, CRLF); any other read
    // failure returns false with the last error the read set.
    if (const auto bytes = ReadWholeFile(*host)) {
        file = ProfileFile::Parse(*bytes);
    } else if (GetLastError() != kErrorFileNotFound) {
        return false;
    }
    file.SetValue(section, key, value);
    return ReplaceWholeFile(*host, file.Serialize());
}

}  // namespace platform
