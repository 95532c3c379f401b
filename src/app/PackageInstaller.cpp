/*
 * Installs a downloaded launcher package, either on the calling thread (Run) or on a detached
 * worker thread (Start). Run makes the install directory canonical and refuses the package unless
 * its MD5 (and SHA-256 when given) match. When the target is the detected launcher's own
 * directory, it ends the processes running there and removes the replaced files. It then runs the
 * package silently and checks that a launcher exe was left, and only then writes the tag, start-up
 * option and location files. Finally it may start the launcher and deletes the package. Each
 * outcome reaches the window only through the observer, in the order OnPackageDamaged, or
 * OnInstalling then OnInstallFailed or WaitForFinishDisplay and OnInstallDone.
 */
#include "app/PackageInstaller.h"

#include <array>
#include <memory>

#include "app/LauncherNames.h"
#include "logger/Log.h"
#include "platform/CurrentThread.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProfileFile.h"
#include "platform/ShellFolders.h"
#include "platform/TextConversion.h"
#include "platform/ThreadHandle.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"
#include "util/FileDigests.h"

namespace {

// Files of an installation that the package writes again; left over, they would mix versions.
constexpr std::array<const wchar_t*, 7> kReplacedFiles = {
    L"TovikLauncher.exe", L"viradodo.ini", L"uninst.exe", L"Launcher.ini", L"tg.id", L"preference.ini",
    L"GameSettings.ini"};

// Everything the worker thread needs, on the heap. The thread owns the job copy and holds a shared
// reference to the observer, so neither depends on the window's lifetime.
struct ThreadJob {
    PackageInstallJob job;
    std::shared_ptr<IPackageInstallObserver> observer;
};

std::uint32_t InstallThread(void* argument)
{
    // Takes over the ThreadJob that Start released. It is freed when this function returns, which
    // drops the thread's observer reference after OnThreadEnding.
    const std::unique_ptr<ThreadJob> threadJob(static_cast<ThreadJob*>(argument));
    PackageInstaller::Run(threadJob->job, *threadJob->observer);
    // Reached after every path through Run, the early returns for a damaged package or a failed
    // install included.
    threadJob->observer->OnThreadEnding();
    return 0;
}

}  // namespace

bool PackageInstaller::Start(const PackageInstallJob& job, std::shared_ptr<IPackageInstallObserver> observer)
{
    // Until the thread is known to run, the unique_ptr owns the job, so a failed BeginThread frees
    // it on return.
    auto threadJob = std::make_unique<ThreadJob>(ThreadJob{job, std::move(observer)});
    platform::ThreadHandle thread = platform::BeginThread(&InstallThread, threadJob.get());
    if (!thread.IsValid()) {
        VN_ERRO(L"install thread could not start, error %u", platform::GetLastError());
        return false;
    }
    // Ownership passes to InstallThread only once the thread exists.
    threadJob.release();
    // Only the handle is closed; the thread keeps running detached.
    thread.Close();
    return true;
}

void PackageInstaller::Run(const PackageInstallJob& wanted, IPackageInstallObserver& observer)
{
    // A copy, so installDir can be made canonical. Both the comparison with the detected launcher
    // and the package's command line use that form.
    PackageInstallJob job = wanted;
    job.installDir = FileUtils::CanonicalPath(wanted.installDir);
    if (!PackageMatches(job)) {
        observer.OnPackageDamaged();
        return;
    }
    observer.OnInstalling();
    if (ReplacesDetectedLauncher(job)) {
        RemoveExistingInstallation(job.installDir);
    }
    // On failure the observer has already had OnInstallFailed, and no tag or configuration is
    // written. The package file is left in place.
    if (!InstallPackage(job, observer)) {
        return;
    }

    // The build's tag "0" means no tag file is written.
    if (job.tag != L"0") {
        WriteTag(job.installDir, job.tag);
    }
    // An empty optional means the skin has no auto-start option, so the preference file is left
    // untouched.
    if (job.startWithSystem) {
        platform::WritePrivateProfileString(L"Config", L"StartupWithOS", *job.startWithSystem ? L"1" : L"0",
                                            FileUtils::PathAppend(job.installDir, launcher::kPreferenceFile));
    }
    WriteLauncherConfig(job.installDir, job.silent);

    // Blocks until the progress display may end. A false result still deletes the package and
    // reports OnInstallDone, with kLauncherNotWanted.
    const bool stillWanted = observer.WaitForFinishDisplay();
    const std::wstring exe = FormatW(L"%s\\%s", job.installDir.c_str(), launcher::kLauncherExe);
    // Stays kLauncherNotWanted unless a start is tried; RunProgram gives 0 when the process was
    // created.
    std::uint32_t launchError = kLauncherNotWanted;
    if (job.startLauncher && stillWanted) {
        launchError = CommonUtils::RunProgram(exe, LauncherCommandLine(exe, job.gameId));
        if (launchError != 0) {
            VN_ERRO(L"launcher %s could not start, error %u", exe.c_str(), launchError);
        }
    }
    FileUtils::DeleteFileIfExists(job.packagePath);
    observer.OnInstallDone(launchError);
}

