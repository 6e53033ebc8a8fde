/*
 * Applies edits to a script's lines, given as the list before and the list after, and checks the
 * shared document, its patches and the ids handed out. Most tests go through the fixture's edit
 * helper, which runs the element body inside a change; the refusal and placement tests call the
 * apply function directly. A removed line is hidden and stays in the list, so the tests compare
 * the raw list length with the shown lines. New lines arrive under temporary ids, and the result
 * maps those to the shared ids. The last test covers the id set on its own.
 */
#include "SharedModelTestSupport.h"

#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeIdSet.h"
#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

// A constant draw makes new ids predictable. It also means that several new lines in one edit draw
// the same start, so they differ only because taken ids are passed over.
quint64 elementEditsFixedDraw()
{
    return 0x0123456789abcdefULL;
}

class ElementEditsTest : public SharedModelFixture {
protected:
    // The engine's element body: the edit runs in a change at `at` (the current heads when none), placed
    // through the change's anchor when the working copy also holds own later changes.
    NativeElementEditResult edit(AutomergeDocument& live, const QList<ScreenplayElement>& before,
                                 const QList<ScreenplayElement>& after, bool inUndo = false,
                                 std::optional<AutomergeHeads> at = std::nullopt,
                                 QList<AutomergePatch>* patches = nullptr)
    {
        const AutomergeHeads heads = at ? *at : take(live.heads());
        // Passes an empty source for the known ids, so the edit has to read the ids from the list
        // itself.
        return edit(live, before, after, {}, inUndo, at, patches);
    }

    // The same with the list's ids as a keeper counted them.
    NativeElementEditResult edit(AutomergeDocument& live, const QList<ScreenplayElement>& before,
                                 const QList<ScreenplayElement>& after, const NativeElementIdsSource& known,
                                 bool inUndo = false, std::optional<AutomergeHeads> at = std::nullopt,
                                 QList<AutomergePatch>* patches = nullptr)
    {
        // Without given heads the edit is made against the current state. Older heads say that the
        // lists were computed before later changes, whose text must be kept.
        const AutomergeHeads heads = at ? *at : take(live.heads());
        NativeElementEditResult result;
        // The change returns its own outcome, so the element result is copied out through the
        // captured variable. An error returned from the body travels through the change and
        // surfaces in the check below.
        auto made = SharedAutomerge::change(
            live, heads, nullptr, [&](AutomergeDocument& working, const NativeChangeAt& where) -> SharedResult<void> {
                // The callback counts how often the body makes its claim, which a later test reads
                // after two edits.
                auto applied = NativeSharedEditBodies::elements(
                    working, where, before, after, std::nullopt, std::nullopt, inUndo, elementEditsFixedDraw,
                    [&](AutomergeDocument&) { ++claims; }, nullptr, known);
                if (!applied)
                    return std::unexpected(applied.error());
                result = *applied;
                return {};
            });
        // Thrown because this helper returns a value and cannot use ASSERT. gtest reports the
        // exception as a failure of the running test.
        if (!made)
            throw std::runtime_error(sharedModelErrorText(made.error()).toStdString());
        // Replaces the caller's list, so a test can reuse one variable and see just the latest
        // edit.
        if (patches)
            *patches = made->patches;
        return result;
    }

    // Counts every entry of the stored list, hidden lines included. Comparing it with the shown
    // lines tells a hidden line from a removed one, and a revived line from a copy.
    static qint64 listLength(const AutomergeDocument& doc)
    {
        auto list = std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"elements"_qs)).id;
        return *doc.length(list);
    }

    int claims = 0;
};

