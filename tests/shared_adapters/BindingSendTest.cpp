// The binding's sending side against a scripted engine: one send at a time with triggers folded, the
// ladder of fallback modes and what each attempt logs, engine changes taken in serial order, an edit
// refused for its size drawn back, and disposal.

#include "AdaptersTestSupport.h"

#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared/model/NativeSharedUndo.h"
#include "support/TaskWait.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using Binding = NativeSharedEditorBinding;
using Kind = NativeSharedEngineError::Kind;

// Repeats one character into the 64 hex digits of a change hash, so `digit` has to be a hex
// character or there is no value to take. Two heads are equal exactly when their digits are, which
// lets a test name a version of the script by one character.
AutomergeHeads bindingSendHeadsOf(char digit)
{
    return AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, QChar::fromLatin1(digit))).value()};
}

// Builds what the engine reports after another writer's change. The event carries the whole
// script, not a difference, while `changed` names line ids separately. Serial and heads are passed
// independently, so a test can pair them freely, such as two events with serial 5 and different
// heads.
NativeSharedEngineEvent bindingSendRemoteEvent(const QList<ScreenplayElement>& lines, qint64 serial, char heads,
                                               QSet<qint64> changed = {})
{
    NativeSharedRemoteChange change;
    change.heads = bindingSendHeadsOf(heads);
    for (const ScreenplayElement& line : lines)
        change.elements.append(NativeVisibleElement{line, false, {}});
    change.changedIds = std::move(changed);
    change.serial = serial;
    return NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}};
}

// Which mode an edit was built in.
QString modeOf(const NativeSharedEdit& edit)
{
    // The optional `placement` separates the two rendered forms, so a case that expects plain
    // "rendered" also proves that no placement went with the edit.
    if (const auto* elements = std::get_if<NativeSharedEdit::Elements>(&edit.value))
        return elements->placement ? u"rendered+shadows"_s : u"rendered"_s;
    // A retry still knows where its lines were placed from; a forced edit carries no such origin.
    if (const auto* here = std::get_if<NativeSharedEdit::ElementsHere>(&edit.value))
        return here->placedFrom ? u"retry"_s : u"forced"_s;
    return u"other"_s;
}

// Ties a real document and binding to an engine that holds each send open until the test calls
// `answer`, or until `autoAnswer` replies for it. That open flight is what lets the tests act
// between a send and its result.
class BindingSend : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        document.setInitialModel(script(lines));
        // The binding starts at heads '1' over a document that already holds the three lines. The
        // nullopt stands where the last test passes a `Carried`, so this binding takes nothing
        // over from an earlier one.
        binding = std::make_unique<Binding>(
            engine, nullptr, &document, bindingSendHeadsOf('1'), &undo, Binding::defaultPasteLimit, std::nullopt,
            [this](NativeSharedEditorProblem problem) { problems.append(problem); }, std::make_shared<ManualClock>(),
            [] {});
    }

    // The writer's edit of line `index`, through the document as the editor makes it.
    void retype(qsizetype index, const QString& text)
    {
        QList<ScreenplayElement> next = document.model().elements;
        next[index].setText(text);
        // Copied before `replaceElements`, since afterwards the document no longer holds the old
        // lines that `localChange` has to be given.
        const QList<ScreenplayElement> previous = document.model().elements;
        document.replaceElements(next);
        // No edited range is given here; the test of a line changed beyond the typed range passes
        // one.
        binding->localChange(std::nullopt, previous, next);
    }

    // Ids run from 1 while `retype` takes an index from 0: `retype(1, ...)` edits the line with id
    // 2, and id 2 is what shadows and changed ids use for it.
    QList<ScreenplayElement> lines{line(1, u"One"_s), line(2, u"Two"_s), line(3, u"Three"_s)};
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    QUndoStack undo;
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
    QList<NativeSharedEditorProblem> problems;
    // Declared last so that it is destroyed first, while the engine, undo stack, document and
    // problem list it was given still exist.
    std::unique_ptr<Binding> binding;
};