std::wstring PackageInstaller::PackageCommandLine(const std::wstring& packagePath, const std::wstring& installDir)
{
    // For package C:\t\p.exe and directory D:\G\L this gives "C:\t\p.exe" /S "/unpack=D:\G\L"
    // /launch=off, each path quoted so spaces survive.
    return FormatW(L"\"%s\" /S \"/unpack=%s\" /launch=off", packagePath.c_str(), installDir.c_str());
}

bool PackageInstaller::InstallPackage(const PackageInstallJob& job, IPackageInstallObserver& observer)
{
    const auto package = platform::CreateProcess(job.packagePath, PackageCommandLine(job.packagePath, job.installDir));
    if (!package) {
        const std::uint32_t error = platform::GetLastError();
        VN_ERRO(L"package installer %s could not start, error %u", job.packagePath.c_str(), error);
        observer.OnInstallFailed(InstallFailure::PackageDidNotStart, error);
        return false;
    }
    package->Wait(platform::kInfinite);
    std::uint32_t exitCode = 0;
    package->GetExitCode(&exitCode);
    VN_INFO(L"package installer ended with code %u", exitCode);
    if (exitCode != 0) {
        observer.OnInstallFailed(InstallFailure::PackageFailed, exitCode);
        return false;
    }
    // An exit code of 0 alone is not taken as success: the launcher exe must also be there.
    const std::wstring exe = FileUtils::PathAppend(job.installDir, launcher::kLauncherExe);
    if (!platform::PathFileExists(exe)) {
        VN_ERRO(L"package installer ended well but %s is missing", exe.c_str());
        observer.OnInstallFailed(InstallFailure::LauncherMissing, 0);
        return false;
    }
    return true;
}

bool PackageInstaller::ReplacesDetectedLauncher(const PackageInstallJob& job)
{
    if (!job.launcherInstalled) {
        return false;
    }
    const std::wstring& target = job.installDir;
    // All three must hold: a detected directory, equal to the target ignoring case once made
    // canonical, that still contains the launcher exe. Otherwise nothing is removed.
    if (job.detectedLauncherDir.empty() ||
        !platform::EqualIgnoringCase(target, FileUtils::CanonicalPath(job.detectedLauncherDir)) ||
        !platform::PathFileExists(FileUtils::PathAppend(target, launcher::kLauncherExe))) {
        VN_WARN(L"%s is not the directory of the detected launcher %s: nothing there is removed", target.c_str(),
                job.detectedLauncherDir.c_str());
        return false;
    }
    return true;
}

bool PackageInstaller::PackageMatches(const PackageInstallJob& job)
{
    // With no MD5 to compare, the package is treated as damaged rather than run unchecked.
    if (job.expectedMd5.empty()) {
        VN_ERRO(L"package %s has no MD5 to be checked against: it is not run", job.packagePath.c_str());
        return false;
    }
    const std::optional<FileDigests> digests = FileDigests::Of(job.packagePath);
    if (!digests) {
        VN_ERRO(L"package %s cannot be read, error %u", job.packagePath.c_str(), platform::GetLastError());
        return false;
    }
    // The expected digest is lowercased, so hex given in upper case in the configuration still
    // matches; the computed digest is compared as produced.
    const std::wstring md5 = platform::Utf8ToWide(digests->md5);
    if (md5 != ToLower(job.expectedMd5)) {
        VN_ERRO(L"package %s is damaged: md5 %s, expected %s", job.packagePath.c_str(), md5.c_str(),
                job.expectedMd5.c_str());
        return false;
    }
    const std::wstring sha256 = platform::Utf8ToWide(digests->sha256);
    // SHA-256 is checked only when one is configured, and only after MD5 has passed.
    if (!job.expectedSha256.empty() && sha256 != ToLower(job.expectedSha256)) {
        VN_ERRO(L"package %s is not the one the configuration names: md5 matches, but sha256 %s, expected %s",
                job.packagePath.c_str(), sha256.c_str(), job.expectedSha256.c_str());
        return false;
    }
    return true;
}