TEST_F(ElementEditsTest, TypingIsOneSpliceAndAFieldIsOnePut)
{
    // The second line holds an emoji, which is two UTF-16 units. The literal is split before the b
    // because a hex escape would otherwise take that letter as another digit.
    const QList<ScreenplayElement> lines{line(1, u"Hello"_qs),
                                         line(2,
                                              QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                "b"))};
    AutomergeDocument doc = shared(lines);
    QList<ScreenplayElement> typed = lines;
    typed[0].setText(u"Hello!"_qs);
    // The old and new emoji share their first surrogate, D83D, and differ in the second, DE00
    // against DE0D. An edit by single units would cut the pair, so the whole character has to be
    // replaced.
    typed[1].setText(QString::fromUtf8("a\xF0\x9F\x98\x8D"
                                       "b"));
    QList<AutomergePatch> patches;
    NativeElementEditResult result = edit(doc, lines, typed, false, std::nullopt, &patches);
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(result.idChanges.isEmpty());
    EXPECT_EQ(shownTexts(doc),
              (QStringList{u"Hello!"_qs,
                           QString::fromUtf8("a\xF0\x9F\x98\x8D"
                                             "b")}));
    // Each line changes by one splice: an insertion, and the pair's removal with the new pair.
    int splices = 0, deletions = 0;
    // The expected counts are one splice for the exclamation mark, and one deletion and one splice
    // for the emoji.
    for (const AutomergePatch& patch : patches) {
        splices += patch.action == AutomergePatch::Action::SpliceText;
        deletions += patch.action == AutomergePatch::Action::Delete;
    }
    EXPECT_EQ(splices, 2);
    EXPECT_EQ(deletions, 1);

    QList<ScreenplayElement> retyped = typed;
    retyped[0].setTypeName(u"scene"_qs);
    edit(doc, typed, retyped, false, std::nullopt, &patches);
    // A changed type touches one key of the line's map, so neither the text nor the line itself is
    // written again.
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches[0].action, AutomergePatch::Action::Put);
    EXPECT_EQ(take(NativeSharedScriptModel::visibleElements(doc))[0].element.typeName(), u"scene"_qs);
}

TEST_F(ElementEditsTest, FieldsAreWrittenByTheNumberRuleAndClearedByDeletion)
{
    ScreenplayElement scene = line(1, u"INT. HALL"_qs, u"scene"_qs);
    scene.setSceneNumber(u"4"_qs);
    AutomergeDocument doc = shared({scene});
    ScreenplayElement changed = scene;
    // An empty optional removes the key from the map; it does not store a null, as the check for a
    // missing value below shows.
    changed.setSceneNumber(std::nullopt);
    changed.setIndentLeft(1.5);
    changed.setElementWidth(2.0);
    changed.setFirstLineIndent(-1.0);
    edit(doc, {scene}, {changed});
    auto list = std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"elements"_qs)).id;
    auto map = std::get<AutomergeObject>(**doc.get(list, qint64(0))).id;
    EXPECT_FALSE(take(doc.get(map, u"sceneNumber"_qs)).has_value());
    // The comparison includes the stored kind: 1.5 stays a float, while 2.0 and -1.0 have no
    // fraction and are stored as the integers 2 and -1.
    EXPECT_EQ(*take(doc.get(map, u"indentLeft"_qs)), AutomergeValue(1.5));
    EXPECT_EQ(*take(doc.get(map, u"elementWidth"_qs)), AutomergeValue(qint64(2)));
    EXPECT_EQ(*take(doc.get(map, u"firstLineIndent"_qs)), AutomergeValue(qint64(-1)));
}

