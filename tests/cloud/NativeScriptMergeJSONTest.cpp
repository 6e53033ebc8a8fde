/*
 * Checks the three-way merge of JSON values, in which base, local and remote go in and a merged
 * value and a count of overlaps come out. Each row of a table is parsed, merged to a given depth
 * and compared as values. A side that alone changed wins, and where both changed differently the
 * local value stays and one overlap is counted. The last test covers unknown fields, which are
 * merged by key but not inside a key's value.
 */
#include "cloud/sync/NativeScriptMerge.h"
#include "platform/JsonReader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// JSON text, or nothing for an empty text.
std::optional<JSONValue> json(const char* text)
{
    // An absent value differs from a JSON null: absent means deleted or not yet added, while null
    // is a value that a side can set.
    if (!*text)
        return std::nullopt;
    // The result is unwrapped at once, so a non-empty text in the table must be valid JSON.
    return JsonReader::read(QByteArrayView(text)).value();
}

// An empty text stands for an absent value. PrintTo lets GoogleTest show the row's name in place
// of its raw contents.
struct JSONCase {
    const char* name;
    const char *base, *local, *remote;
    int depth;
    const char* merged;
    qint64 overlaps;
    friend void PrintTo(const JSONCase& c, std::ostream* os) { *os << c.name; }
};

class MergeJSON : public testing::TestWithParam<JSONCase> {};

TEST_P(MergeJSON, MergesObjectsKeyByKeyDownToTheDepth)
{
    const JSONCase& c = GetParam();
    qint64 overlaps = 0;

    const auto merged = NativeScriptMerge::mergeJSON(json(c.base), json(c.local), json(c.remote), c.depth, overlaps);

    EXPECT_EQ(merged, json(c.merged));
    EXPECT_EQ(overlaps, c.overlaps);
}

// Depth is the number of object levels merged key by key. At depth 1, a changed locally and b
// remotely combine to {"a":2,"b":3} with no overlap; at depth 0 the same objects are two rival
// values, so local wins with one overlap. A base that is no object, such as 7, acts as an empty
// one: a and b are both additions, and only k, 1 against 2, overlaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeJSON,
    testing::Values(
        JSONCase{"DisjointKeys", R"({"a":1,"b":1})", R"({"a":2,"b":1})", R"({"a":1,"b":3})", 1, R"({"a":2,"b":3})", 0},
        JSONCase{"DisjointKeysAtDepthZero", R"({"a":1,"b":1})", R"({"a":2,"b":1})", R"({"a":1,"b":3})", 0,
                 R"({"a":2,"b":1})", 1},
        JSONCase{"OneKeyBothChanged", R"({"a":1})", R"({"a":2})", R"({"a":3})", 1, R"({"a":2})", 1},
        JSONCase{"LocalDeletionWins", R"({"a":1})", R"({})", R"({"a":5})", 1, R"({})", 1},
        JSONCase{"LocalChangeOutlivesRemoteDeletion", R"({"a":1})", R"({"a":7})", R"({})", 1, R"({"a":7})", 1},
        JSONCase{"NoBaseMergesAgainstAnEmptyObject", "", R"({"x":1})", R"({"y":2})", 1, R"({"x":1,"y":2})", 0},
        JSONCase{"NestedAtDepthTwo", R"({"s":{"t":1,"u":1}})", R"({"s":{"t":2,"u":1}})", R"({"s":{"t":1,"u":3}})", 2,
                 R"({"s":{"t":2,"u":3}})", 0},
        JSONCase{"NestedAtDepthOne", R"({"s":{"t":1,"u":1}})", R"({"s":{"t":2,"u":1}})", R"({"s":{"t":1,"u":3}})", 1,
                 R"({"s":{"t":2,"u":1}})", 1},
        JSONCase{"ArraysAreWhole", R"({"a":[1,2]})", R"({"a":[1,2,3]})", R"({"a":[0,1,2]})", 1, R"({"a":[1,2,3]})", 1},
        JSONCase{"NullIsAValue", R"({"a":1})", R"({"a":null})", R"({"a":1})", 1, R"({"a":null})", 0},
        JSONCase{"AllAbsent", "", "", "", 3, "", 0}, JSONCase{"DeletedOnBothSides", "1", "", "", 3, "", 0},
        JSONCase{"EqualChanges", "1", R"({"a":1})", R"({"a":1})", 0, R"({"a":1})", 0},
        JSONCase{"ObjectAgainstText", R"({"a":1})", R"({"a":2})", R"("text")", 3, R"({"a":2})", 1},
        JSONCase{"NumberBaseTwoObjects", "7", R"({"a":1,"k":1})", R"({"b":2,"k":2})", 1, R"({"a":1,"b":2,"k":1})", 1},
        JSONCase{"EveryKeyDeleted", R"({"a":1,"b":2})", R"({"b":2})", R"({"a":1})", 1, R"({})", 0},
        JSONCase{"AddedRemotely", "", "", "[1]", 0, "[1]", 0},
        JSONCase{"DeletedLocallyUnchangedRemotely", "[1]", "", "[1]", 0, "", 0},
        JSONCase{"DeletedLocallyChangedRemotely", "[1]", "", "[2]", 3, "", 1}),
    [](const testing::TestParamInfo<JSONCase>& info) { return std::string(info.param.name); });

TEST(MergeUnknownFields, EachKeyIsOneWholeValue)
{
    const JSONObject base{{u"k"_s, 1}, {u"o"_s, JSONObject{{u"x"_s, 1}}}};
    const JSONObject local{{u"k"_s, 1}, {u"n"_s, 2}, {u"o"_s, JSONObject{{u"x"_s, 2}}}};
    // The remote side lacks k and adds y inside o. A merge one level deeper would give o both x 2
    // and y 1.
    const JSONObject remote{{u"o"_s, JSONObject{{u"x"_s, 1}, {u"y"_s, 1}}}};
    qint64 overlaps = 0;

    const JSONObject merged = NativeScriptMerge::mergeUnknownFields(base, local, remote, overlaps);

    // k removed remotely, n added locally; o changed on both sides is not merged inside.
    EXPECT_EQ(merged, (JSONObject{{u"n"_s, 2}, {u"o"_s, JSONObject{{u"x"_s, 2}}}}));
    EXPECT_EQ(overlaps, 1);
    // The count is a running total, so merging three empty objects leaves it at 1.
    EXPECT_TRUE(NativeScriptMerge::mergeUnknownFields({}, {}, {}, overlaps).isEmpty());
    EXPECT_EQ(overlaps, 1);
}

} // namespace
