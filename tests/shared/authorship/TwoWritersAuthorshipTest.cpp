// Two writers' engines over one change log, each with its own actor, store and manual clock, stepped by
// hand so that each interleaving is exact.

#include "../engine/EngineLogSupport.h"
#include "../engine/EngineTestSupport.h"
#include "../engine/SharedChangeRelay.h"

#include "shared/authorship/NativeChangesSince.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

// Runs two engines against one shared log and checks that both end up agreeing on who wrote what,
// on colliding rewrites, on lines deleted while edited, and on what changed since the last
// opening. A writer edits through `write`, which diffs the lines it shows now, and sees the
// other's work after `take`. Leaving an edit unsent on both sides before either flushes is what
// makes two edits concurrent. Checks then loop over both writers, since a result that holds for
// one alone would mean the copies had diverged.
struct Writer {
    QString userId;
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    EngineParts parts;
    std::shared_ptr<CutRelayMember> relay;
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    // Declared after `engine`, so it is destroyed before the engine it was built on.
    std::unique_ptr<EventLog> events;

    // Can be called again after the engine is closed: relay, engine and event log are made anew,
    // while `store` is kept, so the new engine opens over what the earlier one saved.
    void start(SharedChangeRelay& log)
    {
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = userId;
        relay = std::make_shared<CutRelayMember>(log, userId);
        options.transport = relay;
        options.store = store;
        engine = NativeSharedDocumentEngine::make(options);
        // Set up before `open()`, so that events raised during opening are not missed.
        events = std::make_unique<EventLog>(*engine);
        ASSERT_TRUE(waitForTask(engine->open()));
    }

    QList<ScreenplayElement> shown() const
    {
        // Keeps the bare elements, the form an `Elements` edit takes. Versions and the restored
        // mark are left behind, so tests that need those use `visible`.
        QList<ScreenplayElement> lines;
        for (const auto& visible : waitForTask(engine->visibleElements()))
            lines.append(visible.element);
        return lines;
    }

    QList<NativeVisibleElement> visible() const { return waitForTask(engine->visibleElements()); }

    // Turns the shown lines into `after` as the editor would, and lets the change out.
    void write(const std::function<void(QList<ScreenplayElement>&)>& change, bool send = true)
    {
        // Read from the engine at the moment of writing, so `before` and the heads passed with it
        // describe the same script as long as nothing is taken in between the two reads.
        const auto before = shown();
        auto after = before;
        change(after);
        auto editing = engine->edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(engine->heads()), std::nullopt, false}});
        ASSERT_TRUE(waitForTask(std::move(editing)).has_value());
        // With `send` false the edit stays in this writer's engine until a later flush or its
        // upload timer, which lets the other writer edit without having seen it.
        if (send)
            waitForTask(engine->flush());
    }

    void take() { waitForTask(engine->pull()); }

    // Goes through the events recorded since the last `start`. Each non-empty report replaces the
    // one before, so the answer is the first collision of the newest such report, and it is still
    // given after that collision has been resolved.
    std::optional<NativeRewriteCollision> collision() const
    {
        std::optional<NativeRewriteCollision> found;
        for (const auto& event : events->events) {
            if (const auto* c = std::get_if<NativeSharedEngineEvent::Collisions>(&event.value);
                c && !c->collisions.isEmpty())
                found = c->collisions.first();
        }
        return found;
    }
};

class TwoWritersAuthorship : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids must be set before `start`, which copies them into the engine's options and the
        // relay member.
        ann.userId = u"user-ann"_qs;
        ben.userId = u"user-ben"_qs;
        ann.start(log);
        ben.start(log);
    }
    void TearDown() override
    {
        waitForTask(ann.engine->close());
        waitForTask(ben.engine->close());
    }

    // Both rewrite most of the first line while the log is out of reach, and stay away long past the upload
    // delay. The log comes back only once the work the upload timers started is over, so each writer's
    // rewrite goes out on that writer's next flush, not when an engine happens to read the clock.
    void rewriteApart()
    {
        // Both are cut off before either writes, so an upload timer that fires cannot let one
        // rewrite reach the other writer early.
        ann.relay->cut = true;
        ben.relay->cut = true;
        ann.write([](auto& lines) { lines[0].setText(u"It ends now"_qs); }, false);
        ben.write([](auto& lines) { lines[0].setText(u"Ben's start"_qs); }, false);
        // Each writer has a clock of its own, so advancing one does not fire the other's timers.
        ann.parts.clock->advance(5);
        ben.parts.clock->advance(5);
        waitForTask(ann.engine->settled());
        waitForTask(ben.engine->settled());
        ann.relay->cut = false;
        ben.relay->cut = false;
    }

    StartingScript start;
    // Built from `start`, so it must be declared after it. It stands before the writers so that it
    // outlives their relay members, which were made on it.
    SharedChangeRelay log{start.snapshotRow()};
    Writer ann;
    Writer ben;
};