TEST_F(ElementEditsTest, PastedLinesGoInOneGroupUnderNewIds)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument doc = shared(lines);
    // The ids 10 to 12 are temporary. They serve to match lines with the result's map and must not
    // reach the document.
    const QList<ScreenplayElement> pasted{lines[0], line(10, u"P1"_qs), line(11, u"P2"_qs), line(12, u"P3"_qs),
                                          lines[1]};
    NativeElementEditResult result = edit(doc, lines, pasted);
    ASSERT_EQ(result.idChanges.size(), 3);
    QSet<qint64> fresh;
    // Iterating the map gives its values, the new ids. Each must lie between the two bounds, both
    // included.
    for (qint64 id : result.idChanges) {
        EXPECT_GE(id, 1000000001);
        EXPECT_LE(id, 281474976710655);
        fresh.insert(id);
    }
    // All three came from the same draw, so this shows that an id given earlier in the edit counts
    // as taken for the next line.
    EXPECT_EQ(fresh.size(), 3);
    const auto shown = shownLines(doc);
    const QList<std::pair<qint64, QString>> expected{{1, u"One"_qs},
                                                     {result.idChanges[10], u"P1"_qs},
                                                     {result.idChanges[11], u"P2"_qs},
                                                     {result.idChanges[12], u"P3"_qs},
                                                     {2, u"Two"_qs}};
    EXPECT_EQ(shown, expected);
}

TEST_F(ElementEditsTest, AMovedLineIsHiddenAndCopiedWithItsReferences)
{
    QuirewellDocumentModel model = script({line(1, u"A"_qs), line(2, u"B"_qs)});
    ScreenplayScriptNote note;
    note.setId(u"n1"_qs);
    note.setElementId(2);
    note.setBody(u"about B"_qs);
    model.notes = {note};
    model.beats = {JSONObject{{u"id"_qs, 5}, {u"sceneId"_qs, 2}, {u"title"_qs, u"Card"_qs}}};
    model.revisions = {JSONObject{{u"elementId"_qs, 2}}, JSONObject{{u"elementId"_qs, 1}}};
    AutomergeDocument doc = take(NativeSharedScriptModel::create(model, u"u"_qs, {}, actor('a'), fixedTime()));
    // Swapping two lines moves one of them: A keeps its map and B is copied in front of it under a
    // new id.
    NativeElementEditResult result = edit(doc, model.elements, {model.elements[1], model.elements[0]});
    ASSERT_EQ(result.idChanges.size(), 1);
    const qint64 moved = result.idChanges.value(2);
    EXPECT_EQ(shownLines(doc), (QList<std::pair<qint64, QString>>{{moved, u"B"_qs}, {1, u"A"_qs}}));
    // Three entries: the copy of B, A, and the old B, now hidden.
    EXPECT_EQ(listLength(doc), 3);
    const QuirewellDocumentModel read = take(NativeSharedScriptModel::quirewellModel(doc, u"s"_qs, true));
    EXPECT_EQ(read.notes[0].elementId(), moved);
    EXPECT_EQ(read.beats[0].as<JSONObject>()->value(u"sceneId"_qs), JSONValue(double(moved)));
    EXPECT_EQ(read.revisions[0].as<JSONObject>()->value(u"elementId"_qs), JSONValue(double(moved)));
    // A was not copied, so its id and the reference to it stay as they were.
    EXPECT_EQ(read.revisions[1].as<JSONObject>()->value(u"elementId"_qs), JSONValue(1));
}

TEST_F(ElementEditsTest, DeleteHidesAndUndoRevivesTheSameMap)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)};
    AutomergeDocument doc = shared(lines);
    const QList<ScreenplayElement> without{lines[0], lines[2]};
    edit(doc, lines, without);
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Three"_qs}));
    EXPECT_EQ(listLength(doc), 3);
    // The flag marks the edit as an undo. The hidden map is shown again under its old id, so no id
    // changes and the list does not grow.
    NativeElementEditResult undone = edit(doc, without, lines, true);
    EXPECT_TRUE(undone.idChanges.isEmpty());
    EXPECT_EQ(shownLines(doc), (QList<std::pair<qint64, QString>>{{1, u"One"_qs}, {2, u"Two"_qs}, {3, u"Three"_qs}}));
    EXPECT_EQ(listLength(doc), 3);
    // A line brought back by undo is not marked as restored; that mark appears later for a
    // deletion that met a concurrent edit.
    EXPECT_FALSE(take(NativeSharedScriptModel::visibleElements(doc))[1].restored);
    // Outside undo the same revival is a new line.
    edit(doc, lines, without);
    NativeElementEditResult retyped = edit(doc, without, lines, false);
    EXPECT_EQ(retyped.idChanges.size(), 1);
    // The hidden line stays where it is and a fourth entry is added, since typing the same text
    // again is not a revival.
    EXPECT_EQ(listLength(doc), 4);
}

