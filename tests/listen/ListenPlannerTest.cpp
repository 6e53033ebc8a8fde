/*
 * Runs a script through the planner and checks who speaks, which voice reads whom, and how the
 * text is cut into chunks. Most tests go through the planner script shipped as a resource:
 * elements and voices go in, and speakers, cast, options and plan come back together. The later
 * tests replace that script with a few lines of JavaScript, to pin what crosses between C++ and
 * the script and how each kind of failure is reported. The last one runs a separate program,
 * because it is about what happens when a process ends.
 */
#include "listen/planner/NativeListenPlanner.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Planner = NativeListenPlanner;
using namespace NativeListenAPI;

namespace {

ScreenplayElement scriptElement(qint64 id, const char* type, const char* text)
{
    return ScreenplayElement(id, QString::fromLatin1(type), QString::fromUtf8(text));
}

// The ids run v1, v2 and so on in the order offered. The casting tests depend on that order,
// because free voices are handed out from the front.
QList<Voice> voices(int count)
{
    QList<Voice> list;
    for (int n = 1; n <= count; ++n)
        list.append(Voice{u"v%1"_s.arg(n), u"Voice %1"_s.arg(n), u"d"_s});
    return list;
}

std::shared_ptr<Planner> planner()
{
    auto made = Planner::load(QString::fromLatin1(Planner::defaultResource));
    // The message is built even when the load succeeds, so it must not ask for an error that is
    // not there; hence the conditional.
    EXPECT_TRUE(made) << (made ? "" : made.error().description().toStdString());
    return made ? *made : nullptr;
}

Planner::Planned plan(const QList<ScreenplayElement>& elements, int voiceCount = 4,
                      std::optional<Cast> cast = std::nullopt, Options options = {},
                      std::optional<qint64> start = std::nullopt)
{
    // The temporary pointer from planner() lives until the end of this full expression, so the
    // planner outlasts the wait. Splitting the call from the wait would need a named pointer to
    // keep it alive.
    auto planned = waitForTask(planner()->prepare(elements, voices(voiceCount), cast, options, start));
    EXPECT_TRUE(planned) << (planned ? "" : planned.error().description().toStdString());
    return planned ? *planned : Planner::Planned{};
}

QStringList names(const QList<Speaker>& speakers)
{
    QStringList list;
    for (const Speaker& speaker : speakers)
        list.append(speaker.name);
    return list;
}

QList<qint64> elementsOf(const Chunk& chunk)
{
    QList<qint64> ids;
    for (const Input& input : chunk.inputs)
        ids.append(input.elementId);
    return ids;
}

// Two scenes: a kitchen with Mary and Bob speaking at once, then a street with a voice-over.
QList<ScreenplayElement> twoSceneScript()
{
    // The dual mark goes on the cue, not on the dialogue under it. It changes nothing in the order
    // of reading: element 7 still follows element 5.
    ScreenplayElement dualBob = scriptElement(6, "character", "BOB");
    dualBob.setDualDialogue(DualDialogueSide::Right);
    return {
        scriptElement(1, "scene", "INT. KITCHEN - NIGHT"),
        scriptElement(2, "action", "Rain on the window."),
        scriptElement(3, "character", "MARY"),
        scriptElement(4, "parenthetical", "(whispering)"),
        scriptElement(5, "dialogue", "Did you hear that?"),
        dualBob,
        scriptElement(7, "dialogue", "Hear what?"),
        scriptElement(8, "transition", "CUT TO:"),
        scriptElement(9, "scene", "EXT. STREET - DAY"),
        scriptElement(10, "character", "MARY (V.O.)"),
        scriptElement(11, "dialogue", "It was the last time."),
        scriptElement(12, "character", "BOB (CONT'D)"),
        scriptElement(13, "dialogue", "It always is."),
    };
}

} // namespace

