/*
 * Checks the keys, JSON markers and repairs behind a writer's choice between colliding versions of
 * one line. The fixture tests record a collision by hand in a one-line document, resolve it
 * through NativeCollisions and call settle last, because settle works on what a recorded choice
 * left behind. They pin two opposite outcomes for a line that holds its chosen text twice: one
 * copy goes when two writers each inserted it, and both stay when one writer typed them.
 */
#include "../SharedTestEngine.h"

#include "shared/authorship/NativeCollisions.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

class CollisionChoiceTest : public SharedModelFixture {
protected:
    AutomergeDocument ann = take(NativeSharedScriptModel::create(script({line(1, u"0123456789"_qs)}), u"user-ann"_qs,
                                                                 u"ann@example.com"_qs, actor('a'), fixedTime()));
};

TEST(CollisionKeys, VersionKeysAreFnvOfTheUtf8AndMarkersEscapeLikeJson)
{
    EXPECT_EQ(NativeCollisions::versionKey(u""), u"cbf29ce484222325"_qs);
    EXPECT_EQ(NativeCollisions::versionKey(u"foobar"), u"85944171f73967e8"_qs);
    // Quotes, backslashes and control characters are escaped, with the short form where JSON has
    // one and four hex digits for U+0001, while é passes through as it is. The surrounding quotes
    // are part of the result.
    EXPECT_EQ(NativeCollisions::jsonString(u"a\"b\\c\b\t\n\f\r\u0001\u00e9"),
              u"\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\u00e9\""_qs);
    // The seen keys go in as z, a and come out as a, z, so writers who saw the same keys produce
    // the same marker text.
    const QString marker = NativeCollisions::choiceMarker(u"k\"1"_qs, {u"z"_qs, u"a"_qs});
    EXPECT_EQ(marker, u"{\"key\":\"k\\\"1\",\"seen\":[\"a\",\"z\"]}"_qs);
    const auto choice = NativeCollisions::choiceOf(AutomergeValue(marker));
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->key, u"k\"1"_qs);
    EXPECT_EQ(choice->seen, (QStringList{u"a"_qs, u"z"_qs}));
    // A marker whose key or seen entry is not a string gives no choice at all rather than a partly
    // filled one, and so does a value that is no string.
    EXPECT_FALSE(NativeCollisions::choiceOf(AutomergeValue(u"{\"key\":1,\"seen\":[]}"_qs)).has_value());
    EXPECT_FALSE(NativeCollisions::choiceOf(AutomergeValue(u"{\"key\":\"k\",\"seen\":[2]}"_qs)).has_value());
    EXPECT_FALSE(NativeCollisions::choiceOf(AutomergeValue(qint64(3))).has_value());
}

TEST_F(CollisionChoiceTest, TwoWritersChoosingOneVersionAtOnceKeepOneCopyOnBothSides)
{
    const NativeRewriteCollision collision{1,
                                           {{NativeCollisions::versionKey(u"abcd"_qs), u"abcd"_qs},
                                            {NativeCollisions::versionKey(u"wxyz"_qs), u"wxyz"_qs}}};
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::record(working, {collision});
    });
    AutomergeDocument bo = joined(ann, 'b');
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"wxyz"_qs);
    });
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"wxyz"_qs);
    });
    const QByteArray fromAnn = take(ann.save());
    const QByteArray fromBo = take(bo.save());
    ASSERT_TRUE(ann.applyEncodedChanges(fromBo).has_value());
    ASSERT_TRUE(bo.applyEncodedChanges(fromAnn).has_value());
    // Both writers replaced the same ten digits. The merge keeps both insertions of "wxyz", which
    // is the doubled text that settle has to halve.
    ASSERT_EQ(shownElements(ann).first().text(), u"wxyzwxyz"_qs);

    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::settle(working, std::nullopt);
    });
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::settle(working, std::nullopt);
    });
    EXPECT_EQ(shownElements(ann).first().text(), u"wxyz"_qs);
    EXPECT_EQ(shownElements(bo).first().text(), u"wxyz"_qs);
    // Both removed the same copy, so the two repairs agree once exchanged.
    ASSERT_TRUE(ann.applyEncodedChanges(take(bo.save())).has_value());
    ASSERT_TRUE(bo.applyEncodedChanges(take(ann.save())).has_value());
    EXPECT_EQ(shownElements(ann).first().text(), u"wxyz"_qs);
    EXPECT_EQ(shownElements(bo).first().text(), u"wxyz"_qs);
}

TEST_F(CollisionChoiceTest, ATextThatMerelyRepeatsItselfIsLeftAlone)
{
    // Typed by one writer, "abab" is one run of one actor: not a doubled choice.
    const NativeRewriteCollision collision{
        1, {{NativeCollisions::versionKey(u"ab"_qs), u"ab"_qs}, {NativeCollisions::versionKey(u"cd"_qs), u"cd"_qs}}};
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::record(working, {collision});
    });
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::resolve(working, 1, u"ab"_qs);
    });
    // The chosen version is "ab" and the line now holds it exactly twice, so a settle that
    // compared texts alone would cut it back to "ab".
    editElements(ann, shownElements(ann), {line(1, u"abab"_qs)});
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::settle(working, std::nullopt);
    });
    EXPECT_EQ(shownElements(ann).first().text(), u"abab"_qs);
}

} // namespace
