#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ProfileEncoding { Utf8, Utf8WithBom, Utf16LeWithBom };

// The text of an INI file as lines, changed in place so that every other line, the encoding and
// the line ends survive a write: what is not changed is written back byte for byte. Section
// and key names compare without regard to case; the first matching section and key win. One
// instance belongs to one caller at a time.
class ProfileFile {
public:
    // A file the program creates: UTF-8 without a byte-order mark (the narrow code page of this
    // platform, as Windows writes a new profile file in its own), CRLF line ends.
    ProfileFile() = default;

    // Reads UTF-16LE with the FF FE mark, and UTF-8 with or without EF BB BF.
    static ProfileFile Parse(std::string_view bytes);

    // The value with blanks around it and one pair of enclosing quotes removed.
    std::optional<std::wstring> Value(std::wstring_view section, std::wstring_view key) const;

    // Replaces the key's line, or adds the key at the end of its section, or the section at the
    // end of the file.
    void SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);

    std::string Serialize() const;
    ProfileEncoding Encoding() const { return encoding_; }

private:
    // A line and the end it had: "\r\n", "\n", or nothing for a last line without one. A
    // carriage return anywhere else belongs to the text and is written back as read.
    struct Line {
        std::wstring text;
        std::wstring end;
    };

    struct KeyLine {
        std::size_t index;
        std::wstring key;
        std::wstring value;
    };

    std::optional<std::size_t> FindSection(std::wstring_view section) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::optional<KeyLine> FindKey(std::size_t header, std::wstring_view key) const;

    void InsertLine(std::size_t index, std::wstring text);

    ProfileEncoding encoding_ = ProfileEncoding::Utf8;
    std::wstring lineEnd_ = L"\r\n";  // of the lines the program adds: that of the first line
    std::vector<Line> lines_;
};

// The value, or `defaultValue` (trailing blanks removed) when the file, the section or the key is
// missing, then the last error is 2. At most `bufferChars` - 1 characters are returned, as the
// caller's buffer of that size would hold.
std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::wstring_view filePath,
                                     std::size_t bufferChars);

// Creates the file (not its directory: 3), the section or the key, or replaces the value. A
// read-only file fails with 5. The file is replaced atomically.
bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                               std::wstring_view filePath);

}  // namespace platform
