/*
 * Checks the merge of ordered lists and the rule for single values beneath it. Short texts are
 * turned into lists, merged by key against a common base, and written back as text for comparison.
 * The same merge runs over plain items, script elements and notes; these differ in how the key is
 * read and in whether a colliding addition may be renamed. Beat cards are tested through
 * mergeBeats, which falls back to treating the list as one value when a card cannot be keyed. The
 * overlap count is passed by reference and adds up across calls.
 */
#include "cloud/sync/NativeScriptMerge.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// An item of the worked examples: a letter is its key, primes mark edited versions ("b'" is b edited).
struct Item {
    // The key decides which items belong together, and equality also compares the edit, so b and
    // b' are one item in two versions.
    QString key;
    QString edit;
    friend bool operator==(const Item&, const Item&) = default;
};

QList<Item> items(const QString& text)
{
    QList<Item> list;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The word is cut at its first prime: b'' becomes key b with edit '', which differs from
        // the edit of b'.
        const qsizetype prime = word.indexOf(u'\'');
        list.append(prime < 0 ? Item{word, {}} : Item{word.left(prime), word.mid(prime)});
    }
    return list;
}

// Undoes items(), so that a failed comparison shows lists in the notation of the table.
QString text(const QList<Item>& list)
{
    QStringList words;
    for (const Item& item : list)
        words.append(item.key + item.edit);
    return words.join(u' ');
}

