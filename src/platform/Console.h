#pragma once

// Whether a person may be reading the program's standard error: a silent run tells a terminal
// what it does, and stays quiet for a script that collects its output. Any thread.
namespace platform {

bool StandardErrorIsTerminal();

}  // namespace platform
