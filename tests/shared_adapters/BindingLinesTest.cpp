// Line matching of the binding: when two lines are the same, which lines a text edit touched, the lines
// to show for a reading (the fast path and its limit), the undo step of a landed send and structural
// undo against the binding's lines.

#include "AdaptersTestSupport.h"

#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "support/TaskWait.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using Binding = NativeSharedEditorBinding;
using Step = NativeSharedUndoStep;

// Lines are compared unit by unit and with every field. "é" as one unit and "e" followed by a
// combining accent look alike but are different text, so treating them as the same line would hide
// a real difference from the engine.
TEST(BindingLineMatching, SameLineComparesUnitsAndUnknownKeys)
{
    ScreenplayElement composed = line(1, u"Caf\u00e9"_s);
    ScreenplayElement decomposed = line(1, u"Cafe\u0301"_s);
    ScreenplayElement withKey = line(1, u"Café"_s);
    withKey.setUnknownFields({{u"tag"_s, JSONValue(u"x"_s)}});
    ScreenplayElement scene = line(1, u"Café"_s);
    scene.setSceneNumber(u"4A"_s);

    struct Case {
        const char* name;
        ScreenplayElement a;
        ScreenplayElement b;
        bool same;
    };
    const QList<Case> cases{
        {"identical", composed, line(1, u"Caf\u00e9"_s), true}, {"decomposedAccent", composed, decomposed, false},
        {"unknownKeyAdded", composed, withKey, false},          {"sceneNumberAdded", composed, scene, false},
        {"otherId", composed, line(2, u"Caf\u00e9"_s), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Binding::sameLine(c.a, c.b), c.same);
        // Lists of one line must give the same verdict as the lines themselves.
        EXPECT_EQ(Binding::sameLines({c.a}, {c.b}), c.same);
    }
}

// The span is a pair: how many lines before the edit are untouched, and how many after it. With a
// range it comes from positions in the text, where each line takes its length plus one for the
// break; without one the two lists are compared.
TEST(BindingLineMatching, EditedSpanFindsTheLinesTheRangeTouches)
{
    // Texts "aaa" (0..3), "bbb" (4..7), "ccc" (8..11), "ddd" (12..15).
    const QList<ScreenplayElement> lines{line(1, u"aaa"_s), line(2, u"bbb"_s), line(3, u"ccc"_s), line(4, u"ddd"_s)};
    using Span = std::optional<std::pair<qsizetype, qsizetype>>;
    struct Case {
        const char* name;
        std::optional<EditedRange> range;
        // Untouched lines at the start, then at the end. Position 11 is the end of "ccc", so two
        // lines stand before it and one after, {2, 1}. Position 12 is already the start of "ddd",
        // giving {3, 0}. A range of one unit from 11 covers the break and touches both lines,
        // giving {2, 0}. Position 40 lies beyond the last one, 15, so there is no span.
        Span span;
    };
    const QList<Case> cases{
        {"caretAtEndOfLine3", EditedRange{11, 0}, std::pair{qsizetype(2), qsizetype(1)}},
        {"caretAtStartOfLine4", EditedRange{12, 0}, std::pair{qsizetype(3), qsizetype(0)}},
        {"overTheBreak", EditedRange{11, 1}, std::pair{qsizetype(2), qsizetype(0)}},
        {"pastTheEnd", EditedRange{40, 2}, std::nullopt},
        {"notFoundLikeNone", EditedRange{-1, 0}, std::pair{qsizetype(4), qsizetype(0)}},
        {"none", std::nullopt, std::pair{qsizetype(4), qsizetype(0)}},
    };
    // Old and new lines are the same list here, so the cases without a usable range count all four
    // as an untouched start. None are left over for the end, hence {4, 0} and not {4, 4}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Binding::editedSpan(c.range, lines, lines), c.span);
    }

    QList<ScreenplayElement> retyped = lines;
    retyped[2].setText(u"cXc"_s);
    // Without a range the comparison finds the change: "aaa" and "bbb" match from the front and
    // "ddd" from the back, leaving only the third line.
    EXPECT_EQ(Binding::editedSpan(std::nullopt, lines, retyped), (Span{std::pair{qsizetype(2), qsizetype(1)}}));
}