struct SequenceCase {
    const char* name;
    QString base, local, remote, merged;
    qint64 overlaps;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class MergeSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(MergeSequence, MergesItemByItemAndFollowsTheLeadingOrder)
{
    const SequenceCase& c = GetParam();
    qint64 overlaps = 0;

    // The empty argument means that there is no renaming, so different additions under one key are
    // a conflict and not two items.
    const QList<Item> merged = NativeScriptMerge::mergeSequence<Item, QString>(
        items(c.base), items(c.local), items(c.remote), [](const Item& item) { return item.key; }, {}, overlaps);

    EXPECT_EQ(text(merged), c.merged);
    EXPECT_EQ(overlaps, c.overlaps);
}

// The local order leads unless the remote side alone moved items. An item from the other side goes
// right after its predecessor there: with local "a c b" and remote "a b c d", d follows c and
// gives "a c d b". Two insertions after a give "a y x b", because y is put directly behind a in
// the local list. An edit outlives the other side's deletion but counts as an overlap, while
// deleting an unchanged item counts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeSequence,
    testing::Values(
        SequenceCase{"BothInsertInDifferentPlaces", u"a b"_s, u"a x b"_s, u"a b y"_s, u"a x b y"_s, 0},
        SequenceCase{"BothInsertAfterOneItemRemoteFirst", u"a b"_s, u"a x b"_s, u"a y b"_s, u"a y x b"_s, 0},
        SequenceCase{"LocalMovedRemoteAppended", u"a b c"_s, u"a c b"_s, u"a b c d"_s, u"a c d b"_s, 0},
        SequenceCase{"RemoteMovedLocalAppended", u"a b c"_s, u"a b c x"_s, u"c a b"_s, u"c x a b"_s, 0},
        SequenceCase{"BothReorderedDifferently", u"a b c"_s, u"b a c"_s, u"a c b"_s, u"b a c"_s, 1},
        SequenceCase{"RemoteEditOutlivesLocalDeletion", u"a b"_s, u"a"_s, u"a b'"_s, u"a b'"_s, 1},
        SequenceCase{"LocalEditOutlivesRemoteDeletion", u"a b"_s, u"a b'"_s, u"a"_s, u"a b'"_s, 1},
        SequenceCase{"LocalDeletionOfUnchangedItem", u"a b"_s, u"a"_s, u"a b"_s, u"a"_s, 0},
        SequenceCase{"BothEditedDifferently", u"a"_s, u"a'"_s, u"a''"_s, u"a'"_s, 1},
        SequenceCase{"BothEditedAlike", u"a"_s, u"a'"_s, u"a'"_s, u"a'"_s, 0},
        SequenceCase{"BothAddedUnderOneKeyDifferently", {}, u"n'"_s, u"n''"_s, u"n'"_s, 1},
        SequenceCase{"DeletedOnBothSides", u"a b"_s, u"a"_s, u"a"_s, u"a"_s, 0},
        SequenceCase{"ThreeEmptyLists", {}, {}, {}, {}, 0},
        SequenceCase{"OnlyRemoteHoldsItems", {}, {}, u"r1 r2"_s, u"r1 r2"_s, 0},
        SequenceCase{"NothingChanged", u"a b c"_s, u"a b c"_s, u"a b c"_s, u"a b c"_s, 0},
        // Remote moved c to the front and deleted b, which local edited: b' survives after a, its nearest
        // placed predecessor in the local list.
        SequenceCase{"EditedItemSurvivesRemoteReorderAndDeletion", u"a b c"_s, u"a b' c"_s, u"c a"_s, u"c a b'"_s, 1},
        // Repeated keys meet occurrence by occurrence: the second b is merged, not dropped.
        SequenceCase{"RepeatedKeyEditedLocally", u"a b b"_s, u"a b b'"_s, u"a b b"_s, u"a b b'"_s, 0},
        SequenceCase{"RepeatedKeyEditedRemotely", u"a b b"_s, u"a b b"_s, u"a b b''"_s, u"a b b''"_s, 0},
        SequenceCase{"RepeatedKeyEditedOnBothSides", u"b b"_s, u"b b'"_s, u"b b''"_s, u"b b'"_s, 1},
        SequenceCase{"RepeatedKeyAddedLocally", u"a b"_s, u"a b b'"_s, u"a b"_s, u"a b b'"_s, 0},
        SequenceCase{"RepeatedKeyDeletedRemotelyWhileEditedLocally", u"b b"_s, u"b b'"_s, u"b"_s, u"b b'"_s, 1}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// The arguments are base, local and remote. Three calls without a conflict leave the count at 0,
// and 4 against 5 on base 1 keeps the local 4 and counts one.
TEST(MergeSequencePick, TakesTheChangedSideAndCountsOnlyRealConflicts)
{
    qint64 overlaps = 0;

    EXPECT_EQ(NativeScriptMerge::pick(1, 1, 2, overlaps), 2);
    EXPECT_EQ(NativeScriptMerge::pick(1, 3, 1, overlaps), 3);
    EXPECT_EQ(NativeScriptMerge::pick(1, 4, 4, overlaps), 4);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(NativeScriptMerge::pick(1, 4, 5, overlaps), 4);
    EXPECT_EQ(overlaps, 1);
    const std::optional<int> none;
    // Here an empty value is a deletion. Unlike a list item, a single value deleted locally stays
    // deleted even when the remote side changed it, and that second case raises the count to 2.
    EXPECT_EQ(NativeScriptMerge::pick(std::optional(1), none, std::optional(1), overlaps), none);
    EXPECT_EQ(NativeScriptMerge::pick(std::optional(1), none, std::optional(2), overlaps), none);
    EXPECT_EQ(overlaps, 2);
}

// Elements: "5:X" is the element with id 5 and text X.
QList<ScreenplayElement> elements(const QString& text)
{
    // The element type is fixed, so id and text are all that can differ. value(1) yields an empty
    // text when a word has no colon.
    QList<ScreenplayElement> list;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u':');
        list.append(ScreenplayElement(parts[0].toLongLong(), u"action"_s, parts.value(1)));
    }
    return list;
}

QString text(const QList<ScreenplayElement>& list)
{
    QStringList words;
    for (const ScreenplayElement& element : list)
        words.append(u"%1:%2"_s.arg(element.id()).arg(element.text()));
    return words.join(u' ');
}

struct ElementCase {
    const char* name;
    QString base, local, remote, merged;
    qint64 overlaps;
    friend void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }
};

class MergeElements : public testing::TestWithParam<ElementCase> {};