TEST_F(BindingSend, ThreeKeystrokesDuringASendMakeOneMoreSend)
{
    retype(0, u"One!"_s);
    // The first edit is sent at once and stays unanswered, so the next three can only be noted as
    // a wanted trigger.
    ASSERT_EQ(engine->calls.size(), 1u);
    retype(0, u"One!!"_s);
    retype(0, u"One!!!"_s);
    retype(0, u"One!!!!"_s);
    EXPECT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(binding->wanted(), Binding::Trigger::typing);

    // The landing ends the flight and starts the folded send by itself. That send runs from the
    // text that landed, "One!", to the newest text, "One!!!!"; the two texts between are never
    // sent.
    engine->answer(landed(1));
    ASSERT_EQ(engine->calls.size(), 2u);
    const auto& second = std::get<NativeSharedEdit::Elements>(engine->calls[1]->edit.value);
    EXPECT_EQ(second.before[0].text(), u"One!"_s);
    EXPECT_EQ(second.after[0].text(), u"One!!!!"_s);
    engine->answer(landed(2));
    // With the base caught up to the document, the second landing has nothing left to send.
    EXPECT_EQ(engine->calls.size(), 2u);
    EXPECT_FALSE(binding->hasUnsent());
    EXPECT_EQ(binding->base()[0].text(), u"One!!!!"_s);
}

// A keystroke whose tidying turned a continuation mark two lines further on: that line went to the document
// with the keystroke, so it goes to the engine with it too, and the window shows nothing the others lack.
TEST_F(BindingSend, ALineTheEditorChangedBeyondTheTypedRangeGoesWithTheEdit)
{
    const QList<ScreenplayElement> previous = document.model().elements;
    QList<ScreenplayElement> next = previous;
    next[0].setText(u"One!"_s);
    next[2].setText(u"Three (CONT'D)"_s);
    document.replaceElements(next);
    // The range covers only the "!" at offset 3 of the first line, yet the third line differs as
    // well. An edit cut down to the range would leave "Three (CONT'D)" on this writer's screen
    // alone.
    binding->localChange(EditedRange{3, 1}, previous, next);
    ASSERT_EQ(engine->calls.size(), 1u);
    const auto& sent = std::get<NativeSharedEdit::Elements>(engine->calls[0]->edit.value);
    EXPECT_EQ(textsOf(sent.after), (QStringList{u"One!"_s, u"Two"_s, u"Three (CONT'D)"_s}));
    EXPECT_EQ(textsOf(binding->pending()), textsOf(next));
    engine->answer(landed(1));
    EXPECT_FALSE(binding->hasUnsent());
}

TEST_F(BindingSend, AFailedFlightPumpsTheStrongestTriggerWanted)
{
    retype(0, u"One!"_s);
    binding->pump(Binding::Trigger::render);
    binding->pump(Binding::Trigger::typing);
    // The weaker typing trigger came later but does not displace render.
    EXPECT_EQ(binding->wanted(), Binding::Trigger::render);

    // The refusal alone starts the next send, because a trigger was wanted during the flight. With
    // none wanted, the lines would wait, as the ladder tests rely on.
    engine->answer(refused(Kind::editNotApplied));
    // The render pump of unsent lines sends the whole chain at once.
    ASSERT_EQ(engine->calls.size(), 2u);
    EXPECT_EQ(modeOf(engine->calls[1]->edit), u"rendered"_s);
}

// Each case: whether another writer's change arrived first, and the answers the attempts get in turn.
struct LadderCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the suite.
    const char* name;
    bool remoteFirst;
    QList<std::optional<Kind>> answers; // none: lands
    QStringList modes;
    // One for each refused attempt, whatever the mode.
    int failedLogs;
    // Counts a forced edit that landed, not one that was merely tried: `everyModeFails` reaches
    // "forced" and still expects 0.
    int forcedLogs;
    bool unsentAfter;
};

