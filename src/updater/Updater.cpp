/*
 * Drives one package download through a message-only window. FetchNext requests the configuration,
 * and the command's answer check verifies and reads each answer. OnConfigResponse then tries the
 * next URL, fetches the block list, or starts the engine. The static request and engine callbacks
 * find their Updater through the window's user-data pointer and post to that window, so once
 * Shutdown destroys it, late callbacks find nothing. The answer checks set values_, url_ and
 * blockList_, and StartPackageDownload reads them, so it must only run after a configuration was
 * accepted.
 */
#include "updater/Updater.h"

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "engine/DownloadEngine.h"
#include "http/HttpCommand.h"
#include "logger/ConsoleLogger.h"
#include "logger/FileLogger.h"
#include "logger/Log.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/ProfileFile.h"
#include "platform/SystemTime.h"
#include "platform/Window.h"
#include "platform/WindowClassRegistry.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "text/Utf16.h"
#include "updater/IGameEventListener.h"
#include "updater/PublishedSerial.h"
#include "updater/SpareAddressTable.h"
#include "util/AnswerVerifier.h"
#include "util/CommonUtils.h"
#include "util/DeploymentData.h"
#include "util/FileUtils.h"

namespace {

// Names both the download's target file and the processes ended once the download succeeds.
constexpr const wchar_t* kPackageName = L"tvinstaller.exe";
constexpr const wchar_t* kInstallSection = L"Install";
// The buffer size, in characters, that each install value is read with.
constexpr std::size_t kValueChars = 2048;
// The opening words of every refusal that TrustedPart returns.
constexpr const wchar_t* kNotVerified = L"the installer's configuration could not be verified";

// The update module's failures go to the console logger and, in a shorter form, to the file
// logger, both with their source line.
void LogFailure(int line, const std::wstring& consoleText, const std::wstring& fileText)
{
    // Placing L"" before __FILE__ makes the file name a wide literal by concatenation, which the
    // wide format calls need.
    ConsoleLogger::GetInstance()->PrintWithSource(kLogError, line, L"" __FILE__, L"%s", consoleText.c_str());
    FileLogger::GetInstance()->PrintWithSource(kLogError, line, L"" __FILE__, L"%s", fileText.c_str());
}

std::string ExtraData()
{
    // Built once in the constructor, then passed as text with every download task.
    Json::Value extra(Json::objectValue);
    extra["game"] = "VN_mini_downloader";
    extra["type"] = 2;
    return extra.toStyledString();
}

std::wstring ReadInstallValue(const std::wstring& file, const wchar_t* key, const wchar_t* defaultValue = L"")
{
    // A key missing from the file reads as `defaultValue`.
    return platform::GetPrivateProfileString(kInstallSection, key, defaultValue, file, kValueChars);
}

}  // namespace

Updater::Updater(std::wstring installDir, IGameEventListener* listener)
    : configUrls_(DeploymentData::Current().Servers().configUrls),
      command_(std::make_unique<CHttpCommand>()),
      blockListCommand_(std::make_unique<CHttpCommand>()),
      installDir_(std::move(installDir)),
      listener_(listener),
      extraData_(ExtraData()),
      verifier_(PublisherKeySet::BuiltIn())
{
    // Each answer is judged before it counts. The configuration may be up to kMaxAnswerBytes, and
    // the block list up to its own text limit.
    command_->SetAnswerCheck(kMaxAnswerBytes, [this](const std::string& answer) { return AcceptAnswer(answer); });
    blockListCommand_->SetAnswerCheck(static_cast<std::uint32_t>(BlockList::kMaxTextSize),
                                      [this](const std::string& answer) { return AcceptBlockList(answer); });
}

Updater::~Updater() = default;

