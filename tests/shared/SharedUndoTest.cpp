/*
 * Tests the undo history of one editor window: when typing merges into a step, how steps move
 * between the undo and redo stacks, and what happens when an undo is skipped, refused, interrupted
 * by an exception or left without its binding. TestBinding stands between the history and the
 * document. Its send edits the document and records a step, and the history later calls
 * performUndo for text lines and performStructure for lines added or removed. A manual clock sets
 * the pauses between steps, and beeps are counted instead of sounded.
 */
#include "SharedTestEngine.h"

#include "shared/model/NativeSharedUndo.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroSignal>

namespace {

using Structure = NativeSharedUndoStep::Structure;

// The editor binding of one window over the stand-in engine: it sends local edits, records their steps
// (lines from the engine's marks, structure for lines added and removed) and carries out undo edits.
class TestBinding final : public NativeSharedUndoBinding {
    Q_OBJECT

public:
    // Keeps a reference to the document, which must outlive the binding, and a snapshot of its
    // shown lines as the base for the next edit.
    explicit TestBinding(AutomergeDocument& live)
        : m_live(live)
        , m_shown(shownElements(live))
    {}

    // The edit runs before the step is filled, because the step's text lines are the marks the
    // edit returns. A call that changes nothing records an empty step.
    void send(const QList<ScreenplayElement>& after, NativeSharedUndo& history)
    {
        const QList<ScreenplayElement> before = m_shown;
        const ElementEdit edit = editElements(m_live, before, after);
        NativeSharedUndoStep step;
        step.lines = edit.marks;
        for (qsizetype i = 0; i < before.size(); ++i)
            if (!contains(after, before[i].id()))
                step.structure.append(
                    NativeSharedUndoStep::Deleted{before[i], i ? std::optional(before[i - 1].id()) : std::nullopt});
        for (const ScreenplayElement& element : after)
            if (!contains(before, element.id()))
                step.structure.append(NativeSharedUndoStep::Added{element.id()});
        // The snapshot is read back from the document, so the next call compares against what is
        // really shown.
        m_shown = shownElements(m_live);
        history.record(step);
    }

    // lines is taken by value, so the coroutine keeps its own copy while it is suspended.
    QCoro::Task<std::optional<Undone>> performUndo(QList<NativeSharedUndoLine> lines) override
    {
        // With holding set, the undo stops here until a test emits released, which keeps it under
        // way for as long as the test needs.
        if (holding)
            co_await qCoro(this, &TestBinding::released);
        if (throwing)
            throw std::runtime_error("The Automerge library stopped: Out of bounds memory access");
        // An empty result tells the history that the edit was not carried out; the document has
        // not been touched at this point.
        if (refusing)
            co_return std::nullopt;
        const NativeSharedUndoOutcome outcome = undoLines(m_live, lines);
        m_shown = shownElements(m_live);
        co_return Undone{outcome.redo, outcome.skipped};
    }

    // Works on a copy of the shown lines and writes the result as one edit at the end. It returns
    // the entries that would reverse what was really done, leaving out entries that had no effect.
    QCoro::Task<std::optional<QList<Structure>>> performStructure(QList<Structure> entries, bool) override
    {
        QList<ScreenplayElement> list = m_shown;
        QList<Structure> inverse;
        // Entries are reversed from last to first, so that a line stored as standing after another
        // is put back in the right order. The inverse is built in that same order and is itself
        // read from the back on the next call.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (const auto* added = std::get_if<NativeSharedUndoStep::Added>(&entries[i])) {
                // Taking back an addition removes the line, but first stores its present content
                // and the line before it, so that it can be added again in place. A line already
                // gone is passed over.
                const qsizetype at = indexOf(list, added->id);
                if (at < 0)
                    continue;
                inverse.append(
                    NativeSharedUndoStep::Deleted{list[at], at ? std::optional(list[at - 1].id()) : std::nullopt});
                list.removeAt(at);
            } else if (const auto* deleted = std::get_if<NativeSharedUndoStep::Deleted>(&entries[i])) {
                // A line that is already shown, for example because another writer's edit brought
                // it back, must not be inserted twice.
                if (indexOf(list, deleted->element.id()) >= 0)
                    continue;
                // The line goes directly behind its stored neighbour. If that neighbour is gone,
                // indexOf gives -1 and the sum is 0, so the line goes to the top, as it does when
                // no neighbour was stored.
                list.insert(deleted->after ? indexOf(list, *deleted->after) + 1 : 0, deleted->element);
                inverse.append(NativeSharedUndoStep::Added{deleted->element.id()});
            }
        }
        // No effect at all is reported as an empty result, and the document is left without a new
        // edit.
        if (inverse.isEmpty())
            co_return std::nullopt;
        // The last argument marks the edit as made during an undo, which sets it apart from the
        // ordinary edits made in send.
        editElements(m_live, m_shown, list, true);
        m_shown = shownElements(m_live);
        co_return inverse;
    }

    const QList<ScreenplayElement>& shown() const { return m_shown; }
    // Needed after a merge made directly on the document, since the snapshot would otherwise still
    // hold the lines from before it.
    void refresh() { m_shown = shownElements(m_live); }

    bool holding = false;
    bool refusing = false;
    // As the stand-in engine's helpers do when the engine faults: they throw.
    bool throwing = false;

