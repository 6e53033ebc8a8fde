// The JSON forms of an author run and of a changed scene.
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/authorship/NativeAuthorRun.h"
#include "shared/authorship/NativeSceneChange.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text has to parse, since value() is taken without asking whether reading succeeded. A case
// expected to fail below therefore fails in fromJson, for its shape and not for its syntax.
JSONValue read(const char* text)
{
    return JsonReader::read(QByteArrayView(text)).value();
}

// Tests compare this output byte for byte, so key order and spacing count: the expected strings
// have their keys in alphabetical order and no spaces.
QByteArray written(const JSONObject& object)
{
    return JsonWriter::write(object, JsonFormat::canonical()).value();
}

} // namespace

TEST(AuthorshipJson, AuthorRunsWriteTheirKeysAndLeaveAnAbsentUserOut)
{
    EXPECT_EQ(written(NativeAuthorRun{3, 9, u"u-1"_s}.toJson()), R"({"from":3,"to":9,"userId":"u-1"})");
    EXPECT_EQ(written(NativeAuthorRun{0, 2, std::nullopt}.toJson()), R"({"from":0,"to":2})");

    struct Case {
        const char* json;
        std::optional<NativeAuthorRun> run;
    };
    // A null userId and a missing one both read as no user, but a userId of the wrong type refuses
    // the whole run instead of dropping the user. Positions must be whole JSON numbers, so 3.5 and
    // "3" are refused.
    const QList<Case> cases = {
        {R"({"from":3,"to":9,"userId":"u-1"})", NativeAuthorRun{3, 9, u"u-1"_s}},
        {R"({"from":3,"to":9,"userId":null})", NativeAuthorRun{3, 9, std::nullopt}},
        {R"({"from":3,"to":9})", NativeAuthorRun{3, 9, std::nullopt}},
        {R"({"from":3})", std::nullopt},
        {R"({"from":3.5,"to":9})", std::nullopt},
        {R"({"from":"3","to":9})", std::nullopt},
        {R"({"from":3,"to":9,"userId":7})", std::nullopt},
        {R"([3,9])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAuthorRun::fromJson(read(c.json)), c.run) << c.json;
}

TEST(AuthorshipJson, SceneChangesNeedAuthorsAndLinesButNotAScene)
{
    // An unknown author holds its place in the list as null, while an unknown scene leaves its key
    // out.
    const NativeSceneChange whole{12, {u"a"_s, std::nullopt}, {12, 14}};
    EXPECT_EQ(written(whole.toJson()), R"({"authors":["a",null],"elementIds":[12,14],"sceneElementId":12})");
    EXPECT_EQ(written(NativeSceneChange{std::nullopt, {}, {3}}.toJson()), R"({"authors":[],"elementIds":[3]})");
    EXPECT_EQ(NativeSceneChange::fromJson(whole.toJson()), whole);

    struct Case {
        const char* json;
        std::optional<NativeSceneChange> change;
    };
    // One bad entry, such as the author 1 or the element 3.5, refuses the whole change. An empty
    // authors list is accepted, but a missing one is not.
    const QList<Case> cases = {
        {R"({"authors":["a",null],"elementIds":[12,14],"sceneElementId":12})", whole},
        {R"({"authors":[],"elementIds":[3],"sceneElementId":null})", NativeSceneChange{std::nullopt, {}, {3}}},
        {R"({"authors":[],"elementIds":[3]})", NativeSceneChange{std::nullopt, {}, {3}}},
        {R"({"elementIds":[3]})", std::nullopt},
        {R"({"authors":[]})", std::nullopt},
        {R"({"authors":[1],"elementIds":[3]})", std::nullopt},
        {R"({"authors":[],"elementIds":[3.5]})", std::nullopt},
        {R"({"authors":[],"elementIds":[3],"sceneElementId":"12"})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSceneChange::fromJson(read(c.json)), c.change) << c.json;
}
