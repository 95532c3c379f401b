/*
 * Checks how ByteRange::Resolve reads a Range header against a 1000-byte resource. Each table row
 * gives a header, the kind it should resolve to and, unless that kind is unsatisfiable, the first
 * and last byte.
 */
#include "deployment/ByteRange.h"

#include <gtest/gtest.h>

namespace {

using deployment::ByteRange;
using Kind = ByteRange::Kind;

struct RangeCase {
    const char* header;
    Kind kind;
    std::uint64_t first;
    std::uint64_t last;
};

TEST(ByteRangeTest, ResolvesAgainstAThousandByteResource)
{
    // A suffix such as -10 means the last ten bytes, 990 to 999. An end past the resource is
    // clamped to 999. Reversed, multiple, non-numeric and non-byte ranges fall back to the whole
    // resource.
    const RangeCase cases[] = {
        {"", Kind::Whole, 0, 999},
        {"bytes=0-99", Kind::Partial, 0, 99},
        {"bytes=7-7", Kind::Partial, 7, 7},
        {"bytes=990-", Kind::Partial, 990, 999},
        {"bytes=900-5000", Kind::Partial, 900, 999},
        {"bytes=-10", Kind::Partial, 990, 999},
        {"bytes=-5000", Kind::Partial, 0, 999},
        {"bytes=1000-", Kind::Unsatisfiable, 0, 0},
        {"bytes=1000-1001", Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", Kind::Unsatisfiable, 0, 0},
        {"bytes=5-4", Kind::Whole, 0, 999},
        {"bytes=0-1,5-6", Kind::Whole, 0, 999},
        {"bytes=x-5", Kind::Whole, 0, 999},
        {"items=0-5", Kind::Whole, 0, 999},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.header);
        const auto range = ByteRange::Resolve(testCase.header, 1000);
        EXPECT_EQ(range.kind, testCase.kind);
        if (range.kind != Kind::Unsatisfiable) {
            EXPECT_EQ(range.first, testCase.first);
            EXPECT_EQ(range.last, testCase.last);
        }
    }
}

}  // namespace