TEST_P(MergeElements, KeepsBothElementsOfAnIdCollision)
{
    const ElementCase& c = GetParam();
    qint64 overlaps = 0;

    // With renameElement passed in, two different elements added under one id are both kept, and
    // no overlap is counted.
    const auto merged = NativeScriptMerge::mergeSequence<ScreenplayElement, qint64>(
        elements(c.base), elements(c.local), elements(c.remote), &ScreenplayElement::id,
        &NativeScriptMerge::renameElement, overlaps);

    EXPECT_EQ(text(merged), c.merged);
    EXPECT_EQ(overlaps, c.overlaps);
}

// In the first row both sides add id 2, so the remote Y becomes 3 and stands right after 1, its
// remote predecessor, ahead of the local X. New ids count on from the largest in use, hence 41 and
// 42 after 40, not 9. In the last row X and Y collide as the first elements with id 5, so Y
// becomes 6, while Z, the second one, meets no rival and keeps 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeElements,
    testing::Values(ElementCase{"RemoteCopyTakesTheNextFreeId", u"1:A"_s, u"1:A 2:X"_s, u"1:A 2:Y"_s, u"1:A 3:Y 2:X"_s,
                                0},
                    ElementCase{"EqualAdditionsStayOne", u"1:A"_s, u"1:A 2:X"_s, u"1:A 2:X"_s, u"1:A 2:X"_s, 0},
                    ElementCase{"TwoCollisionsCountOnFromTheLargestId", u"40:A"_s, u"40:A 7:X 8:Z"_s, u"40:A 7:Y 8:W"_s,
                                u"40:A 41:Y 42:W 7:X 8:Z"_s, 0},
                    // Readers keep repeated ids; both elements with id 5 stay and are merged in turn.
                    ElementCase{"RepeatedIdKeepsEveryElement", u"1:A 5:B 5:C"_s, u"1:A 5:B 5:C2"_s, u"1:A2 5:B 5:C"_s,
                                u"1:A2 5:B 5:C2"_s, 0},
                    ElementCase{"RepeatedIdAddedAfterACollision", {}, u"5:X"_s, u"5:Y 5:Z"_s, u"6:Y 5:Z 5:X"_s, 0}),
    [](const testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

TEST(RenameElement, FindsAFreeIdPastTheLargestInteger)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Counting on from the largest id would overflow here, so the search must fall back to the
    // lowest free id. With 1 and 2 taken that is 3.
    QSet<qint64> taken{largest, 1, 2};

    const ScreenplayElement first =
        NativeScriptMerge::renameElement(ScreenplayElement(largest, u"action"_s, u"Y"_s), taken);
    // The first call added 3 to the set, so the next element gets 4. Without that, two renamed
    // elements would share an id.
    const ScreenplayElement second =
        NativeScriptMerge::renameElement(ScreenplayElement(largest, u"action"_s, u"Z"_s), taken);

    EXPECT_EQ(first.id(), 3);
    EXPECT_EQ(first.text(), u"Y"_s);
    EXPECT_EQ(second.id(), 4);
    QSet<qint64> none;
    // With no id taken, numbering starts at 1, even though the element came with 9.
    EXPECT_EQ(NativeScriptMerge::renameElement(ScreenplayElement(9, u"action"_s, {}), none).id(), 1);
}

ScreenplayScriptNote note(const QString& id, const QString& body)
{
    ScreenplayScriptNote n;
    n.setId(id);
    n.setBody(body);
    return n;
}

TEST(MergeNotes, BothAddingOneKeyDifferentlyKeepsLocalWithAnOverlap)
{
    qint64 overlaps = 0;

    // Notes are merged without a renaming function, so the collision that keeps both elements
    // above keeps just the local note here and counts as an overlap.
    const auto merged = NativeScriptMerge::mergeSequence<ScreenplayScriptNote, QString>(
        {}, {note(u"n"_s, u"P"_s)}, {note(u"n"_s, u"Q"_s)}, &ScreenplayScriptNote::typedKey, {}, overlaps);

    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].body(), u"P"_s);
    EXPECT_EQ(overlaps, 1);
}