TEST_F(ElementEditsTest, AReturnInsideALineShortensItInPlaceAndInsertsTheRestAfterIt)
{
    const QList<ScreenplayElement> lines{line(1, u"Rain falls"_qs), line(2, u"Mara waits."_qs)};
    AutomergeDocument doc = shared(lines);
    // The split line keeps id 1 and its map, so references to it still hold. The rest arrives
    // under the temporary id 10.
    QList<ScreenplayElement> split{line(1, u"Rain"_qs), line(10, u"falls"_qs), lines[1]};
    QList<AutomergePatch> patches;
    NativeElementEditResult result = edit(doc, lines, split, false, std::nullopt, &patches);
    // Worked out with no ids taken, which matches the edit because the ids 1 and 2 lie below the
    // range of new ids.
    const qint64 fresh = NativeElementEdits::newSharedId({}, elementEditsFixedDraw);
    EXPECT_EQ(result.idChanges, (QMap<qint64, qint64>{{10, fresh}}));
    EXPECT_EQ(listLength(doc), 3);
    EXPECT_EQ(shownLines(doc),
              (QList<std::pair<qint64, QString>>{{1, u"Rain"_qs}, {fresh, u"falls"_qs}, {2, u"Mara waits."_qs}}));
    // The first line loses its end by one deletion; the new line goes in as one insert.
    int deletions = 0, inserts = 0;
    for (const AutomergePatch& patch : patches) {
        deletions += patch.action == AutomergePatch::Action::Delete;
        inserts += patch.action == AutomergePatch::Action::Insert;
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(inserts, 1);
}

TEST_F(ElementEditsTest, RepeatedIdsGetNewIds)
{
    const QList<ScreenplayElement> lines{line(1, u"Same"_qs)};
    AutomergeDocument doc = shared(lines);
    // The first line with a repeated id keeps it, and the later one is treated as new. The map is
    // keyed by the repeated id, so its entry for 1 belongs to the copy and not to the line that
    // stayed.
    NativeElementEditResult result = edit(doc, lines, {lines[0], line(1, u"Copy"_qs)});
    ASSERT_EQ(result.idChanges.size(), 1);
    EXPECT_EQ(shownLines(doc), (QList<std::pair<qint64, QString>>{{1, u"Same"_qs}, {result.idChanges[1], u"Copy"_qs}}));
}

// The ids a new line may not take are read from the whole element list, hidden lines included, which
// neither the lines before nor the lines after name.
TEST_F(ElementEditsTest, ANewIdPassesOverTheIdOfAHiddenLine)
{
    // The id that the fixed draw gives when nothing is taken. Giving it to a line that is then
    // hidden forces the next new line to collide with it.
    const qint64 first = NativeElementEdits::newSharedId({}, elementEditsFixedDraw);
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(first, u"Gone"_qs), line(3, u"Three"_qs)};
    AutomergeDocument doc = shared(lines);
    const QList<ScreenplayElement> without{lines[0], lines[2]};
    edit(doc, lines, without);
    ASSERT_EQ(listLength(doc), 3);
    NativeElementEditResult added = edit(doc, without, {lines[0], line(20, u"New"_qs), lines[2]});
    // The id moves on by one. Reusing the hidden line's id would leave two entries in the list
    // with the same id.
    EXPECT_EQ(added.idChanges.value(20), first + 1);
    EXPECT_EQ(shownLines(doc),
              (QList<std::pair<qint64, QString>>{{1, u"One"_qs}, {first + 1, u"New"_qs}, {3, u"Three"_qs}}));
}

