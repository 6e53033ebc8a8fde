/*
 * Checks how a draft edited apart from a shared script is brought into it: the fingerprint that
 * names its marker, the three-way merge, the plan and the import. Most tests share a document, let
 * actor b change a fork that is merged back, and then plan or import a draft with or without the
 * base it was made from. Plans are made against the root heads, the state right after sharing, so
 * that later shared edits merge with the result. The import takes a lines step and, for collided
 * lines, a versions step; the marker ties the two together and lets a repeated import resume or do
 * nothing. The last tests ask whether anything of the draft is still missing.
 */
#include "SharedModelTestSupport.h"
#include "StrandedTestEngine.h"

#include "shared/model/NativeCollisions.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeStrandedDrafts.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

using namespace NativeStrandedDrafts;

namespace {

// Throws because the ASSERT_ macros need a function that returns void. The failure text becomes
// the exception's message, which GoogleTest reports for the running test.
template<typename T> T taken(NativeStrandedResult<T>&& result)
{
    if (!result)
        throw std::runtime_error(strandedFailureText(result.error()).toStdString());
    return std::move(*result);
}

// The error is a variant, and a refusal by the engine is held as NativeSharedEngineError. Asking
// for this alternative tells a failure in planning from one of the engine.
template<typename T> bool failedWithNoSingleRoot(const NativeStrandedResult<T>& result)
{
    return !result && std::holds_alternative<NativeStrandedDraftsError>(result.error());
}

// Starts at 4096 and adds 7919 on each call, so the first draw is 12015 and the next 19934. The
// counter runs on through the whole process, so a draw depends on the tests that ran before and no
// test may expect a certain one.
quint64 strandedDraftsFixedDraw()
{
    static quint64 next = 0x1000;
    return next += 7919;
}

ScreenplayElement scene(qint64 id, const QString& text, const QString& number)
{
    ScreenplayElement made = line(id, text, u"scene"_qs);
    made.setSceneNumber(number);
    return made;
}

class StrandedDraftsTest : public SharedModelFixture {
protected:
    // What another member writes: a change by actor b on a copy of `live`, merged back.
    void othersEdit(AutomergeDocument& live, const QList<ScreenplayElement>& before,
                    const QList<ScreenplayElement>& after)
    {
        // The fork shares the history up to now and gets its own actor, so what follows is a
        // separate member's change and not a later one by the document's own actor. `before` has
        // to be the lines shown at this moment, because the edit is the difference between the two
        // lists.
        auto other = take(live.fork(actor('b')));
        ASSERT_TRUE(succeeded(NativeElementEdits::apply(other, before, after, std::nullopt, std::nullopt, false,
                                                        strandedDraftsFixedDraw)));
        // take() unwraps the result of the commit, and the optional inside must be filled too. An
        // edit that changes nothing therefore fails here instead of leaving the test without a
        // concurrent change.
        ASSERT_TRUE(take(other.commit()).has_value());
        ASSERT_TRUE(live.merge(other).has_value());
    }

    // Does for the document fields what othersEdit does for lines. The fork is read twice: one
    // reading is kept as the state before, the other is handed to `change`, and the difference
    // between them is what gets written.
    void othersFields(AutomergeDocument& live, const std::function<void(QuirewellDocumentModel&)>& change)
    {
        auto other = take(live.fork(actor('b')));
        NativeDocumentFields before(take(NativeSharedScriptModel::quirewellModel(other, u"script-1"_qs, false)));
        QuirewellDocumentModel model = take(NativeSharedScriptModel::quirewellModel(other, u"script-1"_qs, false));
        change(model);
        ASSERT_TRUE(succeeded(NativeDocumentFieldEdits::apply(other, before, NativeDocumentFields(model))));
        ASSERT_TRUE(take(other.commit()).has_value());
        ASSERT_TRUE(live.merge(other).has_value());
    }

    // A recorded import carries no plan, so a marker that is found by surprise ends the test with
    // an exception instead of a read through nothing. The plan is returned by value because it
    // belongs to the local result.
    NativeStrandedPlan freshPlan(AutomergeDocument& doc, const QuirewellDocumentModel& draft,
                                 const std::optional<QuirewellDocumentModel>& base)
    {
        NativeStrandedPlanned planned = taken(plan(doc, draft, base));
        if (!planned.plan())
            throw std::runtime_error("the draft reads as imported before");
        return *planned.plan();
    }

    // Keeps order and repeated ids, so one comparison checks which lines a plan holds and where
    // they stand.
    static QList<qint64> ids(const QList<ScreenplayElement>& lines)
    {
        QList<qint64> found;
        for (const ScreenplayElement& each : lines)
            found.append(each.id());
        return found;
    }

    static QStringList texts(const QList<ScreenplayElement>& lines)
    {
        QStringList found;
        for (const ScreenplayElement& each : lines)
            found.append(each.text());
        return found;
    }

    // An absent marker gives nullopt, which differs from each stored form. Maps and lists are
    // turned into plain JSON, so a pending list can be compared as a whole.
    static std::optional<JSONValue> markerValue(const AutomergeDocument& doc, const QString& marker)
    {
        auto value = take(doc.get(AutomergeObjectId::root(), marker));
        if (!value)
            return std::nullopt;
        return take(NativeSharedScriptModel::plain(doc, *value));
    }

    // Blocks until the coroutine has ended, so the references to the draft, the base and the
    // engine stay valid for as long as the task uses them.
    static NativeStrandedResult<NativeStrandedImport> import(const QuirewellDocumentModel& draft,
                                                             const std::optional<QuirewellDocumentModel>& base,
                                                             StrandedTestEngine& engine)
    {
        return waitForTask(importDraft(draft, base, engine));
    }