JSONValue card(JSONValue id, const QString& title)
{
    JSONObject object{{u"title"_s, title}};
    // A null id leaves the key out altogether, which lets one helper build cards with and without
    // an id.
    if (!id.isNull())
        object.insert(u"id"_s, id);
    return object;
}

TEST(MergeBeats, CardByCardWhenEveryCardHasAnId)
{
    // Numbers and non-empty texts both serve as card ids, so the local edit of card 1, the remote
    // edit of card b and the new card 3 combine without an overlap.
    const JSONArray base{card(1, u"A"_s), card(u"b"_s, u"B"_s)};
    const JSONArray local{card(1, u"A local"_s), card(u"b"_s, u"B"_s)};
    const JSONArray remote{card(1, u"A"_s), card(u"b"_s, u"B remote"_s), card(3, u"C"_s)};
    qint64 overlaps = 0;

    const JSONArray merged = NativeScriptMerge::mergeBeats(base, local, remote, overlaps);

    EXPECT_EQ(merged, (JSONArray{card(1, u"A local"_s), card(u"b"_s, u"B remote"_s), card(3, u"C"_s)}));
    EXPECT_EQ(overlaps, 0);
}

struct BeatsCase {
    const char* name;
    JSONValue unusableId; // null: no "id" at all
    friend void PrintTo(const BeatsCase& c, std::ostream* os) { *os << c.name; }
};

class MergeBeatsWhole : public testing::TestWithParam<BeatsCase> {};

// The two sides edit different cards, which would merge cleanly by id. Since the first card cannot
// be keyed, the whole list follows the rule for a single value: both changed, so local wins with
// one overlap.
TEST_P(MergeBeatsWhole, ACardWithoutAUsableIdMakesTheListOneValue)
{
    const JSONArray base{card(GetParam().unusableId, u"A"_s), card(2, u"B"_s)};
    const JSONArray local{card(GetParam().unusableId, u"A"_s), card(2, u"B local"_s)};
    const JSONArray remote{card(GetParam().unusableId, u"A remote"_s), card(2, u"B"_s)};
    qint64 bothChanged = 0;
    qint64 remoteChanged = 0;

    const JSONArray kept = NativeScriptMerge::mergeBeats(base, local, remote, bothChanged);
    // Passing the base as the local list makes the remote side the only one changed, so its list
    // is taken whole and nothing is counted.
    const JSONArray taken = NativeScriptMerge::mergeBeats(base, base, remote, remoteChanged);

    EXPECT_EQ(kept, local);
    EXPECT_EQ(bothChanged, 1);
    EXPECT_EQ(taken, remote);
    EXPECT_EQ(remoteChanged, 0);
}

// One bad card is enough to give up merging by card, since the second card has the usable id 2 in
// all three rows.
INSTANTIATE_TEST_SUITE_P(Cases, MergeBeatsWhole,
                         testing::Values(BeatsCase{"NoId", nullptr}, BeatsCase{"EmptyTextId", QString()},
                                         BeatsCase{"BooleanId", true}),
                         [](const testing::TestParamInfo<BeatsCase>& info) { return std::string(info.param.name); });

// Cards with the same id are paired by position among their equals: the first 1 with the first 1,
// the second with the second. Each pair has one changed side, so both edits survive.
TEST(MergeBeats, RepeatedCardIdsAreMergedInTurn)
{
    const JSONArray base{card(1, u"A"_s), card(1, u"B"_s)};
    const JSONArray local{card(1, u"A"_s), card(1, u"B local"_s)};
    const JSONArray remote{card(1, u"A remote"_s), card(1, u"B"_s)};
    qint64 overlaps = 0;

    const JSONArray merged = NativeScriptMerge::mergeBeats(base, local, remote, overlaps);

    EXPECT_EQ(merged, (JSONArray{card(1, u"A remote"_s), card(1, u"B local"_s)}));
    EXPECT_EQ(overlaps, 0);
}

} // namespace
