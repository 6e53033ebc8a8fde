/*
 * Checks who changed which lines of a script between two points of its history, and who wrote each
 * part of a line. The fixture stores lines straight into an Automerge list, then loads copies
 * under other actors, whose edits are committed and merged back. changesSince is asked about the
 * heads taken before and after those edits, and userOf turns actors into users. The other tests
 * cover what this rests on: valid line ids, which of several lines an id names, and cursors as the
 * names of inserting operations. The last one asks NativeAttributionIndex for a line's runs and
 * authors.
 */
#include "../SharedModelTestSupport.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"

namespace {

// The ids of one stored line: its map, for setting entries such as deletedAs, and the text inside
// it, for splicing. Both stay valid in copies loaded from the same document, so one Raw serves to
// edit the line as any actor.
struct Raw {
    AutomergeObjectId map;
    AutomergeObjectId text;
};

class ChangesSinceTest : public SharedModelFixture {
protected:
    // A script written straight into the document, so that odd stored values can be made too.
    static AutomergeObjectId lines(AutomergeDocument& doc)
    {
        return take(doc.putObject(AutomergeObjectId::root(), u"elements"_qs, AutomergeObjectType::List));
    }

    // Appends a line and leaves the commit to the caller, so a whole script can land in one
    // change. The id is a bare scalar because the tests also store doubles, such as 2.0 and 7.5.
    static Raw add(AutomergeDocument& doc, const AutomergeObjectId& list, const AutomergeScalar& id,
                   const QString& text, const QString& type = u"action"_qs)
    {
        const qint64 at = take(doc.length(list));
        Raw line{take(doc.insertObject(list, at, AutomergeObjectType::Map)), {}};
        EXPECT_TRUE(doc.put(line.map, u"id"_qs, id).has_value());
        EXPECT_TRUE(doc.put(line.map, u"type"_qs, type).has_value());
        line.text = take(doc.putObject(line.map, u"text"_qs, AutomergeObjectType::Text));
        EXPECT_TRUE(doc.splice(line.text, 0, 0, text).has_value());
        return line;
    }

    // Loads the saved document under another actor. The copy shares the history up to this point,
    // and its later edits run alongside the original's until a merge.
    AutomergeDocument copyOf(AutomergeDocument& doc, char who)
    {
        return take(AutomergeDocument::load(host, take(doc.save()), actor(who)));
    }