void PackageInstaller::RemoveExistingInstallation(const std::wstring& installDir)
{
    CommonUtils::EnableDebugPrivilege();
    // Processes under the directory are ended first, so they no longer hold the files deleted
    // below.
    EndProcessesUnder(installDir);
    // The bin and patch trees go whole. At the top level only the kReplacedFiles names are
    // deleted; other files stay.
    FileUtils::DeleteDirectory(installDir + L"\\bin\\");
    FileUtils::DeleteDirectory(installDir + L"\\patch\\");
    for (const wchar_t* name : kReplacedFiles) {
        FileUtils::DeleteFileIfExists(FormatW(L"%s\\%s", installDir.c_str(), name));
    }
}

void PackageInstaller::EndProcessesUnder(const std::wstring& installDir)
{
    // Each round finds one process; after kMaxProcessEndAttempts rounds the install goes on
    // regardless.
    for (int attempt = 0; attempt < kMaxProcessEndAttempts; ++attempt) {
        const std::uint32_t processId = CommonUtils::FindProcessUnderDir(installDir);
        if (processId == 0) {
            return;
        }
        const auto process =
            platform::OpenProcess(platform::kProcessSynchronize | platform::kProcessTerminate, processId);
        if (!process) {
            VN_WARN(L"process %u under %s cannot be opened, error %u", processId, installDir.c_str(),
                    platform::GetLastError());
            // One process that cannot be opened ends the whole loop, not just that round.
            return;
        }
        // The process gets 100 ms to exit on its own before it is terminated. The next round's
        // search shows whether it is gone.
        if (process->Wait(100) == platform::kWaitTimeout) {
            process->Terminate(0);
        }
    }
    // A process that survives termination must not hold the install for ever: the package
    // then overwrites what it can.
    VN_WARN(L"processes under %s still running after %d attempts", installDir.c_str(), kMaxProcessEndAttempts);
}

void PackageInstaller::WriteTag(const std::wstring& installDir, const std::wstring& tag)
{
    FileUtils::CreateDirByVn(installDir);
    platform::File file;
    const std::wstring path = FormatW(L"%s\\%s", installDir.c_str(), launcher::kTagFile);
    // CreateAlways replaces any existing tag file.
    if (!file.Open(path, {platform::FileAccess::Write, platform::FileShare::ReadWrite,
                          platform::FileCreation::CreateAlways})) {
        VN_ERRO(L"tag file %s cannot be written, error %u", path.c_str(), platform::GetLastError());
        return;
    }
    // A UTF-8 byte order mark goes before the tag text.
    const std::string bytes = "\xEF\xBB\xBF" + platform::WideToUtf8(tag);
    std::size_t written = 0;
    file.Write(bytes.data(), bytes.size(), written);
}

void PackageInstaller::WriteLauncherConfig(const std::wstring& installDir, bool silent)
{
    const std::wstring exe = FormatW(L"%s\\%s", installDir.c_str(), launcher::kLauncherExe);
    // Both keys of each location file get the same full launcher path.
    const auto writeLocation = [&exe](const std::wstring& file) {
        platform::WritePrivateProfileString(launcher::kLocationSection, launcher::kInstallPathKey, exe, file);
        platform::WritePrivateProfileString(launcher::kLocationSection, launcher::kSouiInstallPathKey, exe, file);
    };
    // The location file is written twice: under common application data, and under a subfolder of
    // common documents, which is created first.
    writeLocation(FileUtils::PathAppend(CommonUtils::SpecialFolder(platform::kCsidlCommonAppData),
                                        launcher::kLocationFile));
    const std::wstring documents =
        CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + launcher::kDocumentsSubFolder;
    FileUtils::CreateDirByVn(documents);
    writeLocation(documents + L"\\" + launcher::kLocationFile);

    // Only in silent mode, and only when a run entry already names a program. That entry is
    // repointed at the new exe with --auto; none is added.
    if (silent && !CommonUtils::RunEntryProgram(launcher::kRunEntryName).empty()) {
        CommonUtils::SetRunEntry(launcher::kRunEntryName, FormatW(L"\"%s\" --auto", exe.c_str()));
    }
}

std::wstring PackageInstaller::LauncherCommandLine(const std::wstring& launcherExe, int gameId)
{
    return FormatW(launcher::kLauncherCommandLine, launcherExe.c_str(), gameId);
}
