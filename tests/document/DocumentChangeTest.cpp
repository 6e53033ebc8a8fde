// What a document's contentChanged() carries: for each way the content changes, the parts it replaced,
// the stretch of elements and where the change came from, told once the model is stamped and counted.
#include "support/DocumentTestSupport.h"

#include "document/ScriptChange.h"
#include "model/ScreenplayElementLines.h"

#include <QUndoStack>

#include <functional>
#include <vector>

namespace {

using Origin = ScriptChange::Origin;
using Part = ScriptChange::Part;

// Reduces lines to their texts so that expected values can be plain string lists. Ids and types
// are lost, so tests that depend on them compare with sameLines instead.
QStringList textsOf(const ScreenplayElementList& elements)
{
    QStringList texts;
    for (const ScreenplayElement& element : elements)
        texts.append(element.text());
    return texts;
}

// Each change the document told, with what the model held when it was told.
struct ToldChange {
    ScriptChange change;
    // The mark and the counts are copied inside the signal handler. Read after the edit, they
    // could not show whether the model was ready when the signal went out.
    bool edited = false;
    QuirewellStats stats;
};

// Opens scripts and logs their signals. All documents of a test write to the same two logs, so a
// test that loops over cases has to empty them between rounds.
class DocumentChangeTest : public DocumentTest {
protected:
    ScreenplayDocument* opened(const QStringList& texts)
    {
        // A file of its own each time: a path already open is the document already open.
        ScreenplayDocument* document = open(writeScript(u"Change%1.qwg"_s.arg(++m_files), script(texts)));
        listen(document);
        return document;
    }

    // Uses the document as the context of both connections, so they end with it. The handlers also
    // write to the fixture, which has to be there whenever they run.
    void listen(ScreenplayDocument* document)
    {
        QObject::connect(document, &ScreenplayDocument::contentChanged, document,
                         [this, document](const ScriptChange& change) {
                             m_told.push_back({change, document->isEdited(), document->model().stats});
                             // One list takes the names of both signals, which keeps their order
                             // relative to each other; two separate counters could not show it.
                             m_signals.append(u"content"_s);
                         });
        QObject::connect(document, &ScreenplayDocument::changed, document, [this] { m_signals.append(u"changed"_s); });
    }

    // The one change told since the last look.
    ScriptChange onlyChange()
    {
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_EQ(m_told.size(), 1u);
        // Calling back() on an empty vector is undefined, so a missing change becomes a default
        // one and the test goes on to report its other differences.
        ScriptChange change = m_told.empty() ? ScriptChange{} : m_told.back().change;
        // Emptied even after a failed count, so the next call looks at later changes alone.
        m_told.clear();
        return change;
    }

    // Takes the list by value, so a caller can pass the model's own elements and the model stays
    // as it was until the result is put in.
    static ScreenplayElementList withText(ScreenplayElementList elements, qsizetype index, const QString& text)
    {
        elements[index].setText(text);
        return elements;
    }