// The id of the starting script's one line, whose text is "It begins."; the ranges checked below
// count from those 10 characters.
constexpr qint64 firstLine = 1'000'000'001;

TEST_F(TwoWritersAuthorship, EachWritersTypingIsTheirsAndTheLastWriterComesFirst)
{
    ann.write([](auto& lines) { lines[0].setText(lines[0].text() + u"ab"_qs); });
    // Ben takes Ann's letters in before typing, so his "c" follows them and is not a concurrent
    // insert at the same place.
    ben.take();
    ben.write([](auto& lines) { lines[0].setText(lines[0].text() + u"c"_qs); });
    ann.take();

    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        const auto runs = waitForTask(writer->engine->authorRuns({{firstLine, u"It begins.abc"_qs}}));
        ASSERT_TRUE(runs.contains(firstLine));
        const auto& line = runs.value(firstLine);
        // The starting text comes ahead of the typed letters with runs of its own, so just the
        // last two runs are checked.
        ASSERT_GE(line.size(), 2);
        // Ranges leave out their end: "It begins." fills 0 to 10, Ann's "ab" 10 to 12 and Ben's
        // "c" 12 to 13.
        EXPECT_EQ(line[line.size() - 2], (NativeAuthorRun{10, 12, u"user-ann"_qs}));
        EXPECT_EQ(line.last(), (NativeAuthorRun{12, 13, u"user-ben"_qs}));
        const auto last = waitForTask(writer->engine->lastAuthors(firstLine));
        ASSERT_GE(last.size(), 2);
        EXPECT_EQ(last[0], u"user-ben"_qs);
        EXPECT_EQ(last[1], u"user-ann"_qs);
        // Text the editor shows that the document does not hold yet has no writer to show.
        EXPECT_TRUE(waitForTask(writer->engine->authorRuns({{firstLine, u"It begins.abcd"_qs}})).isEmpty());
    }
}

TEST_F(TwoWritersAuthorship, ALineBothRewroteAtOnceKeepsBothVersionsUntilOneIsKept)
{
    rewriteApart();
    waitForTask(ann.engine->flush());
    // Ben flushes before he takes anything in, so his rewrite goes out with no knowledge of Ann's.
    waitForTask(ben.engine->flush());
    ann.take();
    ben.take();
    ann.take();

    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        const auto lines = writer->visible();
        ASSERT_EQ(lines.size(), 1);
        ASSERT_EQ(lines[0].versions.size(), 2);
        // Versions are in strict key order, so "version 2" means the same text to both writers,
        // whichever rewrite came in first.
        EXPECT_LT(lines[0].versions[0].key, lines[0].versions[1].key);
        // Each rewrote while out of reach, so each is told of the collision as the other's rewrite comes in.
        EXPECT_TRUE(writer->collision());
    }
    EXPECT_EQ(ann.visible()[0].versions, ben.visible()[0].versions);

    // Ann keeps version 2: both show it and the collision is over.
    const QString kept = ann.visible()[0].versions[1].text;
    // The choice is named by the line's id and the kept text, not by a version's key or position.
    auto resolving = ann.engine->edit({NativeSharedEdit::ResolveCollision{firstLine, kept}});
    ASSERT_TRUE(waitForTask(std::move(resolving)).has_value());
    waitForTask(ann.engine->flush());
    ben.take();
    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        const auto lines = writer->visible();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].element.text(), kept);
        // Once settled, the list may be empty or hold a single version; both mean there is nothing
        // left to choose.
        EXPECT_LT(lines[0].versions.size(), 2);
    }
}

