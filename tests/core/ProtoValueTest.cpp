/*
 * Exercises ProtoValue, a variant whose kind (null, integer, real, string, bytes, array or object)
 * is set at construction or by first use. Each test builds values directly and reads them back
 * through type(), size() and the typed readers. ThrownCode turns an expected throw into its
 * numeric code, so the misuse cases fit in one table. The tests show that non-const indexing grows
 * a null value into a container, that const lookups return null defaults without changing
 * anything, and that copies share no nested state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/ExceptionImpl.h"
#include "core/ProtoValue.h"

namespace {

// Runs `action`, which must throw, and returns the exception's code.
int ThrownCode(const std::function<void()>& action)
{
    // Only ProtoValueException is caught here; any other exception type propagates out to gtest.
    try {
        action();
    } catch (const ProtoValueException& error) {
        return error.Code();
    }
    // Reached only when action returned without throwing. The test is already marked failed here,
    // so the returned 0 need not match any real code.
    ADD_FAILURE() << "no ProtoValueException";
    return 0;
}

TEST(ProtoValueTest, ConstructedKindsStartEmpty)
{
    EXPECT_EQ(ProtoValue().type(), ProtoValue::kNull);
    // Every container-like kind starts out with zero elements, members or characters.
    for (const auto type : {ProtoValue::kArray, ProtoValue::kObject, ProtoValue::kBytes, ProtoValue::kString}) {
        const ProtoValue value(type);
        EXPECT_EQ(value.type(), type);
        EXPECT_EQ(value.size(), 0u);
    }
    EXPECT_EQ(ProtoValue(ProtoValue::kInteger).integer(), 0);
    EXPECT_EQ(ProtoValue(ProtoValue::kReal).real(), 0.0);
    // The length-taking constructor keeps the embedded NUL, so all three bytes survive instead of
    // stopping after 'a'.
    EXPECT_EQ(ProtoValue("a\0b", 3).bytes(), std::string("a\0b", 3));
}

TEST(ProtoValueTest, IndexingANullValueGrowsIt)
{
    ProtoValue array;
    // Non-const operator[] on a null value turns it into an array and appends a null element when
    // the index equals the current size: first index 0 at size 0, then index 1 at size 1.
    array[0];
    array[1];
    EXPECT_EQ(array.type(), ProtoValue::kArray);
    EXPECT_EQ(array.size(), 2u);

    ProtoValue beyond;
    // Index 1 on an empty value lies past size 0, so it throws. The checks below show the value
    // has still become an empty array.
    EXPECT_EQ(ThrownCode([&] { beyond[1]; }), ProtoValueException::kIndexOutOfRange);
    EXPECT_EQ(beyond.type(), ProtoValue::kArray);
    EXPECT_EQ(beyond.size(), 0u);

    ProtoValue object;
    object[L"b"] = ProtoValue(1);
    // A non-const lookup of a missing key inserts a null member, which brings the object to two
    // members.
    object[L"a"];
    EXPECT_EQ(object.type(), ProtoValue::kObject);
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(object.get(L"a").type(), ProtoValue::kNull);

    ProtoValue appended;
    appended.append(ProtoValue(L"x"));
    EXPECT_EQ(appended.size(), 1u);
}

TEST(ProtoValueTest, MisuseThrowsWithTheFixedCodesAndMessages)
{
    ProtoValue integer(2);
    ProtoValue real(2.5);
    ProtoValue object(ProtoValue::kObject);
    const ProtoValue bytes("xy", 2);
    const struct {
        std::function<void()> action;
        int code;
    } cases[] = {
        {[&] { integer[L"key"]; }, 2},
        {[&] { object[0]; }, 1},
        {[&] { object.append(ProtoValue(1)); }, 1},
        {[&] { integer[0]; }, 1},
        {[&] { real.integer(); }, 3},
        {[&] { integer.real(); }, 3},
        {[&] { bytes.string(); }, 3},
        {[&] { integer.string(); }, 3},
    };
    // By the table, code 1 covers integer indexing or append on a non-array, code 2 covers string
    // indexing on a non-object, and code 3 covers a typed reader called on a different kind.
    for (const auto& item : cases) {
        EXPECT_EQ(ThrownCode(item.action), item.code);
    }
    // Refused operations leave their targets unchanged: the integer keeps 2, and the object gains
    // nothing from the failed append.
    EXPECT_EQ(integer, ProtoValue(2));
    EXPECT_EQ(object.size(), 0u);

    try {
        integer[L"key"];
    } catch (const ProtoValueException& error) {
        EXPECT_EQ(error.Message(), L"ProtoValue operator[string] wrong type");
        // The exception records where it was thrown, which is the implementation file rather than
        // this test.
        EXPECT_TRUE(error.File().ends_with(L"ProtoValue.cpp"));
        EXPECT_GT(error.Line(), 0);
    }
}

TEST(ProtoValueTest, NullReadsAsSharedDefaults)
{
    // A null answers every typed reader with its zero default instead of throwing, unlike the
    // mismatched kinds above.
    const ProtoValue null;
    EXPECT_EQ(null.integer(), 0);
    EXPECT_EQ(null.real(), 0.0);
    EXPECT_EQ(null.string(), L"");
    EXPECT_EQ(null.size(), 0u);
    EXPECT_EQ(null.get(L"x").type(), ProtoValue::kNull);
}

TEST(ProtoValueTest, ReadOnlyLookupNeverChangesTheValue)
{
    ProtoValue array;
    array.append(ProtoValue(1));
    // get() on an array is not a type error: it returns null, and has() reports false without
    // adding anything.
    EXPECT_EQ(array.get(L"x").type(), ProtoValue::kNull);
    EXPECT_FALSE(array.has(L"x"));
    EXPECT_EQ(array.size(), 1u);

    ProtoValue object;
    object[L"x"] = ProtoValue(1);
    EXPECT_TRUE(object.has(L"x"));
    EXPECT_FALSE(object.has(L"y"));
    EXPECT_EQ(object.get(L"y").type(), ProtoValue::kNull);
    EXPECT_EQ(object.size(), 1u);
}

TEST(ProtoValueTest, KeysOrderByUtf16CodeUnitsAndEndAtZero)
{
    ProtoValue object;
    for (const wchar_t* key : {L"b", L"a", L"ab", L"\uE000", L"\U00010000"}) {
        object[key] = ProtoValue(1);
    }
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : object.entries()) {
        keys.push_back(key);
    }
    // U+10000 sorts before U+E000 because its first UTF-16 unit is the surrogate 0xD800, which is
    // below 0xE000; ordered by code point, the two would be the other way round.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"ab", L"b", L"\U00010000", L"\uE000"}));

    // A key with an embedded NUL is cut at the NUL, so this overwrites "a" instead of adding a
    // sixth key, and the size stays 5.
    object[std::wstring(L"a\0tail", 6)] = ProtoValue(9);
    EXPECT_EQ(object.get(L"a").integer(), 9);
    EXPECT_EQ(object.size(), 5u);
}

TEST(ProtoValueTest, CopiesAreDeep)
{
    ProtoValue original;
    original[L"list"].append(ProtoValue(L"one"));
    ProtoValue copy(original);
    // Growing the copy's nested array leaves the original's array at one element, so nested
    // containers are duplicated, not shared.
    copy[L"list"].append(ProtoValue(L"two"));
    EXPECT_EQ(original.get(L"list").size(), 1u);
    EXPECT_EQ(copy.get(L"list").size(), 2u);

    ProtoValue assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    // reset() returns the original to null, while the assigned copy keeps its own list.
    original.reset();
    EXPECT_EQ(original.type(), ProtoValue::kNull);
    EXPECT_EQ(assigned.get(L"list").size(), 1u);

    // Assigning a value's own part, and appending an element of the same array.
    assigned = assigned[L"list"];
    EXPECT_EQ(assigned.type(), ProtoValue::kArray);
    // The argument refers into the same array that append grows; the appended element must still
    // read "one".
    assigned.append(assigned[0]);
    // Moving element 0 into its own array adds a third element holding "one"; what remains in
    // element 0 is not checked.
    assigned.append(std::move(assigned[0]));
    EXPECT_EQ(assigned.size(), 3u);
    EXPECT_EQ(assigned.elements()[2].string(), L"one");
}

}  // namespace