// Every whole-number id the element list holds, counted from one whole read, as a keeper would count them.
NativeElementIds elementEditsCounted(const AutomergeDocument& doc)
{
    NativeElementIds ids;
    auto list = std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"elements"_qs)).id;
    const auto items = *doc.itemFields(list, {u"id"_qs});
    // Counts all entries, also those without a usable id, because this number is compared with the
    // list's length to tell whether the ids still fit.
    ids.entries = items.size();
    for (const auto& item : items)
        if (item.fields && !item.fields->isEmpty())
            ids.add(SharedAutomergeValues::wholeNumber(item.fields->first()));
    return ids;
}

// Counted ids spare the edit its whole read and give the same document; ids counted for a list of another
// length are not taken.
TEST_F(ElementEditsTest, KeptIdsWriteWhatAWholeReadWrites)
{
    const qint64 first = NativeElementEdits::newSharedId({}, elementEditsFixedDraw);
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(first, u"Gone"_qs), line(3, u"Three"_qs)};
    const QList<ScreenplayElement> without{lines[0], lines[2]};
    // Each case starts from the list with the middle line hidden and adds at least one new line,
    // so the choice of a new id is always exercised.
    struct Case {
        const char* name;
        QList<ScreenplayElement> after;
    };
    const QList<Case> cases{
        {"a Return", {lines[0], line(20, u"New"_qs), lines[2]}},
        {"a paste of three", {lines[0], line(20, u"P1"_qs), line(21, u"P2"_qs), line(22, u"P3"_qs), lines[2]}},
        {"a move", {lines[2], lines[0]}},
        {"a repeated id", {lines[0], lines[2], line(3, u"Copy"_qs)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument whole = shared(lines);
        edit(whole, lines, without);
        // Loaded from the saved bytes after the deletion, so all three documents start from the
        // same state and can be compared as JSON afterwards.
        AutomergeDocument counted = take(AutomergeDocument::load(host, take(whole.save()), actor('a')));
        AutomergeDocument stale = take(AutomergeDocument::load(host, take(whole.save()), actor('a')));
        NativeElementIds ids = elementEditsCounted(counted);
        NativeElementIds shorter = ids;
        // Claims one entry too few and leaves out the hidden line's id. If the edit trusted it,
        // the first new line would take that id and the results would differ from the whole read.
        --shorter.entries;
        shorter.drop(first);
        int asked = 0;

        const NativeElementEditResult read = edit(whole, without, c.after);
        // The source hands out a pointer, so the ids must outlive the edit. It also counts its
        // calls, and one call per edit is expected.
        const NativeElementEditResult kept = edit(counted, without, c.after, [&] {
            ++asked;
            return &ids;
        });
        const NativeElementEditResult passed = edit(stale, without, c.after, [&] { return &shorter; });

        EXPECT_EQ(asked, 1);
        EXPECT_EQ(kept.idChanges, read.idChanges);
        EXPECT_EQ(passed.idChanges, read.idChanges);
        EXPECT_EQ(take(counted.toJson()), take(whole.toJson()));
        EXPECT_EQ(take(stale.toJson()), take(whole.toJson()));
    }
}

TEST(SharedElementIds, NewIdsStayInTheRangeAndWrapRound)
{
    using NativeElementEdits::newSharedId;
    // A draw of zero gives the lowest id, 1000000001, and a draw of all ones gives the highest,
    // 281474976710655, which is 2^48 - 1.
    EXPECT_EQ(newSharedId({}, [] { return quint64(0); }), 1000000001);
    EXPECT_EQ(newSharedId({}, [] { return ~quint64(0); }), 281474976710655);
    // With the top id taken, the search wraps to the bottom of the range and does not run past it.
    EXPECT_EQ(newSharedId({281474976710655}, [] { return ~quint64(0); }), 1000000001);
    EXPECT_EQ(newSharedId({1000000001, 1000000002}, [] { return quint64(0); }), 1000000003);
    // The result holds positions, not values: 1, 2 and 4 pick the values 1, 2 and 4. Positions 1,
    // 2 and 3 with the values 1, 2 and 5 are just as long, so this also fixes which of two equal
    // runs is chosen.
    EXPECT_EQ(NativeElementEdits::longestIncreasing({3, 1, 2, 5, 4}), (QSet<qsizetype>{1, 2, 4}));
    EXPECT_TRUE(NativeElementEdits::longestIncreasing({}).isEmpty());
}

TEST_F(ElementEditsTest, RefusalsBeforeAnyWrite)
{
    AutomergeDocument doc = shared({line(1, u"A"_qs)});
    // Visible elements and a text placement may not be given together, even when both are empty.
    auto both = NativeElementEdits::apply(doc, {}, {}, QList<NativeVisibleElement>{}, NativeTextPlacement{}, false,
                                          elementEditsFixedDraw);
    ASSERT_FALSE(both.has_value());
    EXPECT_TRUE(std::holds_alternative<NativeElementEditsError>(both.error()));
    // Without the element list there is nowhere to write, and the error names the part that is
    // absent.
    ASSERT_TRUE(doc.remove(AutomergeObjectId::root(), u"elements"_qs).has_value());
    auto missing = NativeElementEdits::apply(doc, {}, {line(1, u"A"_qs)}, std::nullopt, std::nullopt, false,
                                             elementEditsFixedDraw);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(std::get<NativeSharedScriptModelError>(missing.error()).part, u"elements"_qs);
}

TEST_F(ElementEditsTest, ADeletionMeetingAConcurrentEditEndsRestored)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument a = shared(lines, 'a');
    // Loaded under another actor from the same state, so the two edits below are concurrent and
    // neither has seen the other.
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    edit(a, lines, {lines[0]});
    QList<ScreenplayElement> typed = lines;
    typed[1].setText(u"Two more"_qs);
    edit(b, lines, typed);
    // Merged both ways, so the loop can check that both documents reach the same outcome: the line
    // is shown with the typed text and marked as restored.
    ASSERT_TRUE(a.merge(b).has_value());
    ASSERT_TRUE(b.merge(a).has_value());
    for (AutomergeDocument* doc : {&a, &b}) {
        const auto shown = take(NativeSharedScriptModel::visibleElements(*doc));
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1].element.text(), u"Two more"_qs);
        EXPECT_TRUE(shown[1].restored);
    }
}

