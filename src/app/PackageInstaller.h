#pragma once

#include <memory>
#include <optional>
#include <string>

// Checks the downloaded package against its MD5, makes room when a launcher is already
// installed in the target directory, runs the package silently into the install directory,
// records where the launcher lives, starts it for the game and deletes the package.
//
// Run() works on the calling thread; Start() runs it on a worker thread of its own, which owns
// its copy of the job. The installer window is told what happens only through the observer,
// whose calls come on that worker thread, so the window's part is a few single-writer fields
// and posted messages.

// Everything the install needs, copied out of the window and the application object.
struct PackageInstallJob {
    std::wstring installDir;
    std::wstring packagePath;
    std::wstring expectedMd5;          // empty: installed unchecked
    std::wstring tag;                  // "0": no tag file
    int gameId = 0;
    bool launcherInstalled = false;    // an existing installation is replaced
    bool silent = false;
    bool startLauncher = true;
    std::optional<bool> startWithSystem;  // the skin's auto-start option, when it has one
};

class IPackageInstallObserver {
public:
    virtual ~IPackageInstallObserver() = default;
    // The package is missing, unreadable or not the one the configuration names.
    virtual void OnPackageDamaged() = 0;
    // The checked package is being installed.
    virtual void OnInstalling() = 0;
    // Everything is written; returns when the progress display may end: true, or false when
    // the user has quit meanwhile, and the launcher is then not started.
    virtual bool WaitForFinishDisplay() = 0;
    // The install is over; the installer closes.
    virtual void OnInstallDone() = 0;
    // The thread Start began is about to end, whatever happened (a damaged package included).
    virtual void OnThreadEnding() {}
};

class PackageInstaller {
public:
    // How often a process under the install directory is asked to end before the install goes
    // on without waiting for it.
    static constexpr int kMaxProcessEndAttempts = 50;

    static void Run(const PackageInstallJob& job, IPackageInstallObserver& observer);
    // False (and the last error) when no thread could start. The thread keeps the observer alive
    // until it ends, so the window may go away while a package still runs.
    static bool Start(const PackageInstallJob& job, std::shared_ptr<IPackageInstallObserver> observer);

    // The two location files, and in silent mode an existing start-with-system entry.
    static void WriteLauncherConfig(const std::wstring& installDir, bool silent);
    static std::wstring LauncherCommandLine(const std::wstring& launcherExe, int gameId);

private:
    static bool PackageMatches(const PackageInstallJob& job);
    static void RemoveExistingInstallation(const std::wstring& installDir);
    static void EndProcessesUnder(const std::wstring& installDir);
    static void WriteTag(const std::wstring& installDir, const std::wstring& tag);
};