    // Tests share these lines and script them again for the draft, so an unedited draft equals the
    // shared script. Copy the list before changing a line.
    const QList<ScreenplayElement> threeLines{line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)};
};

// Gives the optional type of the merge table, so that objects and missing values fit the same
// columns.
std::optional<JSONValue> obj(std::initializer_list<std::pair<const QString, JSONValue>> members)
{
    return JSONValue(JSONObject(members));
}

} // namespace

// --- Fingerprint and root heads ---

TEST_F(StrandedDraftsTest, FingerprintCountsUnitsAndIgnoresIdentityAndTimes)
{
    EXPECT_EQ(fingerprintOfText(u"abc"), u"3:1dtlchkfkb1"_qs);
    // The number before the colon counts UTF-16 units, not characters: the letter is one unit and
    // the four-byte UTF-8 sequence becomes a surrogate pair, which makes 3.
    EXPECT_TRUE(fingerprintOfText(QString::fromUtf8("a\xF0\x9F\x98\x80")).startsWith(u"3:"));

    const QuirewellDocumentModel draft = script(threeLines);
    QuirewellDocumentModel other = draft;
    other.id = u"another-id"_qs;
    other.updatedAt = u"2031-01-01T00:00:00Z"_qs;
    other.stats = QuirewellStats();
    other.lineage = QList<QuirewellLineageEntry>();
    // The marker's key is built from this value. If the id or the time of the last update took
    // part in it, the same draft saved again would look like one that was never imported.
    EXPECT_EQ(fingerprint(other), fingerprint(draft));
    other.elements[0].setText(u"One!"_qs);
    // A single added character is enough for another fingerprint, so a draft edited after its
    // import gets a marker of its own.
    EXPECT_NE(fingerprint(other), fingerprint(draft));
}

TEST_F(StrandedDraftsTest, RootHeadsFindTheChangeThatSharedTheScript)
{
    AutomergeDocument doc = shared(threeLines);
    // Taken before anyone else writes, so these heads name the change that put the script on top
    // of the genesis. The edit below moves the current heads on, and rootHeads() still has to give
    // these.
    const AutomergeHeads created = take(doc.heads());
    othersEdit(doc, threeLines, {line(1, u"One more"_qs), threeLines[1], threeLines[2]});
    EXPECT_EQ(taken(rootHeads(doc)), created);

    // Without the genesis change the one root is the answer.
    AutomergeDocument foreign = take(NativeSharedScriptModel::create(script(threeLines), u"u"_qs, u"u@example.com"_qs,
                                                                     actor('c'), fixedTime(), false));
    const AutomergeHeads foreignRoot = take(foreign.heads());
    // Deleting all the lines is just another change on top, so the root stays what it was.
    othersEdit(foreign, threeLines, {});
    EXPECT_EQ(taken(rootHeads(foreign)), foreignRoot);

    // The genesis alone, two changes on it, or nothing at all: no single root.
    AutomergeDocument bare = take(SharedAutomerge::createScript(host, actor('d')));
    EXPECT_TRUE(failedWithNoSingleRoot(rootHeads(bare)));
    AutomergeDocument twice = take(SharedAutomerge::createScript(host, actor('d')));
    // Forked before either side commits, so both changes have the genesis as their parent. After
    // the merge neither of them can be called the one that shared the script.
    AutomergeDocument sibling = take(twice.fork(actor('e')));
    ASSERT_TRUE(twice.put(AutomergeObjectId::root(), u"a"_qs, AutomergeScalar(qint64(1))).has_value());
    ASSERT_TRUE(twice.commit().has_value());
    ASSERT_TRUE(sibling.put(AutomergeObjectId::root(), u"b"_qs, AutomergeScalar(qint64(2))).has_value());
    ASSERT_TRUE(sibling.commit().has_value());
    ASSERT_TRUE(twice.merge(sibling).has_value());
    EXPECT_TRUE(failedWithNoSingleRoot(rootHeads(twice)));
    AutomergeDocument empty = take(AutomergeDocument::create(host));
    EXPECT_TRUE(failedWithNoSingleRoot(rootHeads(empty)));
}

// --- The three-way merge of one value and of the document fields ---

TEST_F(StrandedDraftsTest, StillToWriteKeepsTheSharedValueWhereBothChanged)
{
    // `base` is what the draft started from and `current` what the shared script holds now.
    // `expected` is the value to write relative to the base, not the value the script ends up
    // with, so getting the base back means that nothing is written.
    struct Case {
        const char* name;
        std::optional<JSONValue> base, draft, current, expected;
    };
    const std::optional<JSONValue> none;
    // In the first case the draft left a at 1, so 1 is returned and the shared 5 stands; b went
    // from 2 to 3 in the draft alone, so 3 is taken. With 1, 2 and 3 both sides moved, and the
    // base 1 comes back. The two spellings of Café look alike but differ in code units, so the
    // draft's spelling counts as a change. Where the current value is 7, it has no key a, which
    // counts as changed there too, and a stays 1.
    const QList<Case> cases{
        {"objects merge key by key", obj({{u"a"_qs, 1}, {u"b"_qs, 2}}), obj({{u"a"_qs, 1}, {u"b"_qs, 3}}),
         obj({{u"a"_qs, 5}, {u"b"_qs, 2}}), obj({{u"a"_qs, 1}, {u"b"_qs, 3}})},
        {"both changed", JSONValue(1), JSONValue(2), JSONValue(3), JSONValue(1)},
        {"new in the draft", none, JSONValue(2), none, JSONValue(2)},
        {"only the draft changed", JSONValue(1), JSONValue(2), JSONValue(1), JSONValue(2)},
        {"draft unchanged, absent stays absent", none, none, JSONValue(4), none},
        {"draft removed it, nobody else touched it", JSONValue(1), none, JSONValue(1), none},
        {"strings by code units", JSONValue(u"Cafe\u0301"_qs), JSONValue(u"Caf\u00e9"_qs), JSONValue(u"Cafe\u0301"_qs),
         JSONValue(u"Caf\u00e9"_qs)},
        {"a removed key of an object", obj({{u"a"_qs, 1}, {u"b"_qs, 2}}), obj({{u"a"_qs, 1}}),
         obj({{u"a"_qs, 1}, {u"b"_qs, 2}}), obj({{u"a"_qs, 1}})},
        {"a current that is no object", obj({{u"a"_qs, 1}}), obj({{u"a"_qs, 2}}), JSONValue(7), obj({{u"a"_qs, 1}})},
    };
    // Naming the case and using EXPECT_ lets the rest of the table run after one mismatch.
    for (const Case& c : cases)
        EXPECT_TRUE(NativeElementEdits::sameValue(stillToWrite(c.base, c.draft, c.current), c.expected)) << c.name;
}