Q_SIGNALS:
    void released();

private:
    static qsizetype indexOf(const QList<ScreenplayElement>& list, qint64 id)
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].id() == id)
                return i;
        return -1;
    }
    static bool contains(const QList<ScreenplayElement>& list, qint64 id) { return indexOf(list, id) >= 0; }

    AutomergeDocument& m_live;
    QList<ScreenplayElement> m_shown;
};

class SharedUndoTest : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        clock = std::make_shared<ManualClock>();
    }

    // A null binding is enough for tests that only record steps. The beep callback captures the
    // fixture, so the history must not outlive it.
    std::unique_ptr<NativeSharedUndo> history(NativeSharedUndoBinding* binding)
    {
        return std::make_unique<NativeSharedUndo>(binding, clock, [this] { ++beeps; });
    }

    // A synthetic step: one line per element id, with no cursors.
    static NativeSharedUndoStep step(const QList<qint64>& elements, const QList<Structure>& structure = {})
    {
        NativeSharedUndoStep made;
        // Ids may repeat: {1, 1} gives two text lines that belong to one element.
        for (qint64 id : elements)
            made.lines.append({id, {}, u"x"_qs, {}, {}, {}});
        made.structure = structure;
        return made;
    }

    std::shared_ptr<ManualClock> clock;
    int beeps = 0;
};

TEST_F(SharedUndoTest, TypingMergesUnderASecondFromTheLastKeystroke)
{
    struct Case {
        const char* name;
        NativeSharedUndoStep previous;
        double gap;
        NativeSharedUndoStep next;
        qsizetype steps;
    };
    // Steps merge when both touch the same single element, neither adds or removes lines, and the
    // gap is under one second. The limit itself is excluded: 0.99 merges and 1.0 splits. What
    // counts is the number of elements and not of text lines, so {1, 1} merges while {1, 1, 2}
    // does not.
    const QList<Case> cases{
        {"0.99 s in one line merges", step({1}), 0.99, step({1}), 1},
        {"1.0 s in one line splits", step({1}), 1.0, step({1}), 2},
        {"another line splits", step({1}), 0.1, step({2}), 2},
        {"after a two-line step", step({1, 2}), 0.1, step({1}), 2},
        {"after a structure step", step({1}, {NativeSharedUndoStep::Added{5}}), 0.1, step({1}), 2},
        {"a two-line step is never merged", step({1}), 0.1, step({1, 1, 2}), 2},
        {"two lines of one line are typing", step({1}), 0.1, step({1, 1}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto undo = history(nullptr);

        undo->record(c.previous);
        clock->advance(c.gap);
        undo->record(c.next);

        EXPECT_EQ(undo->undoStack().size(), c.steps);
    }
}

TEST_F(SharedUndoTest, SteadyTypingIsOneStepAndEmptyStepsChangeNothing)
{
    auto undo = history(nullptr);
    NativeSharedUndoStep first = step({1});
    first.selectionBefore = NativePresencePoint{1, 0};
    first.selectionAfter = NativePresencePoint{1, 1};
    undo->record(first);
    // Five gaps of 0.9 make 4.5 seconds in all, yet everything stays one step, because the pause
    // is measured from the last keystroke and not from the first.
    for (int i = 0; i < 5; ++i) {
        clock->advance(0.9);
        NativeSharedUndoStep typed = step({1});
        typed.selectionAfter = NativePresencePoint{1, 2 + i};
        undo->record(typed);
    }

    ASSERT_EQ(undo->undoStack().size(), 1);
    // One line from the first step and five merged ones give 6. The merged step keeps the
    // selection from before the first keystroke and the one after the last, where 2 + 4 gives 6.
    EXPECT_EQ(undo->undoStack()[0].lines.size(), 6);
    EXPECT_EQ(undo->undoStack()[0].selectionBefore, (NativePresencePoint{1, 0}));
    EXPECT_EQ(undo->undoStack()[0].selectionAfter, (NativePresencePoint{1, 6}));

    // An empty step neither splits the typing nor restarts its pause.
    clock->advance(0.5);
    undo->record({});
    // The time since the last typing is now 0.5 + 0.6 = 1.1 seconds, so the next step splits. Had
    // the empty step restarted the pause, 0.6 would have merged.
    clock->advance(0.6);
    undo->record(step({1}));
    EXPECT_EQ(undo->undoStack().size(), 2);
}

TEST_F(SharedUndoTest, UndoAndRedoMoveStepsBetweenTheStacks)
{
    AutomergeDocument doc = shared({line(1, u"Hello"_qs), line(2, u"There"_qs)});
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"Hello!"_qs), line(2, u"There"_qs)}, *undo);
    clock->advance(2);
    binding.send({line(1, u"Hello!"_qs), line(2, u"There?"_qs)}, *undo);
    ASSERT_EQ(undo->undoStack().size(), 2);

    waitForTask(undo->undo());
    waitForTask(undo->undo());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"Hello"_qs, u"There"_qs}));
    EXPECT_EQ(undo->redoStack().size(), 2);
    waitForTask(undo->redo());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"Hello!"_qs, u"There"_qs}));
    EXPECT_EQ(undo->undoStack().size(), 1);
    EXPECT_EQ(undo->redoStack().size(), 1);

    // Typing right after an undo or redo starts a new step, and any new step empties the redo stack.
    clock->advance(0.1);
    binding.send({line(1, u"Hello!!"_qs), line(2, u"There"_qs)}, *undo);
    EXPECT_EQ(undo->undoStack().size(), 2);
    EXPECT_TRUE(undo->redoStack().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SharedUndoTest, ARewrittenLineIsSkippedWithOneBeep)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"One more"_qs), line(2, u"Two more"_qs), line(3, u"Three more"_qs)}, *undo);
    // Someone else rewrites what this writer typed in two of the lines.
    AutomergeDocument other = take(AutomergeDocument::load(host, take(doc.save()), actor('b')));
    editElements(other, shownElements(other), {line(1, u"One mare"_qs), line(2, u"Two"_qs), line(3, u"Three more"_qs)});
    ASSERT_TRUE(doc.merge(other).has_value());
    binding.refresh();

    waitForTask(undo->undo());

    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One mare"_qs, u"Two"_qs, u"Three"_qs}));
    ASSERT_EQ(undo->redoStack().size(), 1);
    ASSERT_EQ(undo->redoStack()[0].lines.size(), 1);
    EXPECT_EQ(undo->redoStack()[0].lines[0].elementId, 3);
}

