/*
 * Checks FailureReason::Describe over a table of (type, code) pairs with one shared context. Each
 * case needs a fragment of its expected text somewhere in the reason and the exact final flag,
 * which separates failures that end a run at once from those a retry may mend.
 */
#include "app/FailureReason.h"

#include <gtest/gtest.h>

#include "engine/DownloadTask.h"
#include "http/ResultPair.h"
#include "text/StringUtils.h"

namespace {

// Each failure a silent run can end with has its own words, and only those that retrying
// cannot mend end the run at once.
TEST(FailureReasonTest, EachFailureHasItsOwnWordsAndOnlyHopelessOnesAreFinal)
{
    FailureReason::Context context;
    context.installDir = L"D:\\G";
    // 33554432 bytes is 32 × 1048576, which the full-disk case expects printed as "32.00 MB".
    context.packageSize = 33554432;
    context.refusal = L"the installer's configuration was refused: Md5 is missing or not 32 hexadecimal digits";
    struct Case {
        std::int32_t et;
        std::int32_t ec;
        const wchar_t* words;
        bool final;
    };
    // The words are fragments matched with find, so each case fixes the part of a reason that must
    // appear, such as the install directory or "(code 809)", without pinning the whole sentence.
    const Case cases[] = {
        {CDownloadTask::kTypeDataFile, 112, L"the disk of D:\\G is full: the package needs 32.00 MB free", true},
        {CDownloadTask::kTypeDataFile, 5, L"the install directory D:\\G is not writable", true},
        {CDownloadTask::kTypeDataFile, 33, L"another download of the package into D:\\G is running", true},
        {CDownloadTask::kTypeDataFile, 1921, L"is a symbolic link", true},
        {kResultUser, kUserAnswerRefused, L"Md5 is missing", true},
        {kResultUser, kUserAnswerTooLarge, L"Md5 is missing", true},
        {kResultUser, CDownloadTask::kCodeNoSource, L"every source of the package failed (code 809)", false},
        {kResultUser, CDownloadTask::kCodeInvalidSize, L"(code 810)", true},
        {kResultHttp, 503, L"could not be reached (last error code:503 type:4); an answer was refused: ", false},
        {5, 0, L"could not be moved into place in D:\\G (error 5)", true},
    };
    for (const Case& c : cases) {
        const FailureReason::Reason reason = FailureReason::Describe(c.et, c.ec, context);
        // On failure the type, code and full reason are printed, the reason converted to UTF-8 for
        // the log.
        EXPECT_NE(reason.text.find(c.words), std::wstring::npos) << c.et << ":" << c.ec << " " << WideToUtf8(reason.text);
        EXPECT_EQ(reason.final, c.final) << c.et << ":" << c.ec;
    }
}

}  // namespace