TEST_F(StrandedDraftsTest, FieldEditTakesOnlyTitleTitlePageAndSettings)
{
    QuirewellDocumentModel base = script(threeLines);
    base.documentSettings = JSONObject{{u"font"_qs, u"Courier"_qs}};
    // Starts out equal to the base, so at first the draft is the only side that has changed
    // anything.
    NativeDocumentFields current(base);

    QuirewellDocumentModel draft = base;
    draft.notes.append(ScreenplayScriptNote());
    EXPECT_FALSE(fieldEdit(base, draft, current).has_value()) << "notes take no part";
    draft.documentSettings.reset();
    EXPECT_FALSE(fieldEdit(base, draft, current).has_value()) << "absent settings never change settings";

    draft.meta.title = u"Day Shift"_qs;
    draft.documentSettings = JSONObject{{u"font"_qs, u"Courier"_qs}, {u"pageSize"_qs, u"A4"_qs}};
    auto edit = fieldEdit(base, draft, current);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->before.title, u"Night Shift"_qs);
    EXPECT_EQ(edit->after.title, u"Day Shift"_qs);
    EXPECT_EQ(edit->after.settings, JSONValue(JSONObject{{u"font"_qs, u"Courier"_qs}, {u"pageSize"_qs, u"A4"_qs}}));
    // The draft still has its extra note here. The edit carries the current notes instead, so
    // comparing before and after finds nothing to write for them.
    EXPECT_EQ(edit->after.notes, current.notes);

    // The shared script renamed it too: its title stays, and only the settings are still to write.
    current.title = u"Graveyard Shift"_qs;
    edit = fieldEdit(base, draft, current);
    ASSERT_TRUE(edit.has_value());
    // Base, draft and current now hold three different titles. The base title comes back, which
    // stands for no change, and the added page size is what keeps the edit from being empty.
    EXPECT_EQ(edit->after.title, u"Night Shift"_qs);
}

// --- Plans ---

