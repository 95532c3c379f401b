// vnelog-dump LOGFILE [OUTPUT]
// Deciphers a log file and prints one line per record as UTF-8 (to OUTPUT when given, else to
// standard output), each record's own line end replaced by "\n". Exits with 1 when a file
// cannot be read or written, and with 2 when the log ends inside a record (the lines before
// it are printed).
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "logger/LogCipher.h"
#include "platform/TextConversion.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitTruncated = 2;

std::wstring_view WithoutLineEnd(std::wstring_view line)
{
    if (line.ends_with(L"\r\n")) {
        line.remove_suffix(2);
    }
    return line;
}

void PrintLines(const LogFileContent& content, std::ostream& output)
{
    for (const std::wstring& line : content.lines) {
        output << platform::WideToUtf8(WithoutLineEnd(line)) << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: vnelog-dump LOGFILE [OUTPUT]\n";
        return kExitFailure;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "vnelog-dump: cannot read " << argv[1] << '\n';
        return kExitFailure;
    }
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    const LogFileContent content = ReadLogRecords(bytes);

    if (argc == 3) {
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        PrintLines(content, output);
        if (!output.flush()) {
            std::cerr << "vnelog-dump: cannot write " << argv[2] << '\n';
            return kExitFailure;
        }
    } else {
        PrintLines(content, std::cout);
    }
    if (!content.complete) {
        std::cerr << "vnelog-dump: " << argv[1] << " ends inside a record\n";
        return kExitTruncated;
    }
    return 0;
}