std::uint32_t Updater::CreateMessageWindow()
{
    // The counter gives each Updater its own class name, "…TOVIK1", then "…TOVIK2". A second
    // updater created while the first one's class is still registered therefore does not fail
    // registration.
    static std::atomic<int> windows{0};
    windowClassName_ = FormatW(L"_UPDATE_MODULE_HELPER_WINDOW_TOVIK%d", ++windows);
    platform::WNDCLASS windowClass;
    windowClass.className = windowClassName_;
    windowClass.windowProcedure = &Updater::WindowProc;
    if (platform::RegisterClass(windowClass) == 0) {
        const std::uint32_t error = platform::GetLastError();
        LogFailure(__LINE__, FormatW(L"[UM]regclass %d", error), FormatW(L"[UM]rcls %d:%d", 1, error));
        return error;
    }
    // HWND_MESSAGE makes a window that is never shown and only carries the posted messages.
    messageWindow_ = platform::CreateWindowEx(0, windowClassName_, L"", 0, 0, 0, 0, 0, platform::HWND_MESSAGE, nullptr);
    if (messageWindow_ == nullptr) {
        const std::uint32_t error = platform::GetLastError();
        // The class is removed so that a failed attempt leaves nothing registered. messageWindow_
        // stays null, so Shutdown skips the teardown.
        platform::UnregisterClass(windowClassName_);
        LogFailure(__LINE__, FormatW(L"[UM]unregclass %d", error), FormatW(L"[UM]urcls %d:%d", 1, error));
        return error;
    }
    // This is set only after creation, so until then FromWindow reads 0 and returns null.
    // WindowProc then drops the module's own messages.
    platform::SetWindowLongPtr(messageWindow_, platform::GWLP_USERDATA, reinterpret_cast<platform::LONG_PTR>(this));
    return 0;
}

void Updater::FetchNext()
{
    // The index moves on before the request is made. OnConfigResponse's bound test therefore
    // already counts this URL: with 3 URLs, after the third call the index is 3, and a failure
    // goes to the listener.
    const std::wstring url = configUrls_[static_cast<std::size_t>(nextUrlIndex_)];
    ++nextUrlIndex_;
    // The window handle is the request's user data, and OnCommandAnswer receives it back.
    command_->Get(url, messageWindow_, &Updater::OnCommandAnswer<kMsgConfigResult>);
}

void Updater::Shutdown()
{
    command_->Reset();
    blockListCommand_->Reset();
    // Called unconditionally, with the same URL and target pair that StartPackageDownload gives
    // the engine.
    DACancelDownloadFile(url_.c_str(), targetPath_.c_str());
    downloading_ = false;
    // With no URLs left, any configuration failure that is still pending is reported instead of
    // retried.
    configUrls_.clear();
    if (messageWindow_ != nullptr) {
        // The window goes before its class, because a class with a live window cannot be
        // unregistered. After this, FromWindow returns null for every callback still holding the
        // handle.
        platform::DestroyWindow(messageWindow_);
        messageWindow_ = nullptr;
        platform::UnregisterClass(windowClassName_);
    }
}

Updater* Updater::FromWindow(platform::HWND window)
{
    // Only a live window's user data is read. A handle destroyed by Shutdown yields null here.
    if (window == nullptr || !platform::IsWindow(window)) {
        return nullptr;
    }
    return reinterpret_cast<Updater*>(platform::GetWindowLongPtr(window, platform::GWLP_USERDATA));
}

void Updater::PostOrLog(platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    // If posting fails, that result or progress step is lost and only logged.
    if (!platform::PostMessage(window, message, wParam, lParam)) {
        const std::uint32_t error = platform::GetLastError();
        LogFailure(__LINE__, FormatW(L"[UM] post_message failed:%u", error),
                   FormatW(L"[UM] post message failed:%u", error));
    }
}