TEST_F(StrandedDraftsTest, AMarkerMeansImportedBeforeWithItsPendingIds)
{
    AutomergeDocument doc = shared(threeLines);
    const QuirewellDocumentModel draft = script(threeLines);
    // Spelled out here and not taken from a plan, so a changed prefix makes this test fail.
    // Markers already stored in scripts would otherwise no longer be found, and their drafts would
    // be imported again.
    const QString marker = u"strandedImport:"_qs + fingerprint(draft);
    const AutomergeObjectId root = AutomergeObjectId::root();

    struct Case {
        const char* name;
        JSONValue stored;
        // nullopt means that no versions are waiting. An empty list is a different state: the
        // versions step has not finished, even though it has nothing to record.
        std::optional<QList<qint64>> pending;
    };
    // In the mixed list 3 and 7 are kept, 3.5 is no whole number, "4" is a string, and 3.0 counts
    // as 3. Order and repeats survive, which gives 3, 7, 3. A marker whose pending list is missing
    // or is no list reads the same as true.
    const QList<Case> cases{
        {"true", JSONValue(true), std::nullopt},
        {"empty pending", JSONObject{{u"pending"_qs, JSONArray()}}, QList<qint64>()},
        {"mixed pending", JSONObject{{u"pending"_qs, JSONArray{3, 3.5, u"4"_qs, 7, 3.0}}}, QList<qint64>{3, 7, 3}},
        {"pending not a list", JSONObject{{u"pending"_qs, 3}}, std::nullopt},
        {"a map without pending", JSONObject(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same key, so the plan sees just the value of its own case.
        ASSERT_TRUE(succeeded(NativeSharedScriptModel::putWhole(doc, root, marker, c.stored, {})));
        EXPECT_EQ(taken(plan(doc, draft, std::nullopt)), NativeStrandedPlanned::recorded(c.pending)) << c.name;
    }
}

TEST_F(StrandedDraftsTest, AnUnchangedDraftPlansNothingButItsMarker)
{
    AutomergeDocument doc = shared(threeLines);
    const QuirewellDocumentModel draft = script(threeLines);
    // The plan has to come out the same with the draft as its own base and with no base at all.
    for (const auto& base : {std::optional<QuirewellDocumentModel>(draft), std::optional<QuirewellDocumentModel>()}) {
        const NativeStrandedPlan planned = freshPlan(doc, draft, base);
        // Nobody has written since the sharing, so the root heads are also the current ones.
        EXPECT_EQ(planned.root, take(doc.heads()));
        EXPECT_EQ(planned.before, threeLines);
        EXPECT_EQ(planned.after, threeLines);
        EXPECT_FALSE(planned.changesLines);
        EXPECT_TRUE(planned.conflicts.isEmpty());
        EXPECT_EQ(planned.added, 0);
        EXPECT_FALSE(planned.fields.has_value());
        // The marker is planned even though no line or field changes, so that the draft can be
        // recorded as dealt with.
        EXPECT_EQ(planned.marker, u"strandedImport:"_qs + fingerprint(draft));
    }
}

TEST_F(StrandedDraftsTest, NewLinesAreAddedUnlessTheSharedScriptShowsThemUntouched)
{
    // The shared script holds 1, 10 ("Same"), 2, 3 from its root; the draft, made from 1, 2, 3 under its
    // own ids, adds "Same" after 1 (already shown there), "New" after it, and "Same" twice after 2 (the
    // shown "Same" follows 1, not 2, so both are new).
    const QList<ScreenplayElement> root{threeLines[0], line(10, u"Same"_qs), threeLines[1], threeLines[2]};
    AutomergeDocument doc = shared(root);
    const QuirewellDocumentModel base = script(threeLines);
    const QuirewellDocumentModel draft =
        script({threeLines[0], line(20, u"Same"_qs), line(21, u"New"_qs), threeLines[1], line(22, u"Same"_qs),
                line(23, u"Same"_qs), threeLines[2]});
    const NativeStrandedPlan planned = freshPlan(doc, draft, base);
    EXPECT_EQ(ids(planned.after), (QList<qint64>{1, 21, 2, 22, 23, 3}));
    EXPECT_EQ(planned.added, 3);
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(planned.changesLines);

    // Two identical new lines after 1: the first is the shown one, the second is added.
    const QuirewellDocumentModel twice =
        script({threeLines[0], line(30, u"Same"_qs), line(31, u"Same"_qs), threeLines[1], threeLines[2]});
    const NativeStrandedPlan second = freshPlan(doc, twice, base);
    EXPECT_EQ(ids(second.after), (QList<qint64>{1, 31, 2, 3}));
    EXPECT_EQ(second.added, 1);
}

TEST_F(StrandedDraftsTest, DeletionsGoOnlyWhereTheSharedScriptStillShowsTheBaseText)
{
    AutomergeDocument doc = shared(threeLines);
    QuirewellDocumentModel base = script(threeLines);
    const QuirewellDocumentModel draft = script({threeLines[0], threeLines[2]});

    NativeStrandedPlan planned = freshPlan(doc, draft, base);
    // A deletion is an id that stands in `before` and is missing from `after`.
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(planned.after), (QList<qint64>{1, 3}));

    // A base that read the line otherwise than the shared root: the deletion is not taken.
    base.elements[1].setText(u"Two, as this computer had it"_qs);
    planned = freshPlan(doc, draft, base);
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 3}));
    EXPECT_FALSE(planned.changesLines);
    // Without a base nothing is deleted.
    planned = freshPlan(doc, draft, std::nullopt);
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 3}));
    EXPECT_FALSE(planned.changesLines);

    // An empty draft with a base deletes every line still shown; without a base it changes nothing.
    const QuirewellDocumentModel empty = script({});
    EXPECT_EQ(ids(freshPlan(doc, empty, script(threeLines)).before), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(freshPlan(doc, empty, script(threeLines)).after.isEmpty());
    EXPECT_FALSE(freshPlan(doc, empty, std::nullopt).changesLines);
}

TEST_F(StrandedDraftsTest, ALineTheSharedScriptDeletedComesBackOnlyWhenTheDraftChangedIt)
{
    AutomergeDocument doc = shared(threeLines);
    othersEdit(doc, threeLines, {threeLines[0], threeLines[2]});
    const QuirewellDocumentModel base = script(threeLines);

    NativeStrandedPlan planned = freshPlan(doc, script(threeLines), base);
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 3}));
    EXPECT_EQ(ids(planned.after), (QList<qint64>{1, 3}));

    const QuirewellDocumentModel changed = script({threeLines[0], line(2, u"Two, rewritten"_qs), threeLines[2]});
    planned = freshPlan(doc, changed, base);
    EXPECT_EQ(ids(planned.before), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(texts(planned.after), (QStringList{u"One"_qs, u"Two, rewritten"_qs, u"Three"_qs}));
    EXPECT_EQ(planned.added, 0) << "the root had the line";

    // A line the shared root never had (its base came from this computer alone), changed in the draft.
    QuirewellDocumentModel localBase = script({threeLines[0], line(5, u"Local"_qs), threeLines[2]});
    const QuirewellDocumentModel localDraft = script({threeLines[0], line(5, u"Local, edited"_qs), threeLines[2]});
    planned = freshPlan(doc, localDraft, localBase);
    EXPECT_EQ(texts(planned.after), (QStringList{u"One"_qs, u"Local, edited"_qs, u"Three"_qs}));
    EXPECT_EQ(planned.added, 1);
}

