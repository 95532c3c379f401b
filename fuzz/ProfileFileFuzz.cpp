/*
 * Fuzzes the profile file reader and writer. Decode and CandidateEntries work out, independently
 * of ProfileFile, which section and key names the raw text seems to hold. The bytes are then
 * parsed, serialized and parsed again; the encoding and every candidate's value must survive, and
 * a second write must match the first. Next Fuzz/Key is set, and the test checks that it reads
 * back regardless of case and that no other candidate changes. Last, bytes whose text re-encodes
 * exactly must come back byte for byte from the first write.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ProfileFile.h"
#include "platform/TextConversion.h"
#include "text/StringUtils.h"

namespace {

using platform::ProfileEncoding;
using platform::ProfileFile;

// Caps the number of candidate names collected, which bounds the lookups done for each input.
constexpr std::size_t kMaxEntries = 64;

struct Entry {
    std::wstring section;
    std::wstring key;
};

// Prints the broken property to stderr before aborting, so the crash output names it.
[[noreturn]] void Fail(const char* property)
{
    std::fprintf(stderr, "ProfileFileFuzz: %s\n", property);
    std::abort();
}

std::wstring Trimmed(std::wstring_view text)
{
    std::wstring copy(text);
    return Trim(copy);
}

// The text of the file and whether writing it in its encoding gives the same bytes back.
std::pair<std::wstring, bool> Decode(std::string_view bytes)
{
    // A UTF-16 LE byte order mark selects UTF-16 decoding; anything else is read as UTF-8 with an
    // optional UTF-8 mark dropped. The flag compares the body without its mark, so invalid UTF-8,
    // for example, gives false.
    if (bytes.starts_with("\xFF\xFE")) {
        const std::string_view body = bytes.substr(2);
        std::wstring text = platform::Utf16LeToWide(body);
        return {text, platform::WideToUtf16Le(text) == body};
    }
    const std::string_view body = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    std::wstring text = platform::Utf8ToWide(body);
    return {text, platform::WideToUtf8(text) == body};
}

// The section and key names the text's lines suggest, each key under the section it follows.
std::vector<Entry> CandidateEntries(std::wstring_view text)
{
    std::vector<Entry> entries;
    std::wstring section;
    while (!text.empty() && entries.size() < kMaxEntries) {
        const std::size_t end = text.find(L'\n');
        const std::wstring line = Trimmed(text.substr(0, end));
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        if (line.starts_with(L'[')) {
            const std::size_t close = line.find(L']');
            // The section name is the trimmed text after '[' up to the first ']', or to the end of
            // the line when there is none; e.g. "[ Main ] x" gives "Main".
            section = Trimmed(std::wstring_view(line).substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            continue;
        }
        // Any other line containing '=' gives a key: the trimmed text before the first '=', under
        // the latest section, which is empty before any header.
        if (const std::size_t equals = line.find(L'='); equals != std::wstring::npos) {
            entries.push_back({section, Trimmed(std::wstring_view(line).substr(0, equals))});
        }
    }
    return entries;
}

bool IsWrittenEntry(const Entry& entry)
{
    return platform::EqualIgnoringCase(entry.section, L"Fuzz") && platform::EqualIgnoringCase(entry.key, L"Key");
}

void CheckSameEntries(const std::vector<Entry>& entries, const ProfileFile& before, const ProfileFile& after,
                      bool skipWrittenEntry, const char* property)
{
    for (const Entry& entry : entries) {
        if (skipWrittenEntry && IsWrittenEntry(entry)) {
            continue;
        }
        // Compares the values both files give for the name, so even a name the parser does not
        // treat as an entry must read the same in both.
        if (before.Value(entry.section, entry.key) != after.Value(entry.section, entry.key)) {
            Fail(property);
        }
    }
}

}  // namespace

// Profile files are read from places other programs write. Reading, writing and reading again
// keeps every entry, the encoding and the bytes of a well-encoded file; a written value reads
// back and leaves the other entries alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto [text, wellEncoded] = Decode(bytes);
    const std::vector<Entry> entries = CandidateEntries(text);

    const ProfileFile file = ProfileFile::Parse(bytes);
    const std::string written = file.Serialize();
    const ProfileFile again = ProfileFile::Parse(written);
    if (again.Encoding() != file.Encoding()) {
        Fail("the encoding changes on a write");
    }
    CheckSameEntries(entries, file, again, false, "an entry changes on a write");
    if (again.Serialize() != written) {
        Fail("a second write differs from the first");
    }

    ProfileFile changed = file;
    changed.SetValue(L"Fuzz", L"Key", L"value");
    const ProfileFile changedAgain = ProfileFile::Parse(changed.Serialize());
    // Reads back with lower-case names, so the lookup must ignore case.
    if (changedAgain.Value(L"fuzz", L"key") != L"value") {
        Fail("a written value does not read back");
    }
    // Compares with the original file, skipping any candidate named Fuzz/Key in any case, because
    // the write replaced that value.
    CheckSameEntries(entries, file, changedAgain, true, "writing one value changes another entry");

    // Applied only when the decoded text re-encodes to the exact input, because otherwise decoding
    // already changed the bytes.
    if (wellEncoded && written != bytes) {
        Fail("a well-encoded file does not survive a write byte for byte");
    }
    return 0;
}
