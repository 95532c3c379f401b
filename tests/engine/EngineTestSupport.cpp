/*
 * Implements the engine test fixture around the singleton task queue and a local deployment. SetUp
 * starts the main-thread dispatcher and the engine and routes the queue's digest callback into the
 * fixture. StartDeployment keeps the package bytes as the reference every check compares with. Add
 * registers tasks whose progress and completion callbacks write into the fixture through the
 * `this` pointer given as user data, and PumpUntil drives the message loop, plus due HTTP retries,
 * until a condition holds. TearDown must cancel every task before DAUninit, then it undoes the
 * global changes SetUp and the tests made.
 */
#include "EngineTestSupport.h"

#include "deployment/Md5.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadTaskQueue.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "platform/TickCount.h"
#include "support/MessagePump.h"
#include "support/TestHome.h"
#include "thread/MainThreadDispatcher.h"
#include "util/MessageDigest.h"

namespace enginetests {
void EngineTest::SetUp()
{
    InitMainThreadDispatcher();
    DAInit();
    // userData is the value Add passes, the fixture itself; a digest notice arriving after the
    // completion fails the test, since digests must precede it.
    CDownloadTaskQueue::Instance()->SetDigestsCallback([](std::uintptr_t userData, const FileDigests& fileDigests) {
        auto* test = reinterpret_cast<EngineTest*>(userData);
        EXPECT_FALSE(test->completion.has_value()) << "digests after the completion";
        test->digests = fileDigests;
    });
}

void EngineTest::StartDeployment(deployment::DeploymentOptions options)
{
    deployment.Start(options);
    package = testsupport::ReadFileBytes(deployment.Info().packagePath);
}

void EngineTest::TearDown()
{
    CDownloadTaskQueue* queue = CDownloadTaskQueue::Instance();
    // The loop ends only if each cancel takes its task out of the queue; the path is copied first
    // so it outlives the task it came from.
    while (!queue->Tasks().empty()) {
        const std::wstring path = queue->Tasks().front()->FinalPath();
        queue->CancelDownloadFile(L"", path);
    }
    DAUninit();
    // Cleared after DAUninit so no later queue user calls back into a fixture that is going away.
    CDownloadTaskQueue::Instance()->SetDigestsCallback(nullptr);
    // Undoes a frozen clock, as CancelAfterStalledBytes leaves it, so later tests run on real
    // ticks.
    platform::UseRealTickCount();
    deployment.Stop();
}

void EngineTest::Add(const std::string& name, const std::wstring& ips, const std::wstring& cdnHost,
                     std::int64_t cdnMinSpeed, std::optional<std::int64_t> size)
{
    const std::string md5 = deployment.Info().packageMd5;
    // The MD5 hex string is widened byte by byte; the size defaults to the whole package, so an
    // explicit `size` lets a test declare a wrong length.
    CDownloadTaskQueue::Instance()->AddDownloadTask(
        PackageUrl(), ips, cdnHost, cdnMinSpeed, SystemPath(name), std::wstring(md5.begin(), md5.end()),
        size.value_or(static_cast<std::int64_t>(package.size())), "", reinterpret_cast<std::uintptr_t>(this),
        [](std::uintptr_t userData, std::int64_t, std::int64_t downloaded, std::uint32_t) {
            // Records each notice's downloaded count in arrival order; the total and speed
            // arguments are ignored.
            reinterpret_cast<EngineTest*>(userData)->progress.push_back(downloaded);
        },
        [](std::uintptr_t userData, std::int32_t et, std::int32_t ec) {
            reinterpret_cast<EngineTest*>(userData)->completion = Completion{et, ec};
        },
        blockList);
}

CDownloadTask* EngineTest::Task(const std::string& name) const
{
    return CDownloadTaskQueue::Instance()->FindTask(SystemPath(name));
}

void EngineTest::CancelAfterStalledBytes(const std::string& name, std::uint64_t bytes)
{
    // With the clock frozen, time never advances, so the engine's time-based pacing of progress
    // notices lets only the first one of the burst through.
    platform::FreezeTickCount(5000000);
    deployment.SetSwitch("download", R"({"stall_after": )" + std::to_string(bytes) + "}");
    Add(name);
    // compare yields zero only once the data file holds at least `bytes` bytes and they match:
    // with 100 bytes written and bytes = 200, the file's 100 are compared against 200 of the
    // package, giving non-zero, so pumping goes on.
    ASSERT_TRUE(PumpUntil([&] {
        return testsupport::ReadFileBytes(HostPath(name + ".tvdt")).compare(0, bytes, package, 0, bytes) == 0;
    }));
    CDownloadTaskQueue::Instance()->CancelDownloadFile(L"", SystemPath(name));
}

bool EngineTest::PumpUntil(const std::function<bool()>& done)
{
    // Retries fall due by time rather than by a message, so each pump round also asks the HTTP
    // manager, when one exists, to start those that are due.
    return testsupport::PumpMessagesUntil(done, std::chrono::seconds(60), [] {
        if (DownloadHttpMgr() != nullptr) {
            DownloadHttpMgr()->CheckRetries();
        }
    });
}

bool EngineTest::AwaitCompletion()
{
    return PumpUntil([this] { return completion.has_value(); });
}

std::wstring EngineTest::SystemPath(const std::string& name)
{
    // "a.bin" becomes L"C:\\a.bin" for the engine; HostPath maps the same name to
    // TestRoot/c/a.bin. Names are widened byte by byte, so only ASCII names map correctly.
    return L"C:\\" + std::wstring(name.begin(), name.end());
}

std::filesystem::path EngineTest::HostPath(const std::string& name)
{
    return testsupport::TestRoot() / "c" / name;
}

std::wstring EngineTest::PackageUrl() const
{
    const std::string url = deployment.Info().packageUrl;
    return std::wstring(url.begin(), url.end());
}

std::wstring EngineTest::Mirror(std::size_t index) const
{
    const std::string address = deployment.Info().mirrors.at(index);
    return std::wstring(address.begin(), address.end());
}

std::wstring EngineTest::CdnHost() const
{
    const std::string host = deployment.Info().cdnHost;
    return std::wstring(host.begin(), host.end());
}

std::vector<Json::Value> EngineTest::PackageRequests(const std::string& source) const
{
    std::vector<Json::Value> lines;
    for (const auto& line : deployment.Requests(source)) {
        // Only answers for the package path count; other requests in the log are skipped.
        if (line["path"].asString() == "/tvinstaller.exe") {
            lines.push_back(line);
        }
    }
    return lines;
}

std::uint64_t EngineTest::ServedBytes() const
{
    std::uint64_t bytes = 0;
    // Unlike PackageRequests, this sums over every source's log at once.
    for (const auto& line : deployment.RequestLog()) {
        if (line["path"].asString() == "/tvinstaller.exe") {
            bytes += line["bytes"].asUInt64();
        }
    }
    return bytes;
}

void EngineTest::ExpectPackageDigests() const
{
    // ASSERT returns from this method, so the digest comparisons run only when the engine reported
    // digests.
    ASSERT_TRUE(digests.has_value());
    MessageDigest md5(MessageDigest::Algorithm::Md5);
    MessageDigest sha256(MessageDigest::Algorithm::Sha256);
    md5.Update(package);
    sha256.Update(package);
    EXPECT_EQ(digests->md5, md5.HexDigest());
    EXPECT_EQ(digests->sha256, sha256.HexDigest());
}

std::string EngineTest::FileMd5(const std::filesystem::path& path) const
{
    return deployment::Md5::Hex(testsupport::ReadFileBytes(path));
}

}  // namespace enginetests