TEST_F(StrandedDraftsTest, RewritesOnBothSidesBecomeConflictsAndOtherFieldsStillMerge)
{
    const QList<ScreenplayElement> root{scene(1, u"INT. HOUSE"_qs, u"1"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)};
    AutomergeDocument doc = shared(root);
    QList<ScreenplayElement> theirs = root;
    theirs[0].setText(u"INT. HOUSE - NIGHT"_qs);
    theirs[1].setText(u"Two, theirs"_qs);
    theirs[2].setTypeName(u"dialogue"_qs);
    othersEdit(doc, root, theirs);

    const QuirewellDocumentModel base = script(root);
    QList<ScreenplayElement> mine = root;
    mine[0].setText(u"INT. HOUSE - DAY"_qs);
    mine[0].setSceneNumber(u"1A"_qs);
    mine[1].setText(u"Two, theirs"_qs);
    mine[2].setTypeName(u"dialogue"_qs);
    const NativeStrandedPlan planned = freshPlan(doc, script(mine), base);
    EXPECT_EQ(planned.conflicts, QList<qint64>{1});
    ASSERT_EQ(planned.after.size(), 3);
    EXPECT_EQ(planned.after[0].text(), u"INT. HOUSE"_qs) << "the base text, so the shared rewrite stands";
    EXPECT_EQ(planned.after[0].sceneNumber(), u"1A"_qs) << "a field only the draft changed is written";
    EXPECT_EQ(planned.after[1], root[1]) << "the same rewrite on both sides writes nothing";
    EXPECT_EQ(planned.after[2], root[2]) << "the same field change on both sides writes nothing";

    // Without a base a rewrite of a line still shown is always a conflict, and the shared order stands.
    QList<ScreenplayElement> unbased = {line(40, u"Opening"_qs), mine[2], line(41, u"After three"_qs), mine[0],
                                        root[1]};
    unbased[1].setText(u"Three, mine"_qs);
    const NativeStrandedPlan noBase = freshPlan(doc, script(unbased), std::nullopt);
    EXPECT_EQ(noBase.conflicts, (QList<qint64>{3, 1}));
    EXPECT_EQ(ids(noBase.after), (QList<qint64>{40, 1, 2, 3, 41}));
    EXPECT_EQ(noBase.added, 2);
    EXPECT_FALSE(noBase.fields.has_value());

    // A repeated id: the draft names the first line; the second stays where it is, once.
    AutomergeDocument repeated = shared({line(1, u"A"_qs), line(1, u"B"_qs)});
    const NativeStrandedPlan kept = freshPlan(repeated, script({line(1, u"A"_qs), line(5, u"New"_qs)}), std::nullopt);
    EXPECT_EQ(texts(kept.before), (QStringList{u"A"_qs, u"B"_qs}));
    // The new line follows id 1 in the draft, so it lands directly after the first line with that
    // id. "B" is in both lists and is therefore neither deleted nor doubled.
    EXPECT_EQ(texts(kept.after), (QStringList{u"A"_qs, u"New"_qs, u"B"_qs}));
}

TEST_F(StrandedDraftsTest, ARewriteTheSharedScriptLeftAloneIsTaken)
{
    AutomergeDocument doc = shared(threeLines);
    QList<ScreenplayElement> mine = threeLines;
    mine[1].setText(u"Two, mine"_qs);
    const NativeStrandedPlan planned = freshPlan(doc, script(mine), script(threeLines));
    EXPECT_TRUE(planned.conflicts.isEmpty());
    // A rewrite that is taken puts the draft's text into `after`. For a conflict the base text
    // would stand there and the id would be listed in `conflicts`.
    EXPECT_EQ(planned.after, mine);
    EXPECT_TRUE(planned.changesLines);
}

// --- Importing ---

TEST_F(StrandedDraftsTest, AnImportLandsOnceWithBothVersionsOfACollidedLine)
{
    AutomergeDocument doc = shared(threeLines);
    QList<ScreenplayElement> theirs = threeLines;
    theirs[0].setText(u"One, theirs"_qs);
    othersEdit(doc, threeLines, theirs);

    QuirewellDocumentModel draft = script(threeLines);
    draft.elements[0].setText(u"One, mine"_qs);
    draft.elements.append(line(4, u"Four"_qs));
    draft.meta.title = u"Day Shift"_qs;
    StrandedTestEngine engine(doc);
    const NativeStrandedImport done = taken(import(draft, script(threeLines), engine));
    EXPECT_EQ(done, (NativeStrandedImport{true, 1, 1}));
    EXPECT_EQ(engine.withOwnLaterChanges, 0) << "only another member wrote since the root";
    EXPECT_EQ(engine.linesSteps, 1);
    EXPECT_EQ(engine.versionsSteps, 1);

    const auto shown = take(NativeSharedScriptModel::visibleElements(doc));
    ASSERT_EQ(shown.size(), 4);
    // The shared text stays the one shown; the draft's text is kept beside it as a version.
    EXPECT_EQ(shown[0].element.text(), u"One, theirs"_qs);
    QList<NativeVersion> versions{{NativeCollisions::versionKey(u"One, theirs"), u"One, theirs"_qs},
                                  {NativeCollisions::versionKey(u"One, mine"), u"One, mine"_qs}};
    // The script gives versions in the order of their keys, not in the order they were written, so
    // the expected list is sorted the same way.
    std::sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    EXPECT_EQ(shown[0].versions, versions);
    EXPECT_EQ(shown[3].element.text(), u"Four"_qs);
    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"script-1"_qs, false)).meta.title, u"Day Shift"_qs);
    EXPECT_EQ(markerValue(doc, u"strandedImport:"_qs + fingerprint(draft)), JSONValue(true));
    EXPECT_FALSE(taken(unimportedChanges(doc, draft, script(threeLines))));

    // Again: nothing is written.
    const AutomergeHeads after = take(doc.heads());
    // The marker now holds true, so the second import ends before any step. The heads and the step
    // count of 2, one for lines and one for versions, prove it.
    EXPECT_EQ(taken(import(draft, script(threeLines), engine)), NativeStrandedImport{});
    EXPECT_EQ(take(doc.heads()), after);
    EXPECT_EQ(engine.steps, 2);
}