class BindingLadder : public BindingSend, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(BindingLadder, TriesTheModesInOrderAndLogsEachFailure)
{
    const LadderCase& c = GetParam();
    // A first typing send that fails leaves the lines unsent for the next trigger.
    retype(1, u"Two!"_s);
    engine->answer(refused(Kind::editNotApplied));
    // Drops the log entry of the setup's refusal, so the counts below cover the ladder alone.
    problems.clear();
    const auto firstCall = engine->calls.size();

    qsizetype answered = 0;
    engine->autoAnswer = [&](const NativeSharedEdit&) -> NativeSharedEditing::Outcome {
        // Past the end of the list `value` gives an empty optional, which lands. An attempt too
        // many therefore shows up as an extra mode rather than an out-of-range read.
        const std::optional<Kind> kind = c.answers.value(answered++);
        if (!kind) {
            NativeSharedEditResult result;
            result.serial = 9;
            return result;
        }
        return refused(*kind);
    };
    // The remote event both triggers the send and moves the heads from '1' to '2', which is what
    // makes a retry possible. A flush leaves the heads alone, so the ladder goes straight from
    // rendered to forced.
    if (c.remoteFirst)
        engine->send(bindingSendRemoteEvent(lines, 1, '2'));
    else
        binding->pump(Binding::Trigger::flush);

    QStringList modes;
    for (qsizetype i = firstCall; i < qsizetype(engine->calls.size()); ++i)
        modes.append(modeOf(engine->calls[i]->edit));
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(problems.count(NativeSharedEditorProblem::editFailed), c.failedLogs);
    EXPECT_EQ(problems.count(NativeSharedEditorProblem::editForced), c.forcedLogs);
    EXPECT_EQ(binding->hasUnsent(), c.unsentAfter);
}