    std::vector<ToldChange> m_told;
    QStringList m_signals;
    // Goes up and is not reset, so each file name in a test is new.
    int m_files = 0;
};

TEST_F(DocumentChangeTest, EachEditTellsThePartItReplacedOnceTheModelIsStamped)
{
    struct Case {
        const char* name;
        std::function<void(ScreenplayDocument&)> edit;
        ScriptChange::Parts parts;
    };
    ScreenplayScriptNote note;
    note.setTitle(u"Tighten"_s);
    ScriptAssistSettings assist = ScriptAssistSettings::defaults();
    // Flips the default rather than setting a fixed value, so the setting is sure to differ; an
    // edit that changes nothing would tell nothing.
    assist.showWindow = !assist.showWindow;
    // Each edit takes the document as an argument because it runs on one opened for its own round.
    // The parts beside it must match exactly, so an edit that also reports a second part fails.
    const std::vector<Case> cases = {
        {"typing", [](ScreenplayDocument& d) { d.replaceElements(withText(d.model().elements, 1, u"Quiet!"_s)); },
         Part::Elements},
        {"geometry", [](ScreenplayDocument& d) { d.updateElementGeometry(d.model().elements[1].id(), 1.5, 6, 0); },
         Part::Elements},
        {"notes", [&](ScreenplayDocument& d) { d.replaceScriptNotes({note}); }, Part::Notes},
        {"title field", [](ScreenplayDocument& d) { d.titlePage().updateField(u"title"_s, u"Night Shift"_s); },
         Part::TitlePage},
        {"title style",
         [](ScreenplayDocument& d) {
             // Starts from the style the document has now and flips one property, so there is a
             // difference whatever the default is.
             NativeTitlePageStyle style = d.model().titlePageStyle(u"credit"_s);
             style.bold = !style.bold;
             d.titlePage().updateStyle(u"credit"_s, style);
         },
         Part::TitlePage},
        {"scene colour",
         [](ScreenplayDocument& d) { d.settings().updateSceneColor(d.model().elements[0].id(), u"red"_s); },
         Part::Settings},
        {"script assist", [&](ScreenplayDocument& d) { d.settings().updateScriptAssist(assist); }, Part::ScriptAssist},
        {"card", [](ScreenplayDocument& d) { d.cards().addBeat(u"Turn"_s, u"beat"_s, 10.0, 20.0); }, Part::Cards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per case makes each edit the first one, which is what moves the edited
        // mark and puts changed ahead of content in the log.
        ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s, u"Door."_s});
        m_signals.clear();

        c.edit(*document);

        ASSERT_EQ(m_told.size(), 1u);
        const ToldChange told = m_told.back();
        EXPECT_EQ(told.change.parts, c.parts);
        EXPECT_EQ(told.change.origin, Origin::Editing);
        // The views hear of the change with the model as it now stands: counted, stamped and edited.
        EXPECT_TRUE(told.edited);
        // The counts seen during the signal equal those held now, so the counting was finished
        // before the document told of the edit and not after.
        EXPECT_EQ(told.stats, document->model().stats);
        // The first edit moves the save status with the edited mark; nothing follows the change itself.
        EXPECT_EQ(m_signals, (QStringList{u"changed"_s, u"content"_s}));
        m_told.clear();
    }
}