platform::LRESULT Updater::WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                      platform::LPARAM lParam)
{
    Updater* updater = FromWindow(window);
    // The range runs from 2024 to 2031 and covers every module message. For these, a window
    // without an updater returns 0 instead of dereferencing null.
    if (message >= kMsgConfigResult && message <= kMsgDownloadDone + 5 && updater == nullptr) {
        return 0;
    }
    switch (message) {
    case kMsgConfigResult:
        updater->OnConfigResponse(static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam));
        return 0;
    case kMsgProgress:
        updater->OnProgressMessage();
        return 0;
    case kMsgDownloadDone:
        updater->OnDownloadDone(static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam));
        return 0;
    case kMsgBlockListResult:
        updater->OnBlockListResponse(static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam));
        return 0;
    // kMsgBlockListResult is kMsgDownloadDone + 1, so these four values are the rest of the range.
    // They are swallowed rather than passed to DefWindowProc.
    case kMsgDownloadDone + 2:
    case kMsgDownloadDone + 3:
    case kMsgDownloadDone + 4:
    case kMsgDownloadDone + 5:
    case platform::WM_TIMER:
        return 0;
    default:
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
}

template <platform::UINT kResultMessage>
void Updater::OnCommandAnswer(void* userData, const std::string&, std::int32_t et, std::int32_t ec)
{
    // Only the et/ec pair travels to the main thread. The response text passed in is dropped here.
    const auto window = static_cast<platform::HWND>(userData);
    if (FromWindow(window) == nullptr) {
        return;
    }
    // WindowProc casts wParam and lParam back to int32 before handing them on.
    PostOrLog(window, kResultMessage, static_cast<platform::WPARAM>(et), static_cast<platform::LPARAM>(ec));
}

void Updater::OnConfigResponse(std::int32_t et, std::int32_t ec)
{
    command_->Reset();
    // Any failure moves on to the next URL while one remains, including an answer the check
    // refused. With 2 URLs and both failing, only the second failure reaches the listener.
    if (et != 0 && static_cast<std::size_t>(nextUrlIndex_) < configUrls_.size()) {
        FetchNext();
        return;
    }
    if (et == 0 && !values_.blockList.empty()) {
        // The package waits for its list: a download that began without it would trust
        // whatever the first sources send.
        blockListCommand_->Get(values_.blockList, messageWindow_, &Updater::OnCommandAnswer<kMsgBlockListResult>);
        return;
    }
    // StartPackageDownload may turn a success into a failure pair (the directory cannot be
    // created), and that pair is what the listener receives.
    if (et == 0) {
        StartPackageDownload(L".tmp", et, ec);
    }
    // The listener gets values_'s version and MD5 even on failure. These hold the last accepted
    // answer's values, or stay empty.
    listener_->OnConfigResult(et, ec, values_.version, values_.md5);
}

void Updater::OnBlockListResponse(std::int32_t et, std::int32_t ec)
{
    blockListCommand_->Reset();
    // A block-list failure, whether refused or unreachable, is not retried. It reaches the
    // listener as a configuration result, and no download starts.
    if (et == 0) {
        StartPackageDownload(L".tmp", et, ec);
    }
    listener_->OnConfigResult(et, ec, values_.version, values_.md5);
}

bool Updater::AcceptBlockList(const std::string& answer)
{
    std::wstring problem;
    // PackageSize is valid here: values_ came from an accepted answer before the list was
    // requested.
    auto list = BlockList::Parse(answer, WideToUtf8(values_.blockListSha256), values_.PackageSize(), problem);
    if (!list) {
        // Shared with configuration refusals, so Refusal reports whichever refusal came last.
        refusal_ = problem;
        LogFailure(__LINE__, L"[UM]block list refused: " + problem, L"[UM]blocks refused: " + problem);
        return false;
    }
    // Kept until StartPackageDownload hands it to the engine with the task.
    blockList_ = std::make_shared<const BlockList>(std::move(*list));
    return true;
}