// Traced for `newHeadsOnlyForcedLands`: rendered and retry are refused, giving two failures, then
// forced lands, giving one forced entry and nothing unsent. `closedStopsAtOnce` has new heads too,
// but a closed engine ends the ladder after the first attempt and the line stays unsent.
INSTANTIATE_TEST_SUITE_P(
    Modes, BindingLadder,
    ::testing::Values(
        LadderCase{"sameHeadsForcedLands",
                   false,
                   {Kind::editNotApplied, std::nullopt},
                   {u"rendered"_s, u"forced"_s},
                   1,
                   1,
                   false},
        LadderCase{
            "newHeadsRetryLands", true, {Kind::editNotApplied, std::nullopt}, {u"rendered"_s, u"retry"_s}, 1, 0, false},
        LadderCase{"newHeadsOnlyForcedLands",
                   true,
                   {Kind::editNotApplied, Kind::editNotApplied, std::nullopt},
                   {u"rendered"_s, u"retry"_s, u"forced"_s},
                   2,
                   1,
                   false},
        LadderCase{"closedStopsAtOnce", true, {Kind::closed}, {u"rendered"_s}, 1, 0, true},
        LadderCase{
            "everyModeFails", false, {Kind::editNotApplied, Kind::notOpen}, {u"rendered"_s, u"forced"_s}, 2, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindingSend, AForcedLandingReplacesTheShadows)
{
    NativeTextShadow kept;
    retype(1, u"Two!"_s);
    NativeSharedEditResult first;
    first.serial = 1;
    first.shadows.insert(2, kept);
    first.shadows.insert(3, kept);
    engine->answer(first);
    ASSERT_EQ(binding->shadows().keys(), (QList<qint64>{2, 3}));

    retype(1, u"Two!!"_s);
    engine->answer(refused(Kind::editNotApplied)); // the typing send fails; the lines wait
    qsizetype attempt = 0;
    engine->autoAnswer = [&](const NativeSharedEdit&) -> NativeSharedEditing::Outcome {
        // Refuses the rendered attempt and lets the forced one land.
        if (attempt++ < 1)
            return refused(Kind::editNotApplied);
        NativeSharedEditResult result;
        result.serial = 2;
        // Only id 1 is returned, so merging with the earlier shadows would give 1, 2, 3. The
        // expected single key shows that the old set is dropped.
        result.shadows.insert(1, kept);
        return result;
    };
    binding->pump(Binding::Trigger::flush);
    EXPECT_EQ(binding->shadows().keys(), (QList<qint64>{1}));
}

TEST_F(BindingSend, EngineChangesAreTakenInSerialOrder)
{
    engine->send(bindingSendRemoteEvent(lines, 1, 'a'));
    ASSERT_TRUE(binding->changesComplete()); // rendered
    retype(0, u"One!"_s);                    // holds a send in flight, so nothing renders meanwhile
    engine->send(bindingSendRemoteEvent(lines, 5, '5', {1}));
    EXPECT_FALSE(binding->changesComplete()); // 5 after 1 skipped three
    EXPECT_EQ(binding->latest().serial, 5);

    // Serial 4 is behind the 5 already taken, so neither its heads nor its changed id is used.
    engine->send(bindingSendRemoteEvent(lines, 4, '4', {2}));
    EXPECT_EQ(binding->latest().heads, bindingSendHeadsOf('5'));
    EXPECT_FALSE(binding->changedSinceRender().contains(2));

    // An equal serial replaces the heads but adds no changed ids. Id 3 is used again with serial 7
    // below, where a newer serial does record it.
    engine->send(bindingSendRemoteEvent(lines, 5, '6', {3}));
    EXPECT_EQ(binding->latest().heads, bindingSendHeadsOf('6'));
    EXPECT_FALSE(binding->changedSinceRender().contains(3));

    engine->send(bindingSendRemoteEvent(lines, 7, '7', {3}));
    EXPECT_TRUE(binding->changedSinceRender().contains(3));
}

TEST_F(BindingSend, ARunOfRemoteChangesThatQueuedUpIsDrawnOnceWithTheLastOfThem)
{
    // Drawn lines are content changes; the stats recount that follows them publishes a changed() of its own,
    // which may come at once when the count is done before the document waits for it.
    int writes = 0;
    QObject::connect(&document, &ScreenplayDocument::contentChanged, [&] { ++writes; });
    // Each script builds on the one before, so drawing the last alone shows both writers' changes.
    QList<ScreenplayElement> first = lines;
    first[1].setText(u"Two, Ada"_s);
    QList<ScreenplayElement> second = first;
    second[2].setText(u"Three, Ben"_s);

    NativeSharedEngineEvent waiting = bindingSendRemoteEvent(first, 1, '2', {2});
    std::get<NativeSharedEngineEvent::Remote>(waiting.value).anotherWaits = true;
    engine->send(waiting);
    EXPECT_EQ(writes, 0) << "the change with another behind it is left to that one";
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));

    engine->send(bindingSendRemoteEvent(second, 2, '3', {3}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"One"_s, u"Two, Ada"_s, u"Three, Ben"_s}));
    EXPECT_EQ(binding->renderedHeads(), bindingSendHeadsOf('3'));
    // Serial 1 was taken in although it was not drawn, so serial 2 leaves no gap.
    EXPECT_TRUE(binding->changesComplete());
}

TEST_F(BindingSend, RenderingWaitsForTheReadingOfTheLandedEdit)
{
    retype(0, u"One!"_s);
    engine->answer(landed(3));
    QList<ScreenplayElement> remote = lines;
    remote[2].setText(u"Three, remote"_s);
    // This script still reads "One" in its first line; drawing it would take the writer's landed
    // "One!" off the screen until serial 3 arrived.
    engine->send(bindingSendRemoteEvent(remote, 2, '2', {3})); // older than the landed edit
    EXPECT_EQ(document.model().elements[2].text(), u"Three"_s);

    QList<ScreenplayElement> after = remote;
    after[0].setText(u"One!"_s);
    // Serial 3 reaches the landed edit and contains it, so the remote line held back before is
    // drawn now as well.
    engine->send(bindingSendRemoteEvent(after, 3, '3', {1}));
    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"One!"_s, u"Two"_s, u"Three, remote"_s}));
    EXPECT_EQ(binding->renderedHeads(), bindingSendHeadsOf('3'));
}

