#pragma once

#include <string>

// Finds a launcher that is already installed: the location files its setup and this installer
// write, then the registry values of the launcher's own setup. Stateless; called once on the
// main thread at start-up.
class LauncherDetector {
public:
    struct Result {
        bool found = false;          // launcherExe names an existing launcher
        std::wstring launcherExe;    // empty unless found
        std::wstring installDir;     // may be set without a launcher: the directory to propose
    };

    static Result DetectLauncher();
};