TEST_F(TwoWritersAuthorship, BothKeepingOneVersionAtOnceLeaveOneCopyOnBoth)
{
    rewriteApart();
    waitForTask(ann.engine->flush());
    waitForTask(ben.engine->flush());
    ann.take();
    ben.take();
    ann.take();
    // Makes sure a collision exists, as `versions[0]` below needs one.
    ASSERT_EQ(ann.visible()[0].versions.size(), 2);
    const QString kept = ann.visible()[0].versions[0].text;
    // Both resolve before either flushes, so each choice is made without knowing of the other's.
    for (Writer* writer : {&ann, &ben}) {
        auto resolving = writer->engine->edit({NativeSharedEdit::ResolveCollision{firstLine, kept}});
        ASSERT_TRUE(waitForTask(std::move(resolving)).has_value());
    }
    waitForTask(ann.engine->flush());
    waitForTask(ben.engine->flush());
    ann.take();
    ben.take();
    ann.take();
    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        // Compares the whole text, so two merged copies of the kept version would fail here.
        EXPECT_EQ(writer->visible()[0].element.text(), kept);
    }
}

TEST_F(TwoWritersAuthorship, ALineEditedWhileDeletedComesBackMarkedUntilDismissed)
{
    ann.write([](auto& lines) { lines.append(ScreenplayElement(7, u"action"_qs, u"Second line."_qs)); });
    ben.take();
    // The removal and Ben's edit of the same line are both held back, so neither writer knows of
    // the other's when making it.
    ann.write([](auto& lines) { lines.removeLast(); }, false);
    ben.write([](auto& lines) { lines[1].setText(u"Second line, edited."_qs); }, false);
    waitForTask(ann.engine->flush());
    waitForTask(ben.engine->flush());
    ann.take();
    ben.take();

    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        const auto lines = writer->visible();
        // The edit outlives the deletion: the line is back for both, including Ann, who removed
        // it.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].restored);
    }
    // The engine may have given the new line an id of its own.
    const qint64 restoredId = ann.visible()[1].element.id();
    auto dismissing = ann.engine->edit({NativeSharedEdit::AcknowledgeRestored{restoredId}});
    ASSERT_TRUE(waitForTask(std::move(dismissing)).has_value());
    waitForTask(ann.engine->flush());
    ben.take();
    for (Writer* writer : {&ann, &ben}) {
        SCOPED_TRACE(writer->userId.toStdString());
        const auto lines = writer->visible();
        ASSERT_EQ(lines.size(), 2);
        // Ann alone dismissed the mark, yet it is gone for Ben too, because the dismissal travels
        // through the log like other edits.
        EXPECT_FALSE(lines[1].restored);
    }
}

TEST_F(TwoWritersAuthorship, OnReopeningTheScenesOthersChangedAreListedUnderTheirNames)
{
    ann.write([](auto& lines) { lines[0].setText(lines[0].text() + u" Ann was here."_qs); });
    // A first opening has nothing to compare with.
    const auto first = waitForTask(ann.engine->changesSinceOpened());
    EXPECT_TRUE(std::holds_alternative<NativeChangesSince::FirstOpening>(first.value));
    ann.parts.clock->advance(5);
    waitForTask(ann.engine->close());

    ben.take();
    ben.write([](auto& lines) {
        // A heading and the action below it form one scene, hence one listed change with two
        // element ids.
        lines.append(ScreenplayElement(20, u"scene"_qs, u"EXT. ROOF - DAY"_qs));
        lines.append(ScreenplayElement(21, u"action"_qs, u"Ben looks down."_qs));
    });
    ann.start(log);
    ann.take();
    NativeChangesSince since;
    // The answer may be `NotYet` at first, so each pass moves Ann's clock on and lets Qt deliver
    // its events. After 50 passes the loop gives up and the check for `scenes` fails instead of
    // the test hanging.
    for (int i = 0; i < 50; ++i) {
        since = waitForTask(ann.engine->changesSinceOpened());
        if (!std::holds_alternative<NativeChangesSince::NotYet>(since.value))
            break;
        ann.parts.clock->advance(1);
        QCoreApplication::processEvents();
    }
    const auto* scenes = std::get_if<QList<NativeSceneChange>>(&since.value);
    ASSERT_NE(scenes, nullptr);
    // Ann's own addition to the first line, made before she closed, is not listed.
    ASSERT_EQ(scenes->size(), 1);
    EXPECT_EQ(scenes->first().authors, (QList<std::optional<QString>>{u"user-ben"_qs}));
    EXPECT_EQ(scenes->first().elementIds.size(), 2);
}

} // namespace