TEST_F(BindingSend, AnEditTooLargeToSealIsDrawnBackAndTold)
{
    QString notice;
    binding->setOnNotice([&](const QString& text) { notice = text; });
    // The engine's own view of the script, which the binding draws back once the edit is refused.
    engine->shownNow = {bindingSendHeadsOf('1'), {}};
    for (const ScreenplayElement& line : lines)
        engine->shownNow.elements.append(NativeVisibleElement{line, false, {}});

    retype(1, QString(40, u'x'));
    engine->answer(refused(Kind::tooLargeToSeal));

    EXPECT_EQ(textsOf(document.model().elements), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
    EXPECT_EQ(notice, u"That's too much text to add to a shared script at once."_s);
    // Unlike an edit that was not applied, this one is given up: nothing waits to be resent, undo
    // holds no step for it, and the writer gets a notice instead of a logged problem.
    EXPECT_FALSE(binding->hasUnsent());
    EXPECT_TRUE(Binding::sameLines(binding->pending(), lines));
    EXPECT_TRUE(binding->sharedHistory().undoStack().isEmpty());
    EXPECT_TRUE(problems.isEmpty());

    // The next keystroke is made against the engine's text.
    retype(1, u"Two?"_s);
    const auto& next = std::get<NativeSharedEdit::Elements>(engine->calls.back()->edit.value);
    EXPECT_EQ(next.before[1].text(), u"Two"_s);
}

TEST_F(BindingSend, DisposalSendsUnsentLinesThenRefusesPerforms)
{
    retype(0, u"One!"_s);
    engine->answer(refused(Kind::editNotApplied));
    ASSERT_TRUE(binding->hasUnsent());
    // Set before `dispose`, which makes one more send: while the test waits for that task it
    // cannot call `answer` itself.
    engine->autoAnswer = [](const NativeSharedEdit&) { return landed(1); };

    waitForTask(binding->dispose());
    // The refused typing send and the one made by disposal.
    EXPECT_EQ(engine->calls.size(), 2u);
    EXPECT_FALSE(binding->hasUnsent());
    EXPECT_TRUE(engine->handlers.empty());

    // A disposed binding answers with a closed error of its own, since it has already let go of
    // the engine's handlers.
    const auto outcome = waitForTask(binding->perform({NativeSharedEdit::AcknowledgeRestored{1}}));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(std::get<NativeSharedEngineError>(outcome.error()).kind, Kind::closed);
}

TEST_F(BindingSend, ACarriedBindingWithNothingUnsentStartsClean)
{
    // Base and pending lines are the same, so there is nothing to send.
    const Binding::Carried same{lines, lines, bindingSendHeadsOf('1'), {}};
    Binding quiet(engine, nullptr, &document, bindingSendHeadsOf('1'), &undo, Binding::defaultPasteLimit, same,
                  [](auto) {});
    EXPECT_FALSE(quiet.hasUnsent());
    EXPECT_TRUE(engine->calls.empty());

    QList<ScreenplayElement> typed = lines;
    typed[0].setText(u"One, carried"_s);
    // Here the pending lines differ from the base, and building the binding is enough to send
    // them, with no edit or pump.
    const Binding::Carried unsent{lines, typed, bindingSendHeadsOf('1'), {}};
    Binding carrying(engine, nullptr, &document, bindingSendHeadsOf('1'), &undo, Binding::defaultPasteLimit, unsent,
                     [](auto) {});
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(std::get<NativeSharedEdit::Elements>(engine->calls[0]->edit.value).after[0].text(), u"One, carried"_s);
    // Ends the flight that construction began before `carrying` goes out of scope.
    engine->answer(landed(1));
}

} // namespace