bool Updater::AcceptAnswer(const std::string& answer)
{
    // Read into a local copy, so that values_ and url_ change only when the whole answer passes. A
    // later refused answer leaves the earlier state intact.
    ConfigurationValues values;
    const std::wstring problem = ReadConfiguration(answer, values);
    if (!problem.empty()) {
        refusal_ = problem;
        LogFailure(__LINE__, L"[UM]configuration refused: " + problem, L"[UM]cfg refused: " + problem);
        return false;
    }
    values_ = values;
    // SSLUrl, when given, takes the place of Url.
    url_ = values_.sslUrl.empty() ? values_.url : values_.sslUrl;
    return true;
}

std::wstring Updater::ReadConfiguration(const std::string& answer, ConfigurationValues& values) const
{
    std::string trusted;
    std::optional<std::uint64_t> serial;
    // The stages run in order: trust, then reading, then value checks. The first stage with a
    // problem decides the text.
    if (const std::wstring problem = TrustedPart(answer, trusted, serial); !problem.empty()) {
        return problem;
    }
    if (const std::wstring problem = ReadValuesThroughFile(Utf8ToWide(trusted), values); !problem.empty()) {
        return problem;
    }
    // SHA-256 is demanded only of a signed answer. An unsigned one, let through by AllowUnsigned,
    // may name MD5 alone.
    if (const std::wstring problem = values.Problem(serial.has_value()); !problem.empty()) {
        return L"the installer's configuration was refused: " + problem;
    }
    // Recorded only after every value passed, so a signed answer with unusable values does not
    // raise the floor.
    if (serial) {
        PublishedSerial::Record(*serial);
    }
    return std::wstring();
}