TEST_F(SharedUndoTest, NothingUndoneLeavesBothStacks)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs)});
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"One two"_qs)}, *undo);
    AutomergeDocument other = take(AutomergeDocument::load(host, take(doc.save()), actor('b')));
    // Removes the whole typed " two", so the merged document has nothing left for the undo to take
    // back.
    editElements(other, shownElements(other), {line(1, u"One"_qs)});
    ASSERT_TRUE(doc.merge(other).has_value());

    waitForTask(undo->undo());

    EXPECT_EQ(beeps, 1);
    // The step is used up although it changed nothing: it does not stay for another try, and there
    // is nothing to redo.
    EXPECT_TRUE(undo->undoStack().isEmpty());
    EXPECT_TRUE(undo->redoStack().isEmpty());
}

TEST_F(SharedUndoTest, DeleteThenUndoRevivesTheLineInPlaceAndRedoDeletesIt)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)};
    AutomergeDocument doc = shared(lines);
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({lines[0], lines[2]}, *undo);
    ASSERT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Three"_qs}));

    waitForTask(undo->undo());

    EXPECT_EQ(shownLines(doc), (QList<std::pair<qint64, QString>>{{1, u"One"_qs}, {2, u"Two"_qs}, {3, u"Three"_qs}}));
    // The line came back through an undo and so does not count as restored, unlike a deleted line
    // that a concurrent edit brings back.
    EXPECT_FALSE(take(NativeSharedScriptModel::visibleElements(doc))[1].restored);
    ASSERT_EQ(undo->redoStack().size(), 1);
    EXPECT_EQ(undo->redoStack()[0].structure, (QList<Structure>{NativeSharedUndoStep::Added{2}}));
    waitForTask(undo->redo());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Three"_qs}));
    EXPECT_EQ(undo->undoStack().size(), 1);
}