// A step is worked out from the lines before the send, the lines after it, and the ids the engine
// changed. It keeps what undo needs later: ids of added lines, whole elements of deleted ones, and
// old elements of renamed ones.
TEST(BindingUndoSteps, ALandedSendRecordsItsStructure)
{
    const ScreenplayElement a = line(1, u"A"_s), b = line(2, u"B"_s), c = line(3, u"C"_s);
    NativeSharedEditResult result;

    // Two new lines whose ids the engine changed.
    result.idChanges = {{10, 1'000'000'001}, {11, 1'000'000'002}};
    Step step = Binding::step(result, {a, b}, {a, line(10, u"N"_s), line(11, u"M"_s), b});
    // Added lines are recorded under the engine's ids, not the 10 and 11 that were sent, because
    // those are the ids the lines carry by the time undo looks for them.
    EXPECT_EQ(step.structure, (QList<Step::Structure>{Step::Added{1'000'000'001}, Step::Added{1'000'000'002}}));

    // The first line deleted: nothing kept stood before it.
    result.idChanges.clear();
    step = Binding::step(result, {a, b, c}, {b, c});
    EXPECT_EQ(step.structure, (QList<Step::Structure>{Step::Deleted{a, std::nullopt}}));

    // A kept line the engine gave a new id, and a deleted line after it.
    result.idChanges = {{2, 1'000'000'003}};
    step = Binding::step(result, {a, b, c}, {a, b});
    // A moved entry holds the old element, its new id and the line before it. The deleted line's
    // neighbour is written as 2, the id that line had before the send, not as 1,000,000,003.
    EXPECT_EQ(step.structure, (QList<Step::Structure>{Step::Moved{b, 1'000'000'003, 1}, Step::Deleted{c, 2}}));
}

// Runs structural undo against a document with no editor, with an engine that accepts each edit at
// once and keeps a copy for the test to look at.
class BindingStructure : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        engine->autoAnswer = [this](const NativeSharedEdit& edit) -> NativeSharedEditing::Outcome {
            sent.append(std::get<NativeSharedEdit::Elements>(edit.value));
            NativeSharedEditResult result;
            // Serials rise with each send, as successive landings need. The result holds no id
            // changes, so restored lines keep the ids they are sent with.
            result.serial = ++serial;
            return result;
        };
    }
    // May be called again within a test to start from other lines. The new binding is built before
    // the old one is destroyed, so for a moment both exist over the same document and engine.
    void show(const QList<ScreenplayElement>& lines)
    {
        document.setInitialModel(script(lines));
        binding = std::make_unique<Binding>(engine, nullptr, &document, AutomergeHeads{}, &undo,
                                            Binding::defaultPasteLimit, std::nullopt, [](auto) {});
    }
    // Runs the task to its end and returns the entries that would reverse it, or nothing when no
    // entry could be applied.
    std::optional<QList<Step::Structure>> perform(const QList<Step::Structure>& entries)
    {
        return waitForTask(binding->performStructure(entries, true));
    }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    QUndoStack undo;
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
    // Declared after the document, the undo stack and the engine, so it is destroyed before them;
    // it is given plain pointers to the first two.
    std::unique_ptr<Binding> binding;
    QList<NativeSharedEdit::Elements> sent;
    qint64 serial = 0;
    const ScreenplayElement a = line(1, u"A"_s), b = line(2, u"B"_s), c = line(3, u"C"_s);
};

TEST_F(BindingStructure, UndoingAddedLinesRemovesThemAndItsInverseRestoresThem)
{
    const ScreenplayElement n = line(7, u"N"_s), m = line(8, u"M"_s);
    show({a, n, m, b});
    const auto inverse = perform({Step::Added{7}, Step::Added{8}});
    ASSERT_TRUE(inverse.has_value());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].inUndo);
    EXPECT_EQ(textsOf(sent[0].after), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(*inverse, (QList<Step::Structure>{Step::Deleted{m, 7}, Step::Deleted{n, 1}}));

    ASSERT_TRUE(perform(*inverse).has_value());
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"A"_s, u"N"_s, u"M"_s, u"B"_s}));
}