// The content travels alone and the state apart: an edit of an edited script tells its change and no
// changed(), a notice tells changed() alone, and the counts of another writer's lines, recounted in the
// background, come as changed() once the recount lands.
TEST_F(DocumentChangeTest, TheContentTravelsAloneAndTheStateApart)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s, u"Door."_s});
    // Uses up the first edit, the one that moves the edited mark, before the steps begin. Without
    // it the next keystroke would log changed as well.
    document->replaceElements(withText(document->model().elements, 1, u"Quiet!"_s));
    ASSERT_TRUE(document->isEdited());
    struct Step {
        const char* name;
        std::function<void()> make;
        QStringList told;
    };
    // The steps run in order on one document. The second text has one more exclamation mark than
    // the first, since putting in the same text again would be no change at all.
    const std::vector<Step> steps = {
        {"the next keystroke",
         [&] { document->replaceElements(withText(document->model().elements, 1, u"Quiet!!"_s)); },
         {u"content"_s}},
        {"a storage notice",
         [&] { document->notices().setStorageNotice(u"Kept on this computer."_s); },
         {u"changed"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Emptied before each step, so the log holds the signals of that step alone.
        m_signals.clear();

        step.make();

        EXPECT_EQ(m_signals, step.told);
    }

    // Another writer's lines: the content, and then their counts, recounted in the background, as the state
    // (once, whether the recount ends before the lines are in or on a later turn).
    m_signals.clear();
    QuirewellDocumentModel next = document->model();
    next.elements = withText(next.elements, 2, u"The door shuts behind them."_s);
    document->storageHost().showSharedModel(next);
    // The recount runs in the background, so the test has to wait for it; read too early, the log
    // could lack changed and the counts could still be old.
    waitUntil([&] { return !document->counts().isRecounting(); });

    EXPECT_EQ(m_signals, (QStringList{u"content"_s, u"changed"_s}));
    // Checks the background result against a count of the same lines made from scratch.
    EXPECT_EQ(document->model().stats, ScreenplayMeasure::oneOffStats(document->model().elements));
}

TEST_F(DocumentChangeTest, AnEditCarriesTheStretchItReplacedAndUndoTheStretchBack)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s, u"Door."_s, u"Gone."_s});
    ScreenplayElementList edited = document->model().elements;
    edited[1].setText(u"Quiet now."_s);
    edited.insert(2, elements({u"A bell."_s}).first());

    document->replaceElements(edited);
    // Each change is taken before the next action, because onlyChange expects exactly one in the
    // log.
    const ScriptChange typed = onlyChange();
    document->undoStack()->undo();
    const ScriptChange undone = onlyChange();
    document->undoStack()->redo();
    const ScriptChange redone = onlyChange();

    EXPECT_EQ(typed.origin, Origin::Editing);
    EXPECT_EQ(typed.elements.prefix, 1);
    EXPECT_EQ(typed.elements.suffix, 2);
    EXPECT_EQ(textsOf(typed.elements.before), QStringList{u"Quiet."_s});
    EXPECT_EQ(textsOf(typed.elements.after), (QStringList{u"Quiet now."_s, u"A bell."_s}));
    // Undo keeps the same place in the script and swaps the two sides: the two new lines are now
    // the before, the old line the after.
    EXPECT_EQ(undone.origin, Origin::Undo);
    EXPECT_EQ(undone.elements.prefix, 1);
    EXPECT_EQ(textsOf(undone.elements.before), (QStringList{u"Quiet now."_s, u"A bell."_s}));
    EXPECT_EQ(textsOf(undone.elements.after), QStringList{u"Quiet."_s});
    // A redo reports Undo as its origin too, so a listener that has to tell them apart cannot do
    // it by origin.
    EXPECT_EQ(redone.origin, Origin::Undo);
    EXPECT_EQ(textsOf(redone.elements.after), (QStringList{u"Quiet now."_s, u"A bell."_s}));
    EXPECT_TRUE(sameLines(document->model().elements, edited));
}

TEST_F(DocumentChangeTest, AnEditThatChangesNothingTellsNothing)
{
    ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s});

    // Each of the four calls puts back what the document already holds, through elements, notes, a
    // title field and the whole model. The comparison has to come before the signal in all four
    // ways.
    document->replaceElements(document->model().elements);
    document->replaceScriptNotes(document->model().notes);
    document->titlePage().updateField(u"title"_s, document->model().titlePageFields().value(u"title"_s));
    document->storageHost().showSharedModel(document->model());

    EXPECT_TRUE(m_told.empty());
}