TEST_F(ElementEditsTest, PlacementKeepsTheOtherWritersTyping)
{
    const QList<ScreenplayElement> lines{line(1, u"Hello world"_qs)};
    AutomergeDocument a = shared(lines, 'a');
    // Kept from before the other writer's edit; the anchor is later forked at these heads to
    // recover the text that this writer saw.
    const AutomergeHeads seen = take(a.heads());
    AutomergeDocument b = take(AutomergeDocument::load(host, take(a.save()), actor('b')));
    QList<ScreenplayElement> theirs = lines;
    theirs[0].setText(u"Hello big world"_qs);
    edit(b, lines, theirs);
    ASSERT_TRUE(a.merge(b).has_value());

    // The writer saw "Hello world" and replaced "world" with "there".
    const QList<ScreenplayElement> mine{line(1, u"Hello there"_qs)};
    // The anchor holds "Hello world" while the placed document holds "Hello big world". The
    // replaced word is found by its position in the anchor, so "big " is left alone.
    auto anchor = std::make_shared<AutomergeDocument>(take(SharedAutomerge::fork(a, seen)));
    AutomergeDocument placed = take(a.fork());
    auto result = NativeElementEdits::apply(placed, lines, mine, std::nullopt, NativeTextPlacement{anchor, {}}, false,
                                            elementEditsFixedDraw);
    ASSERT_TRUE(succeeded(result));
    EXPECT_EQ(shownTexts(placed), QStringList{u"Hello big there"_qs});
    ASSERT_TRUE(result->shadows.contains(1));
    // The shadow has one cursor for each UTF-16 unit of the writer's own text, 11 here, and not
    // for the 15 units that the document now shows.
    EXPECT_EQ(result->shadows[1].cursors.size(), QString(u"Hello there"_qs).size());
    // The next keystroke uses the returned shadow, with no anchor at all.
    const QList<ScreenplayElement> next{line(1, u"Hello there!"_qs)};
    // The shadow alone tells where the writer's last character sits in the longer text, so the
    // exclamation mark lands after "there" without a second fork.
    auto again = NativeElementEdits::apply(placed, mine, next, std::nullopt,
                                           NativeTextPlacement{nullptr, result->shadows}, false, elementEditsFixedDraw);
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(shownTexts(placed), QStringList{u"Hello big there!"_qs});
    // A shadow that does not fit and no anchor: a plain splice from the document's text.
    AutomergeDocument plainly = take(a.fork());
    ASSERT_TRUE(succeeded(NativeElementEdits::apply(plainly, lines, mine, std::nullopt,
                                                    NativeTextPlacement{nullptr, {}}, false, elementEditsFixedDraw)));
    // The other writer's "big" is lost here, because the document's text is simply turned into the
    // writer's text.
    EXPECT_EQ(shownTexts(plainly), QStringList{u"Hello there"_qs});
}