TEST_F(BindingStructure, DeletedLinesComeBackAfterTheirNeighbourOrAtTheFront)
{
    show({b, c});
    // No neighbour means the line was first when it was deleted, so the front is its proper place
    // here and not a fallback.
    ASSERT_TRUE(perform({Step::Deleted{a, std::nullopt}}).has_value());
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    // Its neighbour was deleted by another writer meanwhile: the line goes to the front.
    show({b});
    ASSERT_TRUE(perform({Step::Deleted{c, 9}}).has_value());
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"C"_s, u"B"_s}));
}

TEST_F(BindingStructure, AMovedLineGoesBackUnderItsOldId)
{
    const ScreenplayElement renamed = line(1'000'000'003, u"B, edited"_s);
    show({a, renamed, c});
    const auto inverse = perform({Step::Moved{b, 1'000'000'003, 1}});
    ASSERT_TRUE(inverse.has_value());
    EXPECT_EQ(document.model().elements[1].id(), 2);
    // The inverse keeps the line as it stood just before the undo, with the later text "B,
    // edited", and names it by id 2, which it now carries.
    EXPECT_EQ(*inverse, (QList<Step::Structure>{Step::Moved{renamed, 2, 1}}));
}

TEST_F(BindingStructure, NothingLeftToUndoSendsNothing)
{
    show({a});
    // The script holds neither 5 nor 6, so both entries fall away. The empty result tells the
    // caller that nothing was undone, and no edit without changes goes to the engine.
    EXPECT_FALSE(perform({Step::Added{5}, Step::Moved{b, 6, std::nullopt}}).has_value());
    EXPECT_TRUE(sent.isEmpty());
}

// The fast path for a reading shaped like what is shown: a middle of up to 64 new lines.
class BindingShownLines : public SharedModelFixture {
protected:
    // Ids run upwards from the first one and each text ends in its id, so no two lines of a list
    // are alike and a misplaced line shows up in the comparison.
    QList<ScreenplayElement> numbered(qint64 from, qsizetype count, const QString& prefix)
    {
        QList<ScreenplayElement> lines;
        for (qsizetype i = 0; i < count; ++i)
            lines.append(line(from + i, prefix + QString::number(from + i)));
        return lines;
    }
};

TEST_F(BindingShownLines, TheFastPathTakesAMiddleOf64LinesNot65)
{
    const QList<ScreenplayElement> shown = numbered(1, 20, u"Line "_s);
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(script(shown));
    QUndoStack undo;
    auto engine = std::make_shared<ScriptedEditing>();
    Binding binding(engine, nullptr, &document, AutomergeHeads{}, &undo, Binding::defaultPasteLimit, std::nullopt,
                    [](auto) {});
    // One render makes every change since complete.
    NativeSharedRemoteChange first;
    first.heads = AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, u'a')).value()};
    for (const ScreenplayElement& line : shown)
        first.elements.append(NativeVisibleElement{line, false, {}});
    first.serial = 1;
    engine->send(NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{first}});
    ASSERT_TRUE(binding.changesComplete());

    // The reading keeps the 10 lines before and the 10 after the insertion, so only the middle is
    // new: ids 500 to 563 for 64 lines, and one more for 65.
    for (const qsizetype inserted : {qsizetype(64), qsizetype(65)}) {
        SCOPED_TRACE(inserted);
        QList<ScreenplayElement> lines = shown.first(10);
        lines.append(numbered(500, inserted, u"New "_s));
        lines.append(shown.mid(10));
        QList<NativeVisibleElement> reading;
        for (const ScreenplayElement& line : lines)
            reading.append(NativeVisibleElement{line, false, {}});

        // Asked directly, since shownLines gives the same lines either way and wouldn't show which
        // path it took.
        const auto fast = binding.sameShapeLines(reading, document.model().elements);
        EXPECT_EQ(fast.has_value(), inserted == 64);
        // Either way the lines shown are the reading's, and the untouched start is taken as shown.
        const auto [result, mayDiffer] = binding.shownLines(reading);
        EXPECT_EQ(textsOf(result), textsOf(lines));
        // Shared storage is stricter than equality: the untouched line must be the very element
        // already shown, not an equal copy built from the reading.
        EXPECT_TRUE(result[0].sharesStorageWith(document.model().elements[0]));
        // An inserted line must be named among those that may differ, or a render relying on the
        // set could pass over it.
        EXPECT_TRUE(mayDiffer.contains(500));
    }
}

