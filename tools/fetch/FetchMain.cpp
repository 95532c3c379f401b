// vnmini-fetch: downloads one file with the download engine. See FetchOptions.h for the usage.
#include <cstdio>
#include <string>
#include <vector>

#include "FetchOptions.h"
#include "FetchSession.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = fetch::ParseOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "vnmini-fetch: %s\n\n%s", error.c_str(), fetch::kUsage);
        return fetch::kExitUsage;
    }
    if (options->help) {
        std::fputs(fetch::kUsage, stdout);
        return fetch::kExitDone;
    }
    fetch::FetchSession session(*options);
    return session.Run();
}
