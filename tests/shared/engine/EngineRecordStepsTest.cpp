// The steps after a local record: a save writes what changed since the record rather than the record again,
// whatever the script's length; a returning opening takes them in after the record, with the record's lines
// followed through them; and a step the store refuses has the next save write the record whole.
#include "ServedScript.h"
#include "ShownLinesProbe.h"

#include "shared/engine/ShownLinesRecord.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A script of `lines` lines as the service's snapshot, and an engine of this writer opened from it, which
// writes its first record as it opens.
struct SteppedScript : ServedScript {
    explicit SteppedScript(int lines)
        : ServedScript(linesOfAction(lines))
    {}

    static QList<ScreenplayElement> linesOfAction(int lines)
    {
        QList<ScreenplayElement> elements;
        for (int n = 0; n < lines; ++n)
            elements.append(
                line(1'000'000'001 + n, u"Line %1 of the script, as long as a line of action runs."_s.arg(n)));
        return elements;
    }

    // Appends to line `index` as the writer types and sends it.
    void type(qsizetype index, const QString& text)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(engine->visibleElements()))
            before.append(visible.element);
        auto after = before;
        after[index].setText(after[index].text() + text);
        ASSERT_TRUE(waitForTask(engine->edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(engine->heads()), std::nullopt, false}})));
        waitForTask(engine->flush());
    }
    // Lets the save come due.
    void save()
    {
        parts.clock->advance(2);
        waitForTask(engine->settled());
    }
    void typeAndSave(qsizetype index, const QString& text)
    {
        type(index, text);
        save();
    }

    NativeSharedLocalRecord record() { return parts.store->record(ScriptId).value_or(NativeSharedLocalRecord()); }
    QList<NativeSharedRecordStep> steps() { return parts.store->heldSteps(ScriptId); }
    QString lineText(qsizetype index) { return waitForTask(engine->visibleElements()).value(index).element.text(); }
};

} // namespace

// A few words typed into a script of 20 lines and into one of 2,000: each save appends a step of the same
// size and leaves the record as it was, where it wrote the whole record, a hundred times larger, again.
TEST(EngineRecordSteps, ASaveAppendsWhatChangedWhateverTheScriptsLength)
{
    struct Written {
        qsizetype record = 0;
        QList<qsizetype> steps;
    };
    QMap<int, Written> written;
    for (const int lines : {20, 2'000}) {
        SCOPED_TRACE(lines);
        SteppedScript local(lines);
        const NativeSharedLocalRecord first = local.record();
        ASSERT_FALSE(first.snapshotCt.isEmpty());

        for (const QString& word : {u" One."_s, u" Two."_s, u" Three."_s})
            local.typeAndSave(lines - 1, word);

        EXPECT_EQ(local.record(), first);
        written[lines].record = first.snapshotCt.size();
        for (const NativeSharedRecordStep& step : local.steps())
            written[lines].steps.append(step.changesCt.size());
        ASSERT_EQ(written[lines].steps.size(), 3);
        local.reopenOffline();
        EXPECT_TRUE(local.lineText(lines - 1).endsWith(u" One. Two. Three."_s));
        auto [shown, read] = ShownLinesProbe::linesAndRebuilt(*local.engine);
        EXPECT_EQ(shown, read);
    }
    EXPECT_GT(written[2'000].record, 50 * written[20].record);
    EXPECT_EQ(written[2'000].steps, written[20].steps);
}

// The lines a record kept at its heads, followed through its steps' changes: a returning opening shows the
// record's lines where no step changed them (marked here so that a reading of the document would show),
// and the lines the steps changed as the document reads them; the engine stands where the last step did.
TEST(EngineRecordSteps, AReturningOpeningFollowsTheRecordsLinesThroughItsSteps)
{
    // Long enough that two typed changes stay within the tail's bound (a quarter of the saved script).
    SteppedScript local(40);
    // The record's lines with the first line's text marked, as an opening that takes them would show it.
    const NativeSharedLocalRecord first = local.record();
    ShownLines lines = ShownLinesProbe::linesAndRebuilt(*local.engine).first;
    const NativeObjectIdentity marked = *lines.items.first();
    NativeVisibleElement line = lines.shown.value(marked);
    line.element.setText(u"As the record kept it."_s);
    lines.shown.insert(marked, line);
    lines.recompute();
    NativeSharedLocalRecord withMarked = first;
    withMarked.shownCt =
        sealSnapshot(*ShownLinesRecord::write(lines, ShownLinesProbe::heads(*local.engine)), u"user-1"_s);
    local.parts.store->put(withMarked);

    local.typeAndSave(2, u" Typed later."_s);
    local.typeAndSave(1, u" And here."_s);
    ASSERT_EQ(local.steps().size(), 2);
    const AutomergeHeads heads = ShownLinesProbe::heads(*local.engine);
    const qint64 lastSeq = local.engine->lastSeq();

    local.reopenOffline();

    EXPECT_EQ(ShownLinesProbe::heads(*local.engine), heads);
    EXPECT_EQ(local.engine->lastSeq(), lastSeq);
    EXPECT_EQ(local.lineText(0), u"As the record kept it."_s);
    EXPECT_TRUE(local.lineText(1).endsWith(u" And here."_s));
    EXPECT_TRUE(local.lineText(2).endsWith(u" Typed later."_s));
    // Nothing came in since: neither the record nor a step is written again.
    local.parts.clock->advance(2);
    waitForTask(local.engine->settled());
    EXPECT_EQ(local.steps().size(), 2);
}

// Steps another record left (written before the record was replaced) are passed over, and a step the store
// refused may lie cut short, hiding what would come after it: the next save writes the record whole.
TEST(EngineRecordSteps, AStepRefusedOrLeftByAnotherRecordNeverHidesTyping)
{
    SteppedScript local(40);
    NativeSharedRecordStep stale = NativeSharedRecordStep{};
    stale.documentId = ScriptId;
    stale.recordHash = QString(64, u'0');
    stale.lastSeq = 99;
    stale.changesCt = u"not for this record"_s;
    ASSERT_TRUE(waitForTask(local.parts.store->inner().appendStep(stale)));
    local.typeAndSave(0, u" First."_s);
    ASSERT_EQ(local.steps().size(), 2);
    local.reopenOffline();
    EXPECT_TRUE(local.lineText(0).endsWith(u" First."_s));
    EXPECT_NE(local.engine->lastSeq(), 99);
    const NativeSharedLocalRecord before = local.record();

    local.type(0, u" Refused."_s);
    local.parts.store->inner().setFailing(true); // the step is the next write
    local.save();
    ASSERT_FALSE(local.parts.store->inner().isFailing());
    ASSERT_EQ(local.steps().size(), 2) << "the stale step and the first only";
    local.save();

    EXPECT_NE(local.record().snapshotCt, before.snapshotCt);
    EXPECT_TRUE(local.steps().isEmpty());
    local.reopenOffline();
    EXPECT_TRUE(local.lineText(0).endsWith(u" First. Refused."_s));
}