// A signature covers the answer's text; a byte-order mark says nothing about the text, and an
// answer sent as UTF-16 is taken as its UTF-8 text, which is what a publisher signs.
std::wstring Updater::TrustedPart(const std::string& answer, std::string& trusted,
                                  std::optional<std::uint64_t>& serial) const
{
    const std::string bytes = TextBytesToUtf8(answer);
    const AnswerVerification verification =
        verifier_.Verify(bytes, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    if (verification.Verified()) {
        const std::uint64_t highest = PublishedSerial::Highest();
        // Only a strictly older serial is refused. With 7 recorded, serial 7 passes and 6 is
        // refused, so the same answer fetched again is still accepted.
        if (*verification.serial < highest) {
            VN_ERRO(L"[UM]configuration check failed: serial %llu is older than %llu, accepted before",
                    static_cast<unsigned long long>(*verification.serial), static_cast<unsigned long long>(highest));
            return FormatW(L"%s: its serial %llu is older than %llu, accepted before (a replayed answer)",
                           kNotVerified, static_cast<unsigned long long>(*verification.serial),
                           static_cast<unsigned long long>(highest));
        }
        VN_INFO(L"[UM]configuration verified: key %s, serial %llu", Utf8ToWide(verification.keyId).c_str(),
                static_cast<unsigned long long>(*verification.serial));
        // Only the text before "[Signature]" is read further. Anything after the signature is
        // never used.
        trusted = verification.signedPart;
        serial = verification.serial;
        return std::wstring();
    }
    // Only a missing signature section is excused. A malformed section, an unknown key or a bad
    // signature is refused even when unsigned answers are allowed.
    if (verification.check == AnswerCheck::NoSignatureSection && DeploymentData::Current().AllowUnsigned()) {
        VN_WARN(L"[UM]configuration answer is not signed; accepted because [Security] AllowUnsigned=1");
        // No serial is set, so no SHA-256 is demanded and nothing is recorded.
        trusted = bytes;
        return std::wstring();
    }
    const std::wstring why = Utf8ToWide(verification.Describe());
    VN_ERRO(L"[UM]configuration check failed: %s", why.c_str());
    return FormatW(L"%s: %s", kNotVerified, why.c_str());
}

// The values are read the way the launcher's own tools read such a file, so that the installer
// and they can never see different values in one answer.
std::wstring Updater::ReadValuesThroughFile(const std::wstring& text, ConfigurationValues& values) const
{
    platform::File file;
    // The name is the install directory plus "vninstall_" and the current seconds, with ".ini"
    // added.
    const std::wstring path = FileUtils::CreateFreshFile(
        FormatW(L"%s\\vninstall_%d", installDir_.c_str(), CommonUtils::NowInSeconds()), L".ini", file);
    if (path.empty()) {
        const std::uint32_t error = platform::GetLastError();
        VN_ERRO(L"[UM]configuration file in %s cannot be written, error %u", installDir_.c_str(), error);
        return FormatW(L"the configuration could not be written into %s (error %u)", installDir_.c_str(), error);
    }
    // The mark followed by UTF-16 units lets the profile reader take the file as Unicode text, so
    // non-ASCII values survive.
    static constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};
    const std::u16string units = WideToUtf16(text);
    std::size_t written = 0;
    // The && chain stops at the first failure and skips Close, which is why the failure branch
    // closes again before deleting.
    const bool complete = file.Write(kByteOrderMark, sizeof(kByteOrderMark), written) &&
                          file.Write(units.data(), units.size() * sizeof(char16_t), written) && file.Close();
    if (!complete) {
        const std::uint32_t error = platform::GetLastError();
        file.Close();
        FileUtils::DeleteFileIfExists(path);
        VN_ERRO(L"[UM]configuration file %s cannot be written, error %u", path.c_str(), error);
        return FormatW(L"the configuration could not be written into %s (error %u)", installDir_.c_str(), error);
    }
    // Missing keys read as empty, except ThirdCDNMinSpeed, which reads "0". Problem() judges the
    // values afterwards.
    values.url = ReadInstallValue(path, L"Url");
    values.murl = ReadInstallValue(path, L"murl");
    values.size = ReadInstallValue(path, L"Size");
    values.md5 = ReadInstallValue(path, L"Md5");
    values.sha256 = ReadInstallValue(path, L"Sha256");
    values.version = ReadInstallValue(path, L"Version");
    values.thirdCdnHost = ReadInstallValue(path, L"ThirdCDNHost");
    values.thirdCdnMinSpeed = ReadInstallValue(path, L"ThirdCDNMinSpeed", L"0");
    values.sslUrl = ReadInstallValue(path, L"SSLUrl");
    values.blockList = ReadInstallValue(path, L"BlockList");
    values.blockListSha256 = ReadInstallValue(path, L"BlockListSha256");
    FileUtils::DeleteFileIfExists(path);
    return std::wstring();
}

bool Updater::StartPackageDownload(const std::wstring& suffix, std::int32_t& et, std::int32_t& ec)
{
    // Reported as et 1 with the system error code. A retry after a failed download also comes
    // through here.
    if (!FileUtils::CreateDirByVn(installDir_)) {
        // Reported, unlike a silent stop: the window would otherwise wait for a download that
        // never starts.
        et = 1;
        ec = static_cast<std::int32_t>(platform::GetLastError());
        VN_ERRO(L"[UM]install directory %s cannot be created, error %d", installDir_.c_str(), ec);
        return false;
    }
    targetPath_ = FormatW(L"%s\\%s", installDir_.c_str(), kPackageName);
    const std::wstring stem = targetPath_.substr(0, targetPath_.rfind(L'.'));
    // The stem is cut at the last dot. With installDir "D:\g", version "1.2" and ".tmp", the
    // result is "D:\g\tvinstaller_1.2.tmp".
    tempPath_ = FormatW(L"%s_%s%s", stem.c_str(), values_.version.c_str(), suffix.c_str());
    // Set before the task is added, so that a completion for this task is not ignored by
    // OnDownloadDone.
    downloading_ = true;
    // Both callbacks are static and find this updater through the window handle passed as the
    // task's user data.
    DASetDownloadCallbacks(&Updater::OnDownloadProgress, &Updater::OnDownloadCompletion);
    DAAddDownloadTask(url_.c_str(), SpareAddressTable::GetInstance()->SpareAddresses().c_str(),
                      values_.thirdCdnHost.c_str(), ToInt64(values_.thirdCdnMinSpeed), targetPath_.c_str(),
                      values_.md5.c_str(), values_.PackageSize(), extraData_.c_str(),
                      reinterpret_cast<std::uintptr_t>(messageWindow_), blockList_);
    return true;
}

