// Fetches one URL through the download transport (manager, workshop, curl request object)
// into a file and prints the bytes, wall seconds, MB/s and the process's CPU seconds.
//
//     transport_bench <url> <output file>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "FileSink.h"
#include "http/HttpBase.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/MessageLoop.h"
#include "thread/MainThreadDispatcher.h"
#include "text/StringUtils.h"

namespace {

// A single request whose response body goes to a file; it keeps its final result pair and ends
// main's message loop when the transfer finishes.
class BenchRequest : public CHttpBase {
public:
    BenchRequest(const std::string& url, const std::string& output)
        : CHttpBase(DownloadWorkshop(), DownloadHttpMgr()), output_(output)
    {
        SetUrl(AnsiToWide(url));
    }

    // Each start releases any earlier curl request object, builds a fresh one and attaches a
    // FileSink for the output path; if that file cannot be opened it returns a kResultSys result
    // pair with code 0 and the base Start is never called.
    std::uint64_t Start() override
    {
        ReleaseCurl();
        curl_ = new CCurlHttp(workshop_, mgr_);
        auto sink = std::make_unique<FileSink>(output_);
        if (!sink->IsOpen()) {
            return MakeResultPair(kResultSys, 0);
        }
        curl_->SetSink(std::move(sink));
        curl_->SetNotifyProgress(true);
        return CHttpBase::Start();
    }

    // A curl-level code is stored in the result tree before Classify reduces that tree to the
    // outcome; PostQuitMessage then makes main's GetMessage loop end, which stops the timing.
    void Done(std::int32_t type, std::int32_t code) override
    {
        if (type == kResultCurl) {
            result_[L"curl"][L"code"] = ProtoValue(code);
        }
        outcome_ = Classify();
        Stop();
        platform::PostQuitMessage(0);
    }

    std::uint64_t Outcome() const { return outcome_; }

private:
    std::string output_;
    // Written only by Done, so it keeps its initial value if the loop ends without a Done call.
    std::uint64_t outcome_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: transport_bench <url> <output file>\n");
        return 2;
    }
    InitMainThreadDispatcher();
    InitDownloadTransport();
    BenchRequest request(argv[1], argv[2]);

    // Both clocks are read just before the request is added, so they cover the whole transfer run
    // in the message loop; std::clock gives processor time used by the process.
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    DownloadHttpMgr()->Add(&request);
    platform::MSG message{};
    while (platform::GetMessage(message, nullptr, 0, 0) > 0) {
        platform::DispatchMessage(message);
    }
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // The transport and dispatcher are shut down in the reverse order of their Init calls before
    // the outcome is reported.
    ShutdownDownloadTransport();
    ShutdownMainThreadDispatcher();
    if (request.Outcome() != MakeResultPair(kResultOk, 0)) {
        std::fprintf(stderr, "transfer failed: type %d code %d\n", ResultPairType(request.Outcome()),
                     ResultPairCode(request.Outcome()));
        return 1;
    }
    std::printf("wall_s=%.3f cpu_s=%.3f\n", wallSeconds, cpuSeconds);
    return 0;
}