TEST_F(StrandedDraftsTest, OwnLaterChangesStayAndTheDraftIsPlacedBesideThem)
{
    // This computer's own actor typed into line 3 after sharing, so the lines step at the root heads runs
    // on a copy that carries that change and places its text edits through the change's anchor.
    AutomergeDocument doc = shared(threeLines);
    QList<ScreenplayElement> typed = threeLines;
    typed[2].setText(u"Three, typed here"_qs);
    // Applied to the document itself and not to a fork, so the change belongs to the document's
    // own actor. An edit through othersEdit would not reach the case tested here.
    ASSERT_TRUE(succeeded(
        NativeElementEdits::apply(doc, threeLines, typed, std::nullopt, std::nullopt, false, strandedDraftsFixedDraw)));
    ASSERT_TRUE(take(doc.commit()).has_value());

    QuirewellDocumentModel draft = script(threeLines);
    draft.elements[0].setText(u"One, mine"_qs);
    StrandedTestEngine engine(doc);
    EXPECT_EQ(taken(import(draft, script(threeLines), engine)), (NativeStrandedImport{true, 0, 0}));
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One, mine"_qs, u"Two"_qs, u"Three, typed here"_qs}));
    EXPECT_EQ(engine.withOwnLaterChanges, 1);
    EXPECT_EQ(engine.versionsSteps, 0);
}

TEST_F(StrandedDraftsTest, AFailureBetweenTheStepsResumesAtTheVersions)
{
    AutomergeDocument doc = shared(threeLines);
    QList<ScreenplayElement> theirs = threeLines;
    theirs[1].setText(u"Two, theirs"_qs);
    othersEdit(doc, threeLines, theirs);
    QuirewellDocumentModel draft = script(threeLines);
    draft.elements[1].setText(u"Two, mine"_qs);
    draft.elements.append(line(4, u"Four"_qs));
    const QString marker = u"strandedImport:"_qs + fingerprint(draft);
    ASSERT_FALSE(markerValue(doc, marker).has_value());

    StrandedTestEngine engine(doc);
    // Steps count from 0, so the lines step goes through and the versions step after it is
    // refused.
    engine.refuseStep = 1;
    auto first = import(draft, script(threeLines), engine);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(std::get<NativeSharedEngineError>(first.error()).kind, NativeSharedEngineError::Kind::editNotApplied);
    // The lines step left the ids of the collided lines in the marker. It holds no texts, so the
    // next run has to be given the same draft to find the versions.
    EXPECT_EQ(markerValue(doc, marker), JSONValue(JSONObject{{u"pending"_qs, JSONArray{2}}}));
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Two, theirs"_qs, u"Three"_qs, u"Four"_qs}));

    engine.refuseStep.reset();
    // The pending list sends this run straight to the versions. It records one collision and adds
    // nothing, since "Four" came in with the first run; a second lines step could have added it
    // again.
    EXPECT_EQ(taken(import(draft, script(threeLines), engine)), (NativeStrandedImport{true, 1, 0}));
    EXPECT_EQ(markerValue(doc, marker), JSONValue(true));
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Two, theirs"_qs, u"Three"_qs, u"Four"_qs}))
        << "the new line landed once";
    EXPECT_EQ(take(NativeSharedScriptModel::visibleElements(doc))[1].versions.size(), 2);

    EXPECT_EQ(taken(import(draft, script(threeLines), engine)), NativeStrandedImport{});
    EXPECT_EQ(engine.linesSteps, 1);
    EXPECT_EQ(engine.versionsSteps, 1);
    // The lines step, the refused versions step and the one that succeeded make 3. A refused step
    // counts in `steps` but not in `versionsSteps`, and the last import takes none.
    EXPECT_EQ(engine.steps, 3);
}

TEST_F(StrandedDraftsTest, ACollisionSettledBeforeItsVersionsAreReadRecordsNone)
{
    AutomergeDocument doc = shared(threeLines);
    QuirewellDocumentModel draft = script(threeLines);
    draft.elements[1].setText(u"Two, mine"_qs);
    StrandedTestEngine engine(doc);
    // Without a base the rewrite is a conflict; another member writes the same text before it is read.
    engine.between = [&] {
        // One step taken means that the conflict is already planned and its versions are not yet
        // read. The check also keeps the edit from being made a second time should the callback
        // run again.
        if (engine.steps == 1)
            othersEdit(doc, threeLines, draft.elements);
    };
    // Both sides now have the same text, so there are no two versions to keep and the draft itself
    // has changed nothing. The versions step still runs, because it is what turns the pending
    // marker into true.
    EXPECT_EQ(taken(import(draft, std::nullopt, engine)), (NativeStrandedImport{false, 0, 0}));
    EXPECT_EQ(engine.versionsSteps, 1);
    EXPECT_EQ(markerValue(doc, u"strandedImport:"_qs + fingerprint(draft)), JSONValue(true));
    EXPECT_TRUE(take(NativeSharedScriptModel::visibleElements(doc))[1].versions.isEmpty());
}

TEST_F(StrandedDraftsTest, AnUnchangedDraftOnlyMarksAndAnEmptyPendingListCompletes)
{
    AutomergeDocument doc = shared(threeLines);
    const QuirewellDocumentModel draft = script(threeLines);
    StrandedTestEngine engine(doc);
    EXPECT_EQ(taken(import(draft, draft, engine)), NativeStrandedImport{});
    // Even an unchanged draft needs the lines step, since that step writes the marker. With no
    // conflicts it writes true at once, and no versions step follows.
    EXPECT_EQ(engine.linesSteps, 1);
    EXPECT_EQ(engine.versionsSteps, 0);
    const QString marker = u"strandedImport:"_qs + fingerprint(draft);
    EXPECT_EQ(markerValue(doc, marker), JSONValue(true));

    // Puts the marker back to the state between the two steps, with no ids left to handle.
    ASSERT_TRUE(succeeded(NativeSharedScriptModel::putWhole(doc, AutomergeObjectId::root(), marker,
                                                            JSONObject{{u"pending"_qs, JSONArray()}}, {})));
    EXPECT_EQ(taken(import(draft, draft, engine)), NativeStrandedImport{});
    // An empty list still leads to the versions step, which completes the marker. Treating it like
    // true would leave the script with a pending marker for good.
    EXPECT_EQ(engine.versionsSteps, 1);
    EXPECT_EQ(markerValue(doc, marker), JSONValue(true));
}

