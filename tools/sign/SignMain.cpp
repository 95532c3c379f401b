// vnmini-sign: the publisher's keys and signed configuration answers. See SignOptions.h for
// the usage.
#include <cstdio>
#include <string>
#include <vector>

#include "sign/SignOptions.h"
#include "sign/SignTool.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    std::optional<sign::Options> options = sign::ParseOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "vnmini-sign: %s\n\n%s", error.c_str(), sign::kUsage);
        return sign::kExitUsage;
    }
    sign::SignTool tool(std::move(*options));
    return tool.Run();
}
