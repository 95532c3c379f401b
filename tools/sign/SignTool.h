#pragma once

#include <string>

#include "sign/SignOptions.h"

namespace sign {

// One run of vnmini-sign: carries out the parsed command, prints what it did on stdout and
// what went wrong on stderr, and returns the exit code (SignOptions.h). Used once, on the main
// thread.
class SignTool {
public:
    explicit SignTool(Options options);

    int Run();

private:
    int Keygen();
    int Sign();
    int Verify();

    // Prints "vnmini-sign: <what>" on stderr and returns kExitFailed.
    static int Fail(const std::string& what);

    Options options_;
};

}  // namespace sign
