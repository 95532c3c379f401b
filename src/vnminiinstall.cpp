/*
 * Converts each command-line argument after the program name from UTF-8 to wide text and returns
 * the installer's exit code.
 */
#include <string>
#include <vector>

#include "app/InstallerProgram.h"
#include "platform/TextConversion.h"

int main(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(platform::Utf8ToWide(argv[i]));
    }
    return InstallerProgram::Run(arguments);
}