TEST(ListenPlannerTest, SpeakersComeFromTheCuesWithoutExtensions)
{
    // MARY and MARY (V.O.) count as one speaker, as do BOB and BOB (CONT'D), listed in order of
    // first cue. Mary's two lines are elements 5 and 11; Bob's characters are those of his
    // dialogue alone, 10 + 13 = 23.
    const Planner::Planned planned = plan(twoSceneScript());

    EXPECT_EQ(names(planned.speakers), QStringList({u"MARY"_s, u"BOB"_s}));
    EXPECT_EQ(planned.speakers[0].lines, 2);
    EXPECT_EQ(planned.speakers[1].characters,
              qint64(QString(u"Hear what?"_s).size() + QString(u"It always is."_s).size()));
}

TEST(ListenPlannerTest, NewSpeakersGetDistinctVoicesApartFromTheNarrator)
{
    // Three voices are exactly enough for a narrator and two speakers, so a voice used twice or
    // skipped would show up here.
    const Planner::Planned planned = plan(twoSceneScript(), 3);

    EXPECT_EQ(planned.cast.narrator, u"v1"_s);
    EXPECT_EQ(planned.cast.characters.value(u"MARY"_s), u"v2"_s);
    EXPECT_EQ(planned.cast.characters.value(u"BOB"_s), u"v3"_s);
    EXPECT_TRUE(planned.plan.uncast.isEmpty());
}

TEST(ListenPlannerTest, ASavedCastIsKeptWhileItsVoicesAreOffered)
{
    // The saved narrator takes v4 and Bob v2, which leaves v1 and v3. Mary's saved voice is not
    // among the four offered, so she is cast anew and gets v1.
    const Cast saved{u"v4"_s, {{u"BOB"_s, u"v2"_s}, {u"MARY"_s, u"gone"_s}}};

    const Planner::Planned planned = plan(twoSceneScript(), 4, saved);

    EXPECT_EQ(planned.cast.narrator, u"v4"_s);
    EXPECT_EQ(planned.cast.characters.value(u"BOB"_s), u"v2"_s);
    EXPECT_EQ(planned.cast.characters.value(u"MARY"_s), u"v1"_s) << "the first voice nobody reads yet";
}

TEST(ListenPlannerTest, ChunksFollowScenesAndCarryTheirContext)
{
    const Planner::Planned planned = plan(twoSceneScript());

    // The checks below index both chunks, so a wrong count has to end the test here.
    ASSERT_EQ(planned.plan.chunks.size(), 2);
    EXPECT_EQ(planned.plan.chunks[0].sceneElementId, 1);
    // Heading 1 names the scene without being read, and the cues, the parenthetical and the
    // transition CUT TO: give no input of their own. The parenthetical turns into a tag in front
    // of the line it belongs to.
    EXPECT_EQ(elementsOf(planned.plan.chunks[0]), QList<qint64>({2, 5, 7}));
    EXPECT_EQ(planned.plan.chunks[0].inputs[1].text, u"[whispers] Did you hear that?"_s);
    EXPECT_EQ(planned.plan.chunks[0].inputs[1].speaker, u"MARY"_s);
    EXPECT_EQ(planned.plan.chunks[0].inputs[0].speaker, u"NARRATOR"_s);
    EXPECT_EQ(planned.plan.chunks[1].sceneElementId, 9);
    // The context reaches across the scene break to the nearest text that is read: back past the
    // transition to element 7, and forward past the heading to element 11. The first chunk has
    // nothing before it, so its previous text is absent rather than empty.
    EXPECT_EQ(planned.plan.chunks[1].previousText, u"Hear what?"_s);
    EXPECT_EQ(planned.plan.chunks[0].futureText, u"It was the last time."_s);
    EXPECT_FALSE(planned.plan.chunks[0].previousText);
    qint64 total = 0;
    for (const Chunk& chunk : planned.plan.chunks)
        total += chunk.characters;
    EXPECT_EQ(planned.plan.characters, total);
}

TEST(ListenPlannerTest, SceneHeadingsAreReadOnlyWhenAsked)
{
    struct Case {
        bool read;
        QList<qint64> firstChunk;
    };
    // The heading joins as the first input of its own scene's chunk, and the options used come
    // back with the plan.
    for (const Case& c : {Case{false, {2, 5, 7}}, Case{true, {1, 2, 5, 7}}}) {
        const Planner::Planned planned = plan(twoSceneScript(), 4, std::nullopt, Options{c.read, false});

        EXPECT_EQ(elementsOf(planned.plan.chunks[0]), c.firstChunk) << c.read;
        EXPECT_EQ(planned.options.readSceneHeadings, c.read);
    }
}

