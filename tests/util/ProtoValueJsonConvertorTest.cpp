/*
 * Checks the conversion between ProtoValue trees and JSON text. ProtoValueToJson must produce
 * exactly what jsoncpp's StyledWriter produces, and JsonToProtoValue maps each JSON kind onto a
 * ProtoValue kind and merges containers into the existing target. The fixture installs a corelog
 * receiver that records each logged line in a static list and restores the previous receiver in
 * TearDown. This lets the parser's error logging be asserted without leaving the hook in place for
 * other tests.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <vector>

#include "core/CoreLogHook.h"
#include "core/ProtoValue.h"
#include "util/ProtoValueJsonConvertor.h"
#include "text/StringUtils.h"

namespace {

struct LoggedLine {
    int level;
    std::wstring message;
};

// The receiver lambda captures nothing, so it reaches the list through this function. The list
// outlives each test and is cleared in SetUp.
std::vector<LoggedLine>& CapturedLines()
{
    static std::vector<LoggedLine> lines;
    return lines;
}

class ProtoValueJsonConvertorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturedLines().clear();
        previous_ = corelog::SetReceiver([](int level, const char*, int, const std::wstring& message) {
            CapturedLines().push_back({level, message});
        });
    }
    void TearDown() override { corelog::SetReceiver(previous_); }

private:
    corelog::Receiver previous_ = nullptr;
};

// StyledWriter is deprecated in jsoncpp, so that warning is silenced just around its use. Its
// output is the reference text.
std::string JsoncppStyled(const Json::Value& root)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(root);
#pragma GCC diagnostic pop
}

TEST_F(ProtoValueJsonConvertorTest, StyledTextIsJsoncppsOwn)
{
    ProtoValue report;
    report[L"size"] = ProtoValue(std::int64_t{31457280});
    report[L"avg_speed"] = ProtoValue(1048576.5);
    report[L"file_name"] = ProtoValue(L"tvinstaller.exe");
    report[L"is_cdn"] = ProtoValue(0);
    ProtoValue& log = report[L"log"];
    log.append(ProtoValue())[L"下载日志"].append(ProtoValue(L"[2017-03-09 14:05:31] [任务状态] 开始下载:\"x\"\n"));
    log.append(ProtoValue(std::int64_t{-1}));
    report[L"nested"][L"empty"] = ProtoValue(ProtoValue::kArray);

    Json::Value expected(Json::objectValue);
    expected["size"] = Json::Int64{31457280};
    expected["avg_speed"] = 1048576.5;
    expected["file_name"] = "tvinstaller.exe";
    // ProtoValue(0) must come out as the integer 0, matching an Int64 node and not a boolean.
    expected["is_cdn"] = Json::Int64{0};
    Json::Value record(Json::objectValue);
    record["下载日志"].append("[2017-03-09 14:05:31] [任务状态] 开始下载:\"x\"\n");
    expected["log"].append(record);
    expected["log"].append(Json::Int64{-1});
    expected["nested"]["empty"] = Json::Value(Json::arrayValue);

    std::wstring text;
    ASSERT_TRUE(ProtoValueToJson(report, text));
    // The converter returns wide text while jsoncpp writes UTF-8, so the wide text is converted
    // before comparing.
    EXPECT_EQ(WideToUtf8(text), JsoncppStyled(expected));
}

TEST_F(ProtoValueJsonConvertorTest, MembersFollowTheWritersOrder)
{
    ProtoValue object;
    object[L"b"] = ProtoValue(1);
    object[L"a"] = ProtoValue(2);
    object[L"ab"] = ProtoValue(3);
    std::wstring text;
    ASSERT_TRUE(ProtoValueToJson(object, text));
    // Members come out sorted by key ("a", "ab", "b"), not in insertion order, with StyledWriter's
    // three-space indent and a final newline.
    EXPECT_EQ(text, L"{\n   \"a\" : 2,\n   \"ab\" : 3,\n   \"b\" : 1\n}\n");
}

TEST_F(ProtoValueJsonConvertorTest, ByteStringsHaveNoJsonForm)
{
    // A byte string with a zero byte has no JSON form: at top level the call fails and leaves the
    // output untouched, while inside an array the same value becomes null.
    const ProtoValue bytes("\x01\x00\x02", 3);
    std::wstring text = L"untouched";
    EXPECT_FALSE(ProtoValueToJson(bytes, text));
    EXPECT_EQ(text, L"untouched");

    ProtoValue array;
    array.append(bytes);
    ASSERT_TRUE(ProtoValueToJson(array, text));
    EXPECT_EQ(text, L"[ null ]\n");
}

TEST_F(ProtoValueJsonConvertorTest, JsonValuesMapToTheirKinds)
{
    ProtoValue value;
    ASSERT_TRUE(JsonToProtoValue(
        LR"({"t": true, "f": false, "n": null, "i": -3, "u": 18446744073709551615, "r": 2.5,
             "s": "安装", "a": [1, [], {}], "o": {}, "z": "a\u0000b"})",
        value));
    EXPECT_EQ(value.get(L"t").integer(), 1);
    EXPECT_EQ(value.get(L"f").integer(), 0);
    EXPECT_TRUE(value.has(L"n"));
    EXPECT_EQ(value.get(L"n").type(), ProtoValue::kNull);
    EXPECT_EQ(value.get(L"i").integer(), -3);
    // Booleans become the integers 1 and 0, and the largest unsigned 64-bit number wraps to -1.
    EXPECT_EQ(value.get(L"u").integer(), -1);
    EXPECT_EQ(value.get(L"r").real(), 2.5);
    EXPECT_EQ(value.get(L"s").string(), L"安装");
    // The escaped zero character is kept, so the string has three characters.
    EXPECT_EQ(value.get(L"z").string(), std::wstring(L"a\0b", 3));
    const ProtoValue& array = value.get(L"a");
    ASSERT_EQ(array.size(), 3u);
    // Empty containers become null: the [] and {} inside the array read back as kNull, and "o"
    // stays as a key holding kNull.
    EXPECT_EQ(array.elements()[1].type(), ProtoValue::kNull);
    EXPECT_EQ(array.elements()[2].type(), ProtoValue::kNull);
    EXPECT_TRUE(value.has(L"o"));
    EXPECT_EQ(value.get(L"o").type(), ProtoValue::kNull);
}

TEST_F(ProtoValueJsonConvertorTest, ContainersMergeIntoTheTarget)
{
    ProtoValue empty;
    ASSERT_TRUE(JsonToProtoValue(L"[]", empty));
    // An empty JSON array leaves a null target null.
    EXPECT_EQ(empty.type(), ProtoValue::kNull);

    ProtoValue array;
    array.append(ProtoValue(1));
    // Parsing into an existing array appends: one element plus two gives three.
    ASSERT_TRUE(JsonToProtoValue(L"[2, 3]", array));
    EXPECT_EQ(array.size(), 3u);

    ProtoValue object;
    object[L"keep"] = ProtoValue(1);
    object[L"replace"] = ProtoValue(1);
    // Objects merge by key: keys missing from the JSON stay, named ones are replaced and new ones
    // are added.
    ASSERT_TRUE(JsonToProtoValue(LR"({"replace": 2, "new": 3})", object));
    EXPECT_EQ(object.get(L"keep").integer(), 1);
    EXPECT_EQ(object.get(L"replace").integer(), 2);
    EXPECT_EQ(object.get(L"new").integer(), 3);

    ProtoValue scalar(L"old");
    // A scalar JSON value replaces a scalar target, even one of another kind.
    ASSERT_TRUE(JsonToProtoValue(L"7", scalar));
    EXPECT_EQ(scalar.integer(), 7);

    ProtoValue integer(5);
    // A container cannot merge into a target of another kind. Both calls fail, and the integer and
    // the array are left as they were.
    EXPECT_FALSE(JsonToProtoValue(L"[1]", integer));
    EXPECT_FALSE(JsonToProtoValue(LR"({"a": 1})", array));
    EXPECT_EQ(integer, ProtoValue(5));
    EXPECT_EQ(array.size(), 3u);
}

TEST_F(ProtoValueJsonConvertorTest, MalformedJsonIsLoggedAndLeavesTheTarget)
{
    ProtoValue value(L"kept");
    // Malformed text fails, keeps the target and logs exactly one error line, whose fixed prefix
    // is checked.
    EXPECT_FALSE(JsonToProtoValue(L"{", value));
    EXPECT_EQ(value.string(), L"kept");
    ASSERT_EQ(CapturedLines().size(), 1u);
    EXPECT_EQ(CapturedLines()[0].level, corelog::kLevelError);
    EXPECT_TRUE(CapturedLines()[0].message.starts_with(L"解析 AddGameInvite json失败，data:{ error:"));
}

TEST_F(ProtoValueJsonConvertorTest, DeepNestingFailsInsteadOfCrashing)
{
    // A hundred thousand nested arrays must make the call fail without crashing, and the target
    // stays null.
    const std::wstring deep = std::wstring(100000, L'[') + std::wstring(100000, L']');
    ProtoValue value;
    EXPECT_FALSE(JsonToProtoValue(deep, value));
    EXPECT_EQ(value.type(), ProtoValue::kNull);
}

TEST_F(ProtoValueJsonConvertorTest, TreesSurviveARoundTrip)
{
    ProtoValue tree;
    tree[L"name"] = ProtoValue(L"Tovik \"Varnel\" \\ 启动器");
    // -(2^53 + 1) has no exact double form, so the round trip shows integers stay 64-bit integers.
    // 0.1, escapes, non-ASCII text and an empty nested string must also come back equal.
    tree[L"numbers"].append(ProtoValue(std::int64_t{-9007199254740993}));
    tree[L"numbers"].append(ProtoValue(0.1));
    tree[L"numbers"].append(ProtoValue())[L"deep"][L"deeper"] = ProtoValue(L"");
    std::wstring text;
    ASSERT_TRUE(ProtoValueToJson(tree, text));
    ProtoValue back;
    ASSERT_TRUE(JsonToProtoValue(text, back));
    EXPECT_EQ(back, tree);
}

}  // namespace
