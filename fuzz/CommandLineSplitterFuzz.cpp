#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CommandLineSplitter.h"
#include "platform/TextConversion.h"

namespace {

// The program name cannot hold a quote, and inside quotes nothing else is special to it.
std::wstring QuoteProgramName(const std::wstring& name)
{
    return L"\"" + name + L"\"";
}

// Backslashes are literal unless they precede a quote, where they come in pairs.
std::wstring QuoteArgument(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(2 * backslashes + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

// A command line comes from whoever starts the program. The arguments it splits into, quoted
// back the way a parent process would quote them, split into the same arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring commandLine =
        platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::wstring> arguments = platform::SplitCommandLine(commandLine);
    if (arguments.empty()) {
        return 0;
    }
    if (arguments.front().find(L'"') != std::wstring::npos) {
        std::abort();
    }
    std::wstring joined = QuoteProgramName(arguments.front());
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        joined += L' ' + QuoteArgument(arguments[i]);
    }
    if (platform::SplitCommandLine(joined) != arguments) {
        std::abort();
    }
    return 0;
}