TEST(ListenPlannerTest, AScriptWithoutCuesIsAllNarrator)
{
    const Planner::Planned planned =
        plan({scriptElement(1, "action", "A field."), scriptElement(2, "action", "Wind.")});

    EXPECT_TRUE(planned.speakers.isEmpty());
    EXPECT_TRUE(planned.cast.characters.isEmpty());
    ASSERT_EQ(planned.plan.chunks.size(), 1);
    // Without a heading there is no scene to name, so the id is empty instead of pointing at the
    // first element.
    EXPECT_FALSE(planned.plan.chunks[0].sceneElementId);
    EXPECT_EQ(planned.plan.chunks[0].inputs[1].voiceId, u"v1"_s);
}

TEST(ListenPlannerTest, TheFirstChunkIsShortAndTheStartBeginsAChunk)
{
    QList<ScreenplayElement> long_;
    long_.append(scriptElement(1, "scene", "INT. HALL - DAY"));
    for (int n = 0; n < 30; ++n)
        long_.append(
            scriptElement(10 + n, "action", "A long line of action that goes on for a while, about eighty chars."));

    // A line has 67 characters, so three lines make 201 and fit within 240, while a fourth would
    // make 268. The first chunk is held to that limit; the second may grow past it.
    const Planner::Planned fromTop = plan(long_);
    // Element 25 is the sixteenth of the thirty lines, in the middle of the scene, so a chunk
    // beginning there comes from the requested start and not from a heading.
    const Planner::Planned fromCursor = plan(long_, 4, std::nullopt, {}, 25);

    EXPECT_LE(fromTop.plan.chunks[0].characters, 240);
    EXPECT_GT(fromTop.plan.chunks[1].characters, 240);
    // The loop checks nothing if no chunk begins at element 25; the flag turns that case into a
    // failure.
    bool cut = false;
    for (const Chunk& chunk : fromCursor.plan.chunks) {
        if (chunk.inputs.first().elementId == 25) {
            cut = true;
            EXPECT_LE(chunk.characters, 240);
        }
    }
    EXPECT_TRUE(cut);
}

TEST(ListenPlannerTest, OmittedElementsAreNotRead)
{
    ScreenplayElement omitted = scriptElement(2, "action", "Cut.");
    omitted.setOmitted(true);

    const Planner::Planned planned = plan({scriptElement(1, "action", "Kept."), omitted});

    EXPECT_EQ(elementsOf(planned.plan.chunks[0]), QList<qint64>({1}));
}

TEST(ListenPlannerTest, NoVoicesIsARefusal)
{
    // The call is made directly because the plan helper reports a refusal as a test failure.
    auto planned = waitForTask(planner()->prepare(twoSceneScript(), {}, std::nullopt, {}, std::nullopt));

    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error().kind, Planner::PlannerError::Kind::failed);
    EXPECT_TRUE(planned.error().description().startsWith(u"The script could not be planned: "_s));
}

TEST(ListenPlannerTest, TheShippedPlannerDeclaresItsDeliveryTags)
{
    EXPECT_TRUE(planner()->deliveryTagNames().contains(u"[whispers]"_s));
}