TEST_F(SharedUndoTest, ADeletionMeetingAConcurrentEditStaysRestoredAndItsUndoDoesNothing)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument doc = shared(lines, 'a');
    // The copy is made before the deletion, so the rewrite below is concurrent with it and does
    // not follow it.
    AutomergeDocument other = take(AutomergeDocument::load(host, take(doc.save()), actor('b')));
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({lines[0]}, *undo);
    editElements(other, lines, {lines[0], line(2, u"Two, rewritten"_qs)});
    ASSERT_TRUE(doc.merge(other).has_value());
    binding.refresh();
    const auto shown = take(NativeSharedScriptModel::visibleElements(doc));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].restored);

    waitForTask(undo->undo());

    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Two, rewritten"_qs}));
    // The deletion has nothing to reverse, so the step is dropped. Unlike a skipped text line,
    // this makes no sound.
    EXPECT_TRUE(undo->undoStack().isEmpty());
    EXPECT_TRUE(undo->redoStack().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SharedUndoTest, AFailedUndoEditBeepsAndStillReversesTheStructure)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    AutomergeDocument doc = shared(lines);
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"One!"_qs)}, *undo);
    ASSERT_EQ(undo->undoStack()[0].lines.size(), 1);
    binding.refusing = true;

    waitForTask(undo->undo());

    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One!"_qs, u"Two"_qs}));
    // The refused text part is not carried over to the redo step, which holds only the structure
    // that was really reversed.
    ASSERT_EQ(undo->redoStack().size(), 1);
    EXPECT_TRUE(undo->redoStack()[0].lines.isEmpty());
    EXPECT_EQ(undo->redoStack()[0].structure, (QList<Structure>{NativeSharedUndoStep::Added{2}}));
}

TEST_F(SharedUndoTest, UndoWhileAnotherIsUnderWayDoesNothing)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs), line(2, u"Two"_qs)});
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"One!"_qs), line(2, u"Two"_qs)}, *undo);
    clock->advance(2);
    binding.send({line(1, u"One!"_qs), line(2, u"Two!"_qs)}, *undo);
    binding.holding = true;

    // The task starts running at once and stops inside performUndo, waiting for released. It is
    // kept in a variable so that it can be finished later.
    QCoro::Task<void> first = undo->undo();
    ASSERT_TRUE(undo->working());
    // A step is still on the stack, but nothing can be undone while another undo is at work.
    EXPECT_FALSE(undo->canUndo());
    waitForTask(undo->undo());
    waitForTask(undo->redo());
    // The step under way has already left the stack, and the two calls above returned without
    // taking the other one.
    EXPECT_EQ(undo->undoStack().size(), 1);
    // holding is cleared first so that a later undo would not wait, and the signal then resumes
    // the suspended one.
    binding.holding = false;
    Q_EMIT binding.released();
    waitForTask(first);

    EXPECT_FALSE(undo->working());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One!"_qs, u"Two"_qs}));
    EXPECT_EQ(undo->undoStack().size(), 1);
    EXPECT_EQ(undo->redoStack().size(), 1);
}

// An undo whose binding threw ends with the exception, here and not in a loop that waits for ever, and
// leaves Undo and Redo working for the next step.
TEST_F(SharedUndoTest, AnUndoWhoseBindingThrewLeavesUndoWorking)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs), line(2, u"Two"_qs)});
    TestBinding binding(doc);
    auto undo = history(&binding);
    binding.send({line(1, u"One!"_qs), line(2, u"Two"_qs)}, *undo);
    clock->advance(2);
    binding.send({line(1, u"One!"_qs), line(2, u"Two!"_qs)}, *undo);
    int changes = 0;
    // Counts the notices during the failed undo: the expected 2 shows that listeners are told even
    // when the binding throws.
    QObject::connect(undo.get(), &NativeSharedUndo::changed, [&] { ++changes; });
    binding.throwing = true;

    EXPECT_THROW(waitForTask(undo->undo()), std::runtime_error);

    EXPECT_FALSE(undo->working());
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(changes, 2);
    binding.throwing = false;
    waitForTask(undo->undo());
    EXPECT_EQ(shownTexts(doc), (QStringList{u"One"_qs, u"Two!"_qs}));
    EXPECT_EQ(undo->redoStack().size(), 1);
}

TEST_F(SharedUndoTest, AStepUndoneAfterItsBindingWentIsDropped)
{
    AutomergeDocument doc = shared({line(1, u"One"_qs)});
    auto binding = std::make_unique<TestBinding>(doc);
    auto undo = history(binding.get());
    binding->send({line(1, u"One!"_qs)}, *undo);
    // The history was given a plain pointer to the binding and must notice by itself that the
    // object is gone.
    binding.reset();

    waitForTask(undo->undo());

    // With no binding to carry it out, the undo ends silently: the step is dropped, no sound is
    // made and the document keeps its text.
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(undo->undoStack().isEmpty());
    EXPECT_TRUE(undo->redoStack().isEmpty());
    EXPECT_EQ(shownTexts(doc), QStringList{u"One!"_qs});
}

} // namespace

#include "SharedUndoTest.moc"