TEST_F(StrandedDraftsTest, NothingIsWrittenWhenPlanningCannotRun)
{
    // Holds the genesis change alone, so there are no root heads to plan from.
    AutomergeDocument bare = take(SharedAutomerge::createScript(host, actor('a')));
    StrandedTestEngine engine(bare);
    const AutomergeHeads heads = take(bare.heads());
    EXPECT_TRUE(failedWithNoSingleRoot(import(script(threeLines), std::nullopt, engine)));
    EXPECT_EQ(take(bare.heads()), heads);

    AutomergeDocument doc = shared(threeLines);
    StrandedTestEngine closed(doc);
    closed.readable = false;
    auto refused = import(script(threeLines), std::nullopt, closed);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(std::get<NativeSharedEngineError>(refused.error()).kind, NativeSharedEngineError::Kind::notOpen);
    // A script that cannot be read fails the import before any step is tried.
    EXPECT_EQ(closed.steps, 0);

    // A lines step the engine refuses leaves the marker absent.
    StrandedTestEngine refusing(doc);
    // Refuses the very first step, the one for the lines.
    refusing.refuseStep = 0;
    QuirewellDocumentModel draft = script(threeLines);
    draft.elements[0].setText(u"One, mine"_qs);
    EXPECT_FALSE(import(draft, script(threeLines), refusing).has_value());
    // Lines and marker belong to the same step, so neither may appear without the other. A marker
    // left behind here would make the next import skip lines that never arrived.
    EXPECT_FALSE(markerValue(doc, u"strandedImport:"_qs + fingerprint(draft)).has_value());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Two"_qs, u"Three"_qs}));
}

TEST_F(StrandedDraftsTest, PendingVersionsFollowTheIdsAndSkipWhatIsSettled)
{
    AutomergeDocument doc =
        shared({line(1, u"One"_qs), line(2, u"Two"_qs), line(2, u"Two again"_qs), line(3, u"Three"_qs)});
    QuirewellDocumentModel draft = script({line(3, u"Three, mine"_qs), line(2, u"Two, mine"_qs), line(2, u"Ignored"_qs),
                                           line(1, u"One"_qs), line(9, u"Nine"_qs)});
    const auto collisions = taken(pendingVersions(doc, draft, {3, 1, 9, 4, 2}));
    ASSERT_EQ(collisions.size(), 2);
    EXPECT_EQ(collisions[0].elementId, 3);
    // The shared text comes first and the draft's second. This list is not sorted by key, unlike
    // the versions read back from a script.
    EXPECT_EQ(collisions[0].versions,
              (QList<NativeVersion>{{NativeCollisions::versionKey(u"Three"), u"Three"_qs},
                                    {NativeCollisions::versionKey(u"Three, mine"), u"Three, mine"_qs}}));
    EXPECT_EQ(collisions[1].elementId, 2);
    // Id 2 occurs twice on both sides, and the first line of each is the one compared.
    EXPECT_EQ(collisions[1].versions[0].text, u"Two"_qs);
    EXPECT_EQ(collisions[1].versions[1].text, u"Two, mine"_qs);

    // Once both keys are recorded on the line, it is not recorded again.
    auto recorded = SharedAutomerge::change(doc, take(doc.heads()), nullptr,
                                            [&](AutomergeDocument& working, const NativeChangeAt&) {
                                                return NativeCollisions::record(working, {collisions[0]});
                                            });
    ASSERT_TRUE(recorded.has_value());
    const auto again = taken(pendingVersions(doc, draft, {3, 2}));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].elementId, 2);
}

TEST_F(StrandedDraftsTest, VersionsAreRecordedIntoTheShownLineAndClearAChoice)
{
    // Fixed values pin how a key is computed. Keys are stored with the versions in the script, so
    // another computation would make one text look like two versions.
    EXPECT_EQ(NativeCollisions::versionKey(u""), u"cbf29ce484222325"_qs);
    EXPECT_EQ(NativeCollisions::versionKey(u"a"), u"af63dc4c8601ec8c"_qs);

    // Two lines with id 2: the first hidden, the second shown and chosen before.
    AutomergeDocument doc = shared({line(2, u"Old"_qs), line(2, u"New"_qs)});
    const auto lines = take(NativeSharedScriptModel::elementLines(doc));
    // The mark holds the line's own present text, and with it the line is hidden.
    ASSERT_TRUE(doc.put(*lines[0], u"deletedAs"_qs, AutomergeScalar(u"Old"_qs)).has_value());
    ASSERT_TRUE(doc.put(*lines[1], u"chosen"_qs, AutomergeScalar(u"{}"_qs)).has_value());
    // These keys are not computed from the texts, which shows that record() stores them as they
    // are given.
    const NativeRewriteCollision collision{2, {{u"k1"_qs, u"New"_qs}, {u"k2"_qs, u"Newer"_qs}}};
    // No line has id 7. record() must pass over that collision and still succeed, because a line
    // can vanish before its versions are recorded.
    ASSERT_TRUE(succeeded(NativeCollisions::record(doc, {collision, {7, {{u"k3"_qs, u"Nowhere"_qs}}}})));
    // The earlier choice was made without these versions, so it must not go on deciding between
    // them.
    EXPECT_FALSE(take(doc.get(*lines[1], u"chosen"_qs)).has_value());
    // The hidden line has the same id and comes first. Versions written there would not be seen by
    // anyone.
    EXPECT_FALSE(take(doc.get(*lines[0], u"versions"_qs)).has_value());
    const auto shown = take(NativeSharedScriptModel::visibleElements(doc));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].versions, collision.versions);
}