// What another writer's editor sent is shown as it came: nothing of it, nor of its scene, is rewritten here.
TEST_F(BindingShownLines, ARemoteChangeIsShownAsTheSharedScriptHoldsIt)
{
    // Four scenes of a heading and one line each, so a rewrite reaching beyond the changed line,
    // within its scene or into another, would show up in the set of lines that may differ.
    const QList<ScreenplayElement> shown{
        line(1, u"INT. ONE"_s, u"scene"_s),   line(2, u"a"_s), line(3, u"INT. TWO"_s, u"scene"_s),  line(4, u"b"_s),
        line(5, u"INT. THREE"_s, u"scene"_s), line(6, u"c"_s), line(7, u"INT. FOUR"_s, u"scene"_s), line(8, u"d"_s)};
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(script(shown));
    QUndoStack undo;
    auto engine = std::make_shared<ScriptedEditing>();
    Binding binding(engine, nullptr, &document, AutomergeHeads{}, &undo, Binding::defaultPasteLimit, std::nullopt,
                    [](auto) {});
    NativeSharedRemoteChange change;
    change.heads = AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, u'a')).value()};
    for (const ScreenplayElement& line : shown)
        change.elements.append(NativeVisibleElement{line, false, {}});
    change.serial = 1;
    engine->send(NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}});
    ASSERT_TRUE(binding.changesComplete());

    // Line 6 changed remotely, after a skipped-free render: in the third scene.
    QList<NativeVisibleElement> reading = change.elements;
    // Index 5 is the line with id 6. Lower case and a trailing space are what tidying a character
    // name would alter, so they must both come through untouched.
    reading[5].element.setText(u"ida "_s);
    reading[5].element.setTypeName(u"character"_s);
    change.elements = reading;
    change.changedIds = {6};
    change.serial = 2;
    change.heads = AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, u'b')).value()};
    QList<ScreenplayElement> rendered;
    QSet<qint64> mayDiffer;
    // Read before rendering: hold a send in flight so the change is only taken.
    QList<ScreenplayElement> typed = shown;
    typed[7].setText(u"d!"_s);
    binding.localChange(std::nullopt, shown, typed);
    engine->send(NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}});
    std::tie(rendered, mayDiffer) = binding.shownLines(reading);
    EXPECT_EQ(rendered[5].text(), u"ida "_s);
    EXPECT_EQ(rendered[5].typeName(), u"character"_s);
    // Exactly the changed line: the other seven match what is shown and must not be listed.
    EXPECT_EQ(mayDiffer, (QSet<qint64>{6}));
    // Lets the held send finish, with a serial above the remote change's 2, before the binding
    // goes out of scope.
    engine->answer(landed(3));
}

} // namespace