TEST(ListenPlannerTest, BridgeFailures)
{
    // A source can fail at two moments: while it is evaluated, or later when a plan is asked for.
    // An empty plan text marks an answer that arrives as an object but cannot be decoded, as in
    // the last row, which has no plan field.
    struct Case {
        const char* source;
        std::optional<const char*> creation; // the failure text of creation, or none when it succeeds
        const char* plan;                    // the failure text of a plan ("" when the plan decodes wrong)
    };
    const QList<Case> cases = {
        {"var x = ;", "SyntaxError", ""},
        {"var nothing = 1;", std::nullopt, "ReferenceError"},
        {"var QuirewellListenPlanner = {prepareListen: function () {}};", std::nullopt, "no plan came back"},
        {"var QuirewellListenPlanner = {prepareListen: function () { throw new Error('boom'); }};", std::nullopt,
         "Error: boom"},
        {"var QuirewellListenPlanner = {prepareListen: function () { return {speakers: [], cast: {narrator: 'a', "
         "characters: {}}, options: {readSceneHeadings: false, freeFormDirection: false}}; }};",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto made = Planner::create(QString::fromLatin1(c.source));
        // No planner exists after a failed creation, so the rest of the loop does not apply to
        // that row.
        if (c.creation) {
            ASSERT_FALSE(made) << c.source;
            EXPECT_TRUE(made.error().message.contains(QString::fromLatin1(*c.creation))) << c.source;
            continue;
        }
        ASSERT_TRUE(made) << c.source;
        // None of these sources declares tags, and that gives an empty list rather than a failure.
        EXPECT_TRUE((*made)->deliveryTagNames().isEmpty());
        auto planned = (*made)->prepareNow({}, voices(1), std::nullopt, {}, std::nullopt);
        ASSERT_FALSE(planned) << c.source;
        if (QByteArrayView(c.plan).isEmpty()) {
            EXPECT_EQ(planned.error().kind, Planner::PlannerError::Kind::undecodable) << c.source;
        } else {
            EXPECT_EQ(planned.error().kind, Planner::PlannerError::Kind::failed) << c.source;
            EXPECT_TRUE(planned.error().message.contains(QString::fromLatin1(c.plan)))
                << c.source << " → " << planned.error().message.toStdString();
        }
    }
}

TEST(ListenPlannerTest, TheSavedObjectAndTheStartAsTheScriptSeesThem)
{
    auto made = Planner::create(u"var QuirewellListenPlanner = {prepareListen: function (e, v, s, start) {"
                                u" return {speakers: [], cast: {narrator: JSON.stringify(s), characters: {}},"
                                u" options: s.options, plan: {chunks: [], characters: e.length,"
                                u" uncast: [String(start)]}}; }};"_s);
    ASSERT_TRUE(made);

    auto planned = (*made)->prepareNow({scriptElement(1, "action", "x")}, voices(1), std::nullopt, Options{true, false},
                                       std::nullopt);
    // A start of 0 is a real element id and has to arrive as 0, apart from no start, which arrives
    // as null.
    auto withCast = (*made)->prepareNow({}, voices(1), Cast{u"n"_s, {}}, Options{}, 0);

    ASSERT_TRUE(planned && withCast);
    // Without a cast the key is left out altogether. The comparison is exact, so it also depends
    // on the keys coming in alphabetical order.
    EXPECT_EQ(planned->cast.narrator, uR"({"options":{"freeFormDirection":false,"readSceneHeadings":true}})"_s);
    EXPECT_EQ(planned->plan.uncast, QStringList({u"null"_s}));
    EXPECT_EQ(planned->plan.characters, 1);
    EXPECT_TRUE(withCast->cast.narrator.contains(uR"("cast":{"characters":{},"narrator":"n"})"_s));
    EXPECT_EQ(withCast->plan.uncast, QStringList({u"0"_s}));
}

TEST(ListenPlannerTest, AMissingResourceIsMissing)
{
    auto made = Planner::load(u":/listen/Nothing.js"_s);

    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, Planner::PlannerError::Kind::missing);
    EXPECT_EQ(made.error().description(), u"The script reader is missing from this copy of Quirewell."_s);
}

// The planner the models share is kept by its source, which the application's assembly owns; its script
// context belongs to its own thread: the planner must go with its source, not at the process's exit.
TEST(ListenPlannerTest, TheSharedPlannerGoesWithItsSource)
{
    QProcess child;
    child.start(QStringLiteral(QW_LISTEN_PLANNER_ENDING_WITH_APPLICATION), {});
    // The wait is bounded so that a child that hangs on its way out fails the test instead of
    // blocking the run.
    ASSERT_TRUE(child.waitForFinished(60'000));

    // A crash during teardown shows in the exit status, a failure the child reports itself in the
    // exit code, so both are checked.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}