// --- Whether anything of the draft is still missing ---

TEST_F(StrandedDraftsTest, WithABaseOnlyWhatTheDraftChangedCounts)
{
    AutomergeDocument doc = shared(threeLines);
    QuirewellDocumentModel base = script(threeLines);
    // The beat is in the base and the draft but not in the shared script, so a comparison with the
    // script alone would report it.
    base.beats = JSONArray{JSONObject{{u"id"_qs, u"b1"_qs}, {u"title"_qs, u"Start"_qs}}};
    QuirewellDocumentModel draft = base;
    EXPECT_FALSE(taken(unimportedChanges(doc, draft, base))) << "beats equal to the base are never reported";

    // The document fields an import writes are the title, the title page and the settings. A beat
    // the draft changed would not get into the script that way, so it must be reported.
    draft.beats = JSONArray{JSONObject{{u"id"_qs, u"b1"_qs}, {u"title"_qs, u"Start, mine"_qs}}};
    EXPECT_TRUE(taken(unimportedChanges(doc, draft, base)));

    // Title, title page and settings never hold a draft back once a base is known: where both sides changed
    // one, the import keeps the shared value and the draft's would never show.
    QuirewellDocumentModel titled = base;
    titled.meta.title = u"Day Shift"_qs;
    EXPECT_FALSE(taken(unimportedChanges(doc, titled, base)));
    othersFields(doc, [](QuirewellDocumentModel& model) { model.meta.title = u"Graveyard Shift"_qs; });
    StrandedTestEngine engine(doc);
    ASSERT_TRUE(import(titled, base, engine).has_value());
    // The base had Night Shift and both sides renamed it, so the import leaves the shared title in
    // place.
    EXPECT_EQ(take(NativeSharedScriptModel::quirewellModel(doc, u"script-1"_qs, false)).meta.title,
              u"Graveyard Shift"_qs);
    EXPECT_FALSE(taken(unimportedChanges(doc, titled, base))) << "the title both changed";

    // A settings leaf both changed, under a key the draft shares with the script.
    AutomergeDocument other = shared(threeLines);
    QuirewellDocumentModel settingsBase = script(threeLines);
    settingsBase.documentSettings = JSONObject{{u"font"_qs, u"Courier"_qs}, {u"size"_qs, 12}};
    QuirewellDocumentModel settingsDraft = settingsBase;
    settingsDraft.documentSettings = JSONObject{{u"font"_qs, u"Courier"_qs}, {u"size"_qs, 13}};
    othersFields(other, [](QuirewellDocumentModel& model) {
        model.documentSettings = JSONObject{{u"font"_qs, u"Courier"_qs}, {u"size"_qs, 14}};
    });
    StrandedTestEngine otherEngine(other);
    ASSERT_TRUE(import(settingsDraft, settingsBase, otherEngine).has_value());
    EXPECT_FALSE(taken(unimportedChanges(other, settingsDraft, settingsBase))) << "the settings leaf both changed";
    // The collections still count beside them.
    settingsDraft.revisions = JSONArray{JSONObject{{u"id"_qs, u"r1"_qs}, {u"color"_qs, u"blue"_qs}}};
    // The revision is in the draft and not in its base, so it counts even though the settings
    // beside it do not.
    EXPECT_TRUE(taken(unimportedChanges(other, settingsDraft, settingsBase)));
}

TEST_F(StrandedDraftsTest, WithoutABaseTheDraftIsComparedWithTheScriptAsShared)
{
    QuirewellDocumentModel model = script(threeLines);
    model.beats = JSONArray{JSONObject{{u"id"_qs, u"b1"_qs}, {u"title"_qs, u"Start"_qs}, {u"elementId"_qs, 1}}};
    AutomergeDocument doc =
        take(NativeSharedScriptModel::create(model, u"user-1"_qs, u"owner@example.com"_qs, actor('a'), fixedTime()));
    QuirewellDocumentModel draft = model;
    // Read back from the document so that the beats have the form the script gives them. The
    // element reference, changed from 1 to 3 below, is then the only difference.
    draft.beats = take(NativeSharedScriptModel::quirewellModel(doc, u"script-1"_qs, true)).beats;
    ASSERT_EQ(draft.beats.size(), 1);
    (*draft.beats[0].as<JSONObject>())[u"elementId"_qs] = 3;
    EXPECT_FALSE(taken(unimportedChanges(doc, draft, std::nullopt))) << "only the element reference differs";
    draft.beats = JSONArray();
    EXPECT_FALSE(taken(unimportedChanges(doc, draft, std::nullopt))) << "an empty collection is never reported";
    draft.revisions = JSONArray{JSONObject{{u"id"_qs, u"r1"_qs}}};
    // The script as shared has no such revision and the collection is not empty, so the draft
    // holds something that would be lost.
    EXPECT_TRUE(taken(unimportedChanges(doc, draft, std::nullopt)));

    // A title that differs from the one at sharing is always reported, even once the script shows it.
    QuirewellDocumentModel titled = model;
    titled.meta.title = u"Day Shift"_qs;
    othersFields(doc, [](QuirewellDocumentModel& now) { now.meta.title = u"Day Shift"_qs; });
    // Without a base the title is held against the one at the root, Night Shift. With a base, as
    // in the test before, the same title would not count.
    EXPECT_TRUE(taken(unimportedChanges(doc, titled, std::nullopt)));
}