    // Stands in for the table of claimed actors. Actor c has no user, so its edits count but come
    // out as nullopt. In code unit order "B" comes before "a", which is also their order in the
    // changesSince results below.
    static std::optional<QString> userOf(const QString& actorText)
    {
        if (actorText == QString(32, u'a'))
            return u"a"_qs;
        if (actorText == QString(32, u'b'))
            return u"B"_qs;
        return std::nullopt;
    }
};

TEST_F(ChangesSinceTest, LineIdsAreWholeNumbersUpToTwoToTheFiftyThirdLessOne)
{
    // 2^53 - 1, the end of the range in which a double holds each whole number exactly. The limit
    // applies alike to signed, unsigned and floating values, and to negative ones.
    const qint64 largest = (qint64(1) << 53) - 1;
    EXPECT_EQ(NativeAttribution::lineId(AutomergeValue(qint64(3))), 3);
    // A double without a fraction is as good as an integer, so 3.0 and 3 name the same line.
    EXPECT_EQ(NativeAttribution::lineId(AutomergeValue(3.0)), 3);
    EXPECT_EQ(NativeAttribution::lineId(AutomergeValue(quint64(largest))), largest);
    EXPECT_EQ(NativeAttribution::lineId(AutomergeValue(qint64(-largest))), -largest);
    EXPECT_FALSE(NativeAttribution::lineId(AutomergeValue(3.5)).has_value());
    EXPECT_FALSE(NativeAttribution::lineId(AutomergeValue(u"3"_qs)).has_value());
    EXPECT_FALSE(NativeAttribution::lineId(AutomergeValue(quint64(largest) + 1)).has_value());
    EXPECT_FALSE(NativeAttribution::lineId(AutomergeValue(double(largest) + 1)).has_value());
    EXPECT_FALSE(NativeAttribution::lineId(std::nullopt).has_value());
}

TEST_F(ChangesSinceTest, ScenesListTheLinesThatChangedAndEveryoneWhoTouchedThem)
{
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    const auto list = lines(doc);
    // Stands above the first heading, so its changes are reported without a scene.
    const Raw open = add(doc, list, qint64(10), u"Cold open"_qs);
    add(doc, list, qint64(1), u"INT. A"_qs, u"scene"_qs);
    const Raw cafe = add(doc, list, 2.0, u"Caf\u00e9"_qs);
    const Raw sceneB = add(doc, list, qint64(3), u"INT. B"_qs, u"scene"_qs);
    const Raw two = add(doc, list, qint64(4), u"two"_qs);
    const Raw same = add(doc, list, qint64(5), u"same"_qs);
    add(doc, list, qint64(6), u"INT. C"_qs, u"scene"_qs);
    // 7.5 is not a line id. The edits to this line below can therefore not be reported, and its
    // scene stays out of the result.
    const Raw three = add(doc, list, 7.5, u"three"_qs);
    take(doc.commit());
    // Taken after all lines are committed, so that adding them does not count as a change.
    const AutomergeHeads since = take(doc.heads());

    AutomergeDocument ben = copyOf(doc, 'b');
    AutomergeDocument nobody = copyOf(doc, 'c');
    // Ann adds to the line above the first heading and soft-deletes the second heading.
    ASSERT_TRUE(doc.splice(open.text, 9, 0, u"!"_qs).has_value());
    ASSERT_TRUE(doc.put(sceneB.map, u"deletedAs"_qs, u"INT. B"_qs).has_value());
    take(doc.commit());
    // Ben writes the accent apart (the same text to the eye) and edits a line back to what it was.
    ASSERT_TRUE(ben.splice(cafe.text, 3, 1, u"e\u0301"_qs).has_value());
    ASSERT_TRUE(ben.splice(same.text, 4, 0, u"x"_qs).has_value());
    take(ben.commit());
    ASSERT_TRUE(ben.splice(same.text, 4, 1, QString()).has_value());
    take(ben.commit());
    // Someone without a claim edits a line under the deleted heading and one without an id.
    ASSERT_TRUE(nobody.splice(two.text, 0, 0, u"+"_qs).has_value());
    ASSERT_TRUE(nobody.splice(three.text, 0, 0, u"+"_qs).has_value());
    take(nobody.commit());
    ASSERT_TRUE(doc.merge(ben).has_value());
    ASSERT_TRUE(doc.merge(nobody).has_value());
    const AutomergeHeads until = take(doc.heads());

    const auto changes = NativeAttribution::changesSince(doc, since, until, userOf);
    const QList<NativeSceneChange> expected{
        {std::nullopt, {u"a"_qs}, {10}},
        {1, {u"B"_qs, u"a"_qs, std::nullopt}, {2, 3, 4}},
    };
    EXPECT_EQ(changes, expected);
    // Without an end point the document's present state is used, which is the same as until at
    // this moment.
    EXPECT_EQ(NativeAttribution::changesSince(doc, since, std::nullopt, userOf), expected);
    // Equal points, points in reverse order and an empty starting point all give an empty list.
    // The last one does not mean "since the beginning".
    EXPECT_TRUE(NativeAttribution::changesSince(doc, until, until, userOf).isEmpty());
    EXPECT_TRUE(NativeAttribution::changesSince(doc, until, since, userOf).isEmpty());
    EXPECT_TRUE(NativeAttribution::changesSince(doc, AutomergeHeads(), until, userOf).isEmpty());

    // A change made alongside `until` is not counted.
    AutomergeDocument later = copyOf(doc, 'b');
    ASSERT_TRUE(later.splice(three.text, 0, 0, u"x"_qs).has_value());
    ASSERT_TRUE(later.splice(open.text, 0, 0, u"x"_qs).has_value());
    take(later.commit());
    ASSERT_TRUE(doc.merge(later).has_value());
    EXPECT_EQ(NativeAttribution::changesSince(doc, since, until, userOf), expected);
    EXPECT_EQ(NativeAttribution::changesSince(doc, since, std::nullopt, userOf).first().authors,
              (QList<std::optional<QString>>{u"B"_qs, u"a"_qs}));
}

TEST_F(ChangesSinceTest, AnIdTakenTwiceNamesItsFirstVisibleLine)
{
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    const auto list = lines(doc);
    const Raw hidden = add(doc, list, qint64(1), u"gone"_qs);
    ASSERT_TRUE(doc.put(hidden.map, u"deletedAs"_qs, u"gone"_qs).has_value());
    const Raw shown = add(doc, list, qint64(1), u"here"_qs);
    const Raw other = add(doc, list, qint64(1), u"also"_qs);
    const auto stored = NativeAttribution::storedLines(doc);
    // The stored list keeps the soft-deleted line and all three lines with the same id; choosing
    // among them is left to linesById.
    ASSERT_EQ(stored.size(), 3);
    // The hidden line comes first in the list but is passed over, and the third does not replace
    // the second.
    EXPECT_EQ(NativeAttribution::linesById(doc, stored).value(1).map, shown.map);
    EXPECT_FALSE(NativeAttribution::lineState(doc, stored[0]).has_value());
    // A line whose id is already taken still has a state of its own, because the state is read
    // from its map and not through the id.
    EXPECT_EQ(NativeAttribution::lineState(doc, stored[2]), (NativeAttribution::LineState{u"also"_qs, u"action"_qs}));
    (void)other;
}

TEST_F(ChangesSinceTest, CursorTextNamesTheOperationThatInsertedEachUnit)
{
    // Pinned against the installed package: its cursors are "counter@actor" text.
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    const auto text = take(doc.putObject(AutomergeObjectId::root(), u"t"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(doc.splice(text, 0, 0, u"ab"_qs).has_value());
    take(doc.commit());
    const auto first = NativeAttribution::cursorOp(take(doc.cursor(text, 0)).text());
    const auto second = NativeAttribution::cursorOp(take(doc.cursor(text, 1)).text());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->actor, QString(32, u'a'));
    // Each inserted unit is an operation of its own: the text object is 1, "a" is 2 and "b" is 3.
    EXPECT_EQ(second->counter, first->counter + 1);
    EXPECT_EQ(first->counter, 2); // the text object was operation 1
    // Position 2 is past the end of "ab", so no inserted unit stands there and no operation can be
    // named.
    EXPECT_FALSE(NativeAttribution::cursorOp(take(doc.cursor(text, 2)).text()).has_value());

    struct Case {
        QString text;
        std::optional<NativeAttribution::CursorOp> op;
    };
    // A leading minus is accepted and dropped, so -4 gives counter 4. The counter may go up to
    // 2^53 - 1 and may not start with a zero; the actor must be an even number of lower-case hex
    // digits.
    const QList<Case> cases{
        {u"4@1a7d"_qs, NativeAttribution::CursorOp{u"1a7d"_qs, 4}},
        {u"-4@1a7d"_qs, NativeAttribution::CursorOp{u"1a7d"_qs, 4}},
        {u"9007199254740991@00"_qs, NativeAttribution::CursorOp{u"00"_qs, (qint64(1) << 53) - 1}},
        {u"9007199254740992@00"_qs, std::nullopt},
        {u"s"_qs, std::nullopt},
        {u"e"_qs, std::nullopt},
        {u"04@1a7d"_qs, std::nullopt},
        {u"4@1A7D"_qs, std::nullopt},
        {u"4@1a7"_qs, std::nullopt},
        {u"@1a7d"_qs, std::nullopt},
        {u"4@"_qs, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAttribution::cursorOp(c.text), c.op) << c.text.toStdString();
}

TEST_F(ChangesSinceTest, TheLastAuthorOfALineComesFirst)
{
    // A types "ab", then B types "c" at the end of the same line.
    AutomergeDocument doc = take(AutomergeDocument::create(host, actor('a')));
    const auto list = lines(doc);
    const Raw line = add(doc, list, qint64(1), u"ab"_qs);
    take(doc.commit());
    AutomergeDocument ben = copyOf(doc, 'b');
    ASSERT_TRUE(ben.splice(line.text, 2, 0, u"c"_qs).has_value());
    take(ben.commit());
    ASSERT_TRUE(doc.merge(ben).has_value());
    // The index gets its users as a table from actor to user, not as a function like changesSince.
    NativeAttributionIndex index({{QString(32, u'a'), u"a"_qs}, {QString(32, u'b'), u"B"_qs}});
    // Runs are half open and in text order: "ab" covers 0 to 2 and "c" covers 2 to 3.
    EXPECT_EQ(index.runs(doc, 1), (QList<NativeAuthorRun>{{0, 2, u"a"_qs}, {2, 3, u"B"_qs}}));
    // The opposite order to the runs: B wrote last and leads, although the text begins with A's
    // part.
    EXPECT_EQ(index.lastAuthors(doc, 1), (QList<std::optional<QString>>{u"B"_qs, u"a"_qs}));
    const auto read = index.stats();
    EXPECT_EQ(index.lastAuthors(doc, 1).size(), 2);
    // Asking again leaves the counters as they were, so the second answer came from what the index
    // already held.
    EXPECT_EQ(index.stats(), read);
    // No line has the id 2, and the answer is an empty list.
    EXPECT_TRUE(index.lastAuthors(doc, 2).isEmpty());
}

} // namespace