TEST_F(DocumentChangeTest, AWholeModelPutInPlaceTellsOnlyThePartsThatDifferAndWhereItCameFrom)
{
    struct Case {
        const char* name;
        Origin origin;
        std::function<void(ScreenplayDocument&, const QuirewellDocumentModel&)> put;
    };
    // Both ways take the same complete model and differ in the origin they report. Restoring also
    // needs a label, the other writer's model does not.
    const std::vector<Case> cases = {
        {"restore", Origin::Restore,
         [](ScreenplayDocument& d, const QuirewellDocumentModel& m) { d.restoreContent(m, u"Restore Version"_s); }},
        {"another writer", Origin::OtherWriter,
         [](ScreenplayDocument& d, const QuirewellDocumentModel& m) { d.storageHost().showSharedModel(m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenplayDocument* document = opened({u"INT. HALL - DAY"_s, u"Quiet."_s, u"Door."_s});
        // Starts from a copy of the present model and changes one line and the notes, so title
        // page, settings and cards stay equal and must not appear among the parts.
        QuirewellDocumentModel next = document->model();
        next.elements = withText(next.elements, 2, u"Door shut."_s);
        ScreenplayScriptNote note;
        note.setTitle(u"Later"_s);
        next.notes = {note};

        c.put(*document, next);

        const ScriptChange change = onlyChange();
        EXPECT_EQ(change.origin, c.origin);
        EXPECT_EQ(change.parts, Part::Elements | Part::Notes);
        // The third of three lines changed: two are equal in front and none behind, which leaves 3
        // - 2 - 0 = 1 line in the stretch.
        EXPECT_EQ(change.elements.prefix, 2);
        EXPECT_EQ(change.elements.suffix, 0);
        EXPECT_EQ(textsOf(change.elements.after), QStringList{u"Door shut."_s});
    }
}

TEST_F(DocumentChangeTest, AModelThatDiffersOnlyBeyondTheContentIsOther)
{
    QuirewellDocumentModel before = script({u"Quiet."_s});
    QuirewellDocumentModel after = before;
    // Setting the lineage to an empty list already differs from the way script() leaves it. No
    // content part changes, so the difference has to be reported as Other and not go unnoticed.
    after.lineage = QList<QuirewellLineageEntry>{};

    const ScriptChange change = ScriptChange::between(before, after, Origin::Cloud);

    EXPECT_EQ(change.parts, ScriptChange::Parts(Part::Other));
    // A model compared with itself gives an empty set of parts, not Other.
    EXPECT_FALSE(ScriptChange::between(before, before, Origin::Cloud).parts);
}

// A run of typing is kept as one splice joined keystroke by keystroke; the join must equal the splice
// made from the two whole lists, wherever the second edit falls against the first.
TEST(ElementSpliceTest, AJoinedRunEqualsTheSpliceBetweenTheWholeLists)
{
    // Ids follow the position, from 1 up, so lines at the same index share an id across lists.
    // After a removal the lines behind move down: c has id 3 in a, b, c and id 2 in a, c.
    const auto list = [](const QStringList& texts) {
        ScreenplayElementList elements;
        qint64 id = 1;
        for (const QString& text : texts) {
            ScreenplayElement element;
            element.setId(id++);
            element.setTypeName(u"action"_s);
            element.setText(text);
            elements.append(element);
        }
        return elements;
    };
    struct Case {
        const char* name;
        QStringList original, middle, now;
    };
    const std::vector<Case> cases = {
        {"same line twice", {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s, u"bx"_s, u"c"_s}, {u"a"_s, u"bxy"_s, u"c"_s}},
        {"a later line", {u"a"_s, u"b"_s, u"c"_s}, {u"ax"_s, u"b"_s, u"c"_s}, {u"ax"_s, u"b"_s, u"cy"_s}},
        {"an earlier line", {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s, u"b"_s, u"cx"_s}, {u"ay"_s, u"b"_s, u"cx"_s}},
        {"a Return then typing", {u"a"_s, u"b"_s}, {u"a"_s, u"b"_s, u""_s}, {u"a"_s, u"b"_s, u"n"_s}},
        {"a line removed", {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s, u"c"_s}, {u"a"_s, u"cz"_s}},
        {"back to the start", {u"a"_s, u"b"_s}, {u"a"_s, u"bx"_s}, {u"a"_s, u"b"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenplayElementList original = list(c.original);
        const ScreenplayElementList middle = list(c.middle);
        const ScreenplayElementList now = list(c.now);
        const ElementSplice first = ElementSplice::between(original, middle);
        const ElementSplice second = ElementSplice::between(middle, now);

        // The join gets the two splices and the last list but not the original, so the original
        // lines have to be recovered from what the splices and the last list hold.
        const std::optional<ElementSplice> joined = ElementSplice::joined(first, second, now);

        ASSERT_TRUE(joined.has_value());
        // Going back from the last list has to give the original, and going forward from the
        // original the last list.
        EXPECT_TRUE(sameLines(joined->undone(now), original));
        EXPECT_TRUE(sameLines(joined->redone(original), now));
        const ElementSplice whole = ElementSplice::between(original, now);
        // Both round trips would also pass with a splice that simply covered the whole lists.
        // Comparing the ends makes sure the joined one is as narrow as one made directly; in the
        // last case that is the splice between two equal lists.
        EXPECT_EQ(joined->prefix, whole.prefix);
        EXPECT_EQ(joined->suffix, whole.suffix);
    }
}

} // namespace