void Updater::OnDownloadProgress(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                                 std::uint32_t speed)
{
    const auto window = reinterpret_cast<platform::HWND>(userData);
    Updater* updater = FromWindow(window);
    if (updater == nullptr) {
        return;
    }
    // Each callback overwrites progressRecord_, so only the latest step is shown when the posted
    // message is handled.
    ProtoValue process(ProtoValue::kObject);
    process[L"total"] = total;
    process[L"complete"] = downloaded;
    process[L"speed"] = static_cast<std::int64_t>(speed);
    updater->progressRecord_ = ProtoValue(ProtoValue::kObject);
    updater->progressRecord_[L"process"] = process;
    PostOrLog(window, kMsgProgress, 0, 0);
}

void Updater::OnProgressMessage()
{
    // downloading_ is false after completion or Shutdown, so late progress is dropped. A record
    // that was already cleared fails the type test.
    if (downloading_ && progressRecord_.type() == ProtoValue::kObject && progressRecord_.has(L"process")) {
        const ProtoValue& process = progressRecord_.get(L"process");
        listener_->OnProgress(process.get(L"total").integer(), process.get(L"complete").integer(),
                              static_cast<std::uint32_t>(process.get(L"speed").integer()), 0);
    }
    // Cleared every time, so when several kMsgProgress messages queue up for one record, it is
    // reported only once.
    progressRecord_ = ProtoValue();
}

void Updater::OnDownloadCompletion(std::uintptr_t userData, std::int32_t et, std::int32_t ec)
{
    // No FromWindow check is made here. Posting to a destroyed window fails and is only logged.
    PostOrLog(reinterpret_cast<platform::HWND>(userData), kMsgDownloadDone, static_cast<platform::WPARAM>(et),
              static_cast<platform::LPARAM>(ec));
}

void Updater::OnDownloadDone(std::int32_t et, std::int32_t ec)
{
    // Ignored after Shutdown or after an earlier completion, so one download is never reported
    // twice.
    if (!downloading_) {
        return;
    }
    DACancelDownloadFile(url_.c_str(), targetPath_.c_str());
    downloading_ = false;
    if (et == 0) {
        CommonUtils::EnableDebugPrivilege();
        // Running processes named after the package are ended, with the debug privilege enabled
        // first and the install directory passed along.
        CommonUtils::KillProcessesByName(kPackageName, {installDir_});
        listener_->OnDownloadResult(0, ec, std::wstring());
        return;
    }
    // A temporary file without content (size 0 or below) is removed. One with data stays in place.
    if (FileUtils::FileSize(tempPath_) <= 0) {
        FileUtils::DeleteFileIfExists(tempPath_);
    }
    // One retry only: the pair 1/5 on a ".tmp" file restarts the download under ".tmptmp".
    // FromLast then yields ".tmptmp", so a second failure is reported.
    if (et == 1 && ec == 5 && FileUtils::FromLast(tempPath_, L".") == L".tmp") {
        std::int32_t retryEt = 0;
        std::int32_t retryEc = 0;
        if (StartPackageDownload(L".tmptmp", retryEt, retryEc)) {
            return;
        }
        // A retry that cannot start reports its own pair instead of the download's.
        et = retryEt;
        ec = retryEc;
    }
    // Every remaining failure reaches the listener with the engine's pair and a fixed message
    // text.
    listener_->OnDownloadResult(et, ec, L"安装失败");
}
