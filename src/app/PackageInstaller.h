#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Checks the downloaded package against its MD5 and SHA-256, makes room when a launcher is already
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
    std::wstring expectedMd5;          // empty: the package is refused as damaged
    std::wstring expectedSha256;       // checked too when given (a signed configuration gives it)
    std::wstring tag;                  // "0": no tag file
    int gameId = 0;
    bool launcherInstalled = false;    // a launcher was detected at start-up
    std::wstring detectedLauncherDir;  // where it was; only that directory is ever cleaned up
    bool silent = false;
    bool startLauncher = true;
    std::optional<bool> startWithSystem;  // the skin's auto-start option, when it has one
};

enum class InstallFailure : std::uint32_t {
    PackageDidNotStart = 1,
    PackageFailed = 2,
    LauncherMissing = 3,
};

// OnInstallDone's code when the launcher was not to be started (or the user quit meanwhile).
inline constexpr std::uint32_t kLauncherNotWanted = 0xFFFFFFFF;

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
    // The package did not install a launcher: it could not start (`code` its start error), it
    // ended with exit code `code`, or it ended well but no launcher is there. Nothing of the
    // launcher's configuration was written.
    virtual void OnInstallFailed(InstallFailure failure, std::uint32_t code) = 0;
    // The install is over; the installer closes. `launchError` is 0 when the launcher process
    // was created, kLauncherNotWanted when none was to be started, else the start's error.
    virtual void OnInstallDone(std::uint32_t launchError) = 0;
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
    // The package's command line: its quoted path and the install directory, which Run has made
    // canonical, so without a trailing separator (which would escape the closing quote).
    static std::wstring PackageCommandLine(const std::wstring& packagePath, const std::wstring& installDir);
    static bool PackageMatches(const PackageInstallJob& job);
    // True when `job` replaces the detected launcher in its own directory, which still holds it.
    static bool ReplacesDetectedLauncher(const PackageInstallJob& job);
    static void RemoveExistingInstallation(const std::wstring& installDir);
    // Runs the package and checks that it left a launcher; false after OnInstallFailed.
    static bool InstallPackage(const PackageInstallJob& job, IPackageInstallObserver& observer);
    static void EndProcessesUnder(const std::wstring& installDir);
    static void WriteTag(const std::wstring& installDir, const std::wstring& tag);
};