TEST_F(ElementEditsTest, AnEditAtOlderHeadsWithOwnLaterChangesIsPlaced)
{
    const QList<ScreenplayElement> lines{line(1, u"abc"_qs)};
    AutomergeDocument doc = shared(lines, 'a');
    const AutomergeHeads older = take(doc.heads());
    const QList<ScreenplayElement> first{line(1, u"abcd"_qs)};
    edit(doc, lines, first);
    // Computed against the older text, written after the own change that followed it.
    edit(doc, lines, {line(1, u"Xabc"_qs)}, false, older);
    EXPECT_EQ(shownTexts(doc), QStringList{u"Xabcd"_qs});
    // Two edits, one claim each: placing an edit at older heads does not claim twice.
    EXPECT_EQ(claims, 2);
}

// The id set an edit builds of every line's id: each id once, whatever its value, however many there are.
TEST(NativeIdSet, HoldsEachIdOnceAcrossGrowthAndTheExtremes)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    // Sized for none, so every id below makes it grow several times on the way.
    NativeIdSet ids;
    const qint64 given[] = {0, 1, -1, lowest, highest, 1000000001, 281474976710655, lowest + 1};
    // The first insert reports that the id was new and the second that it was already there. The
    // lowest and highest values, zero and negatives must act like any other id.
    for (qint64 id : given) {
        EXPECT_FALSE(ids.contains(id)) << id;
        EXPECT_TRUE(ids.insert(id)) << id;
        EXPECT_FALSE(ids.insert(id)) << id;
    }
    // Ids that differ only in high bits, as a multiplied hash must still tell apart.
    for (qint64 k = 1; k <= 3000; ++k)
        EXPECT_TRUE(ids.insert(k << 32)) << k;
    // Makes 8 + 3000 = 3008. None of the shifted ids equals a given one, so a smaller size would
    // mean that distinct ids had been merged.
    EXPECT_EQ(ids.size(), qsizetype(std::size(given)) + 3000);
    for (qint64 id : given)
        EXPECT_TRUE(ids.contains(id)) << id;
    for (qint64 k = 1; k <= 3000; ++k) {
        EXPECT_TRUE(ids.contains(k << 32)) << k;
        // The neighbour differs just in its lowest bit and was never inserted, so a lookup must
        // compare the whole id and not settle for a matching slot.
        EXPECT_FALSE(ids.contains((k << 32) + 1)) << k;
    }
    // An empty set must not report the lowest value or zero as present, whether or not it was
    // given a size.
    EXPECT_FALSE(NativeIdSet(10).contains(lowest));
    EXPECT_FALSE(NativeIdSet().contains(0));
}

} // namespace
