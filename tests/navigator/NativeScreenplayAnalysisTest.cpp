/*
 * Feeds short handmade scripts to the analysis and compares the scenes, characters, tags and notes
 * it reads out of them. Rows are numbered from 1, so an id in an expectation is the row's place in
 * its script, while a scene's index counts from 0. Heading splitting and timeline width are also
 * checked directly, through their own static functions. No state passes between tests; each builds
 * its own script and analysis.
 */
#include "layout/ScreenplayFormatting.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A script from (type, text) pairs; ids count from 1.
QList<ScreenplayElement> script(std::initializer_list<std::pair<QString, QString>> rows)
{
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    for (const auto& [type, text] : rows)
        elements.append(ScreenplayElement(id++, type, text));
    return elements;
}

// The pointer goes into the analysis passed in, so that analysis must be a named object that
// outlives its use. A name that is not there gives null, which callers assert on before reading
// fields.
const NativeCharacterSummary* character(const NativeScreenplayAnalysis& analysis, const QString& name)
{
    for (const NativeCharacterSummary& summary : analysis.characters) {
        if (summary.name == name)
            return &summary;
    }
    return nullptr;
}

} // namespace

TEST(NativeScreenplayAnalysisTest, EmptyScriptGivesEmptyLists)
{
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze({});
    EXPECT_TRUE(analysis.scenes.isEmpty());
    EXPECT_TRUE(analysis.characters.isEmpty());
    EXPECT_TRUE(analysis.tags.isEmpty());
    EXPECT_TRUE(analysis.notes.isEmpty());
}

TEST(NativeScreenplayAnalysisTest, HeadingsSplitIntoLocationAndTime)
{
    struct Case {
        QString heading;
        QString location;
        QString time;
    };
    // A known prefix is removed, then the time is what follows the last " - " with spaces around
    // it, so "ROAD - CAR" stays whole and "KITCHEN-DAY" has no time. INT needs its dot, while
    // INT/EXT and I/E do not. Only one prefix goes, which leaves "/INT. CAR". Uppercasing turns ß
    // into SS. In "INT. - DAY" nothing stands before the dash once the prefix is gone, so it is no
    // separator.
    const Case cases[] = {
        {u"INT. KITCHEN - NIGHT"_s, u"KITCHEN"_s, u"NIGHT"_s},
        {u"int. kitchen - night"_s, u"KITCHEN"_s, u"NIGHT"_s},
        {u"EXT. ROAD - CAR - DAY"_s, u"ROAD - CAR"_s, u"DAY"_s},
        {u"INT./EXT. CAR - DAY"_s, u"CAR"_s, u"DAY"_s},
        {u"INT/EXT CAR - DAY"_s, u"CAR"_s, u"DAY"_s},
        {u"INT/EXT. CAR - DAY"_s, u"CAR"_s, u"DAY"_s},
        {u"I/E CAR - DAY"_s, u"CAR"_s, u"DAY"_s},
        {u"I/E. CAR - DAY"_s, u"CAR"_s, u"DAY"_s},
        {u"INT KITCHEN"_s, u"INT KITCHEN"_s, u""_s},
        {u"EST. CITY - DAY"_s, u"EST. CITY"_s, u"DAY"_s},
        {u"EXT./INT. CAR - DAY"_s, u"/INT. CAR"_s, u"DAY"_s},
        {u"KITCHEN-DAY"_s, u"KITCHEN-DAY"_s, u""_s},
        {u"EXT.    STREET   -   LATER  "_s, u"STREET"_s, u"LATER"_s},
        {u"INT. CAFÉ STRAßE - DAY"_s, u"CAFÉ STRASSE"_s, u"DAY"_s},
        {u""_s, u""_s, u""_s},
        {u"INT. - DAY"_s, u"- DAY"_s, u""_s},
    };
    for (const Case& c : cases) {
        const NativeScreenplayAnalysis::HeadingParts parts = NativeScreenplayAnalysis::parseSceneHeading(c.heading);
        EXPECT_EQ(parts.location, c.location) << c.heading.toStdString();
        EXPECT_EQ(parts.time, c.time) << c.heading.toStdString();
    }
}

TEST(NativeScreenplayAnalysisTest, ScenesCarryHeadingPreviewWordsAndPositions)
{
    // Blank rows, a row before the first heading and an empty heading are mixed in to show which
    // of them count.
    const QList<ScreenplayElement> elements = script({
        {u"action"_s, u"Cold open."_s},
        {u"scene"_s, u"  int. kitchen - night \n"_s},
        {u"character"_s, u"ANNA"_s},
        {u"dialogue"_s, u"Who left the door open?"_s},
        {u"action"_s, u"   "_s},
        {u"action"_s, u"  The kettle screams.  "_s},
        {u"scene"_s, u"EXT. YARD - DAY"_s},
        {u"scene"_s, u"EXT. ROAD"_s},
        {u"transition"_s, u" "_s},
        {u"character"_s, u"BEN (V.O.)"_s},
        {u"scene"_s, u""_s},
    });
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
    // The opening action belongs to no scene, and the empty heading at the end makes the fourth.
    ASSERT_EQ(analysis.scenes.size(), 4);

    const NativeParsedScene& first = analysis.scenes[0];
    EXPECT_EQ(first.id, 2);
    // The position in the element list, from 0, so one less than the id here; the scene number
    // counts headings from 1.
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(first.number, 1);
    // The heading is trimmed but keeps its case; only the location and time are uppercased.
    EXPECT_EQ(first.heading, u"int. kitchen - night"_s);
    EXPECT_EQ(first.location, u"KITCHEN"_s);
    EXPECT_EQ(first.time, u"NIGHT"_s);
    EXPECT_EQ(first.preview, u"The kettle screams."_s); // the first action with text, not the cue
    // Heading, cue, dialogue and action in turn. The lone dash counts as a word, so "int. kitchen
    // - night" has four, and the blank action adds none.
    EXPECT_EQ(first.words, 4 + 1 + 5 + 3);

    // A heading alone: no preview, its own words.
    EXPECT_EQ(analysis.scenes[1].preview, u""_s);
    EXPECT_EQ(analysis.scenes[1].words, 4);
    // Without action the first element with text serves, whatever its kind.
    EXPECT_EQ(analysis.scenes[2].preview, u"BEN (V.O.)"_s);
    EXPECT_EQ(analysis.scenes[2].number, 3);
    // Two words in the heading and two in the cue; the blank transition adds nothing.
    EXPECT_EQ(analysis.scenes[2].words, 4);
    // An empty heading is still a scene.
    EXPECT_EQ(analysis.scenes[3].heading, u""_s);
    EXPECT_EQ(analysis.scenes[3].location, u""_s);
    // The last of eleven rows, so index 10.
    EXPECT_EQ(analysis.scenes[3].index, 10);
    EXPECT_EQ(analysis.scenes[3].words, 0);
}

TEST(NativeScreenplayAnalysisTest, CharactersCountCuesDialogueAndScenes)
{
    const QList<ScreenplayElement> elements = script({
        {u"character"_s, u"ANNA"_s},             // 1: before the first scene
        {u"dialogue"_s, u"Hello."_s},            // 2
        {u"scene"_s, u"INT. KITCHEN - NIGHT"_s}, // 3
        {u"character"_s, u"anna (V.O.)"_s},      // 4
        {u"parenthetical"_s, u"(quietly)"_s},    // 5
        {u"dialogue"_s, u"One two three."_s},    // 6
        {u"dialogue"_s, u"Four five."_s},        // 7
        {u"action"_s, u"She sits."_s},           // 8
        {u"dialogue"_s, u"Not hers."_s},         // 9: after an action, no block
        {u"character"_s, u"BEN"_s},              // 10
        {u"parenthetical"_s, u"(beat)"_s},       // 11: a cue with only a parenthetical
        {u"character"_s, u"BEN (O.S.)"_s},       // 12
        {u"dialogue"_s, u"  \n "_s},             // 13: blank dialogue counts nothing
        {u"scene"_s, u"INT. KITCHEN - NIGHT"_s}, // 14: same heading text, same scene
        {u"character"_s, u"ANNA (CONT'D)"_s},    // 15
        {u"dialogue"_s, u"Again."_s},            // 16
        {u"character"_s, u"(V.O.)"_s},           // 17: no name, not counted
        {u"dialogue"_s, u"Who?"_s},              // 18
        {u"scene"_s, u"EXT. YARD"_s},            // 19
        {u"character"_s, u"ANNA"_s},             // 20: a cue at the end
    });
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
    // Cues that differ only in case or extension are one character, and a cue that is only an
    // extension makes none, so "Who?" is credited to nobody.
    ASSERT_EQ(analysis.characters.size(), 2);

    const NativeCharacterSummary* anna = character(analysis, u"ANNA"_s);
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->id, u"ANNA"_s);
    EXPECT_EQ(anna->firstElementID, 1);
    EXPECT_EQ(anna->elementIDs, (QList<qint64>{1, 4, 15, 20}));
    EXPECT_EQ(anna->cues, 4);
    // A block is one cue with the dialogue under it: row 2, rows 6 and 7 together, and row 16. The
    // parenthetical at 5 does not break its block, while the action at 8 ends it, so row 9 is not
    // counted.
    EXPECT_EQ(anna->dialogueBlocks, 3);
    // Rows 2, 6, 7 and 16 each fit on one line.
    EXPECT_EQ(anna->dialogueLines, 4);
    EXPECT_EQ(anna->dialogueWords, 1 + 3 + 2 + 1);
    EXPECT_EQ(anna->scenes, 3); // before the first scene, the kitchen (twice), the yard
    // Speaking needs dialogue: the part before the first scene and the kitchen count, but the yard
    // has only a cue.
    EXPECT_EQ(anna->speakingScenes, 2);
    // The continuation mark on row 15 is not listed as an extension.
    EXPECT_EQ(anna->extensions, (QList<QString>{u"(V.O.)"_s}));

    const NativeCharacterSummary* ben = character(analysis, u"BEN"_s);
    ASSERT_TRUE(ben);
    EXPECT_EQ(ben->cues, 2);
    // Neither a parenthetical alone nor blank dialogue makes a block, though both cues still
    // count.
    EXPECT_EQ(ben->dialogueBlocks, 0);
    EXPECT_EQ(ben->dialogueLines, 0);
    EXPECT_EQ(ben->dialogueWords, 0);
    EXPECT_EQ(ben->scenes, 1);
    EXPECT_EQ(ben->speakingScenes, 0);
    EXPECT_EQ(ben->extensions, (QList<QString>{u"(O.S.)"_s}));
}

TEST(NativeScreenplayAnalysisTest, DialogueLinesWrapAtTheDialogueWidth)
{
    // Ten characters to each unit of width. The assertion after it guards the sample text, whose
    // 36 characters are chosen to be one too many for a line.
    const int perLine = int(ScreenplayFormatting::metrics(ElementType::Dialogue).width * 10);
    ASSERT_EQ(perLine, 35);
    // 36 characters in two words wrap to two lines; a line break starts another.
    const QList<ScreenplayElement> elements = script({
        {u"character"_s, u"ANNA"_s},
        {u"dialogue"_s, QString(20, u'a') + u' ' + QString(15, u'b')},
        {u"dialogue"_s, u"one\ntwo"_s},
    });
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
    ASSERT_EQ(analysis.characters.size(), 1);
    // Two lines from the wrapped text and two from the text with a line break; both stand under
    // one cue, so they make one block.
    EXPECT_EQ(analysis.characters[0].dialogueLines, 4);
    EXPECT_EQ(analysis.characters[0].dialogueBlocks, 1);
}

TEST(NativeScreenplayAnalysisTest, WithoutHeadingsEveryCharacterHasOneScene)
{
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(script({
        {u"character"_s, u"ANNA"_s},
        {u"dialogue"_s, u"Hi."_s},
        {u"character"_s, u"BEN"_s},
        {u"character"_s, u"ANNA"_s},
    }));
    ASSERT_EQ(analysis.characters.size(), 2);
    // The part before any heading counts as a scene, and ANNA's two cues in it count that scene
    // once.
    for (const NativeCharacterSummary& summary : analysis.characters)
        EXPECT_EQ(summary.scenes, 1) << summary.name.toStdString();
}

TEST(NativeScreenplayAnalysisTest, NamesAndTagsSortAsPeopleSortThem)
{
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(script({
        {u"scene"_s, u"INT. KITCHEN - DAY"_s},
        {u"character"_s, u"MAN 10"_s},
        {u"character"_s, u"MAN 2"_s},
        {u"character"_s, u"ANNA"_s},
        {u"scene"_s, u"EXT. KITCHEN - NIGHT"_s},
        {u"scene"_s, u"INT. KITCHEN - DAY"_s},
        {u"scene"_s, u"INT. ATTIC"_s},
        {u"scene"_s, u""_s},
    }));
    QList<QString> names;
    for (const NativeCharacterSummary& summary : analysis.characters)
        names.append(summary.name);
    // Numbers inside names compare by value; comparing character by character would put MAN 10
    // before MAN 2.
    EXPECT_EQ(names, (QList<QString>{u"ANNA"_s, u"MAN 2"_s, u"MAN 10"_s}));

    // Tags of both kinds are sorted together by their text, and the last field counts scenes.
    // KITCHEN has three because repeated headings each count here, unlike in a character's scenes.
    // The attic has no time and the empty heading has neither part, so they add no blank tags.
    const QList<NativeNavigatorTag> expected = {
        {u"Location:ATTIC"_s, u"ATTIC"_s, u"Location"_s, 1},
        {u"Time:DAY"_s, u"DAY"_s, u"Time"_s, 2},
        {u"Location:KITCHEN"_s, u"KITCHEN"_s, u"Location"_s, 3},
        {u"Time:NIGHT"_s, u"NIGHT"_s, u"Time"_s, 1},
    };
    EXPECT_EQ(analysis.tags, expected);
}

TEST(NativeScreenplayAnalysisTest, ALocationAndATimeWithOneTextAreTwoTags)
{
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(script({
        {u"scene"_s, u"EXT. DAWN - DAWN"_s},
    }));
    ASSERT_EQ(analysis.tags.size(), 2);
    // Compared as a set, because the order of two tags with equal text is left open.
    QSet<QString> ids = {analysis.tags[0].id, analysis.tags[1].id};
    EXPECT_EQ(ids, (QSet<QString>{u"Location:DAWN"_s, u"Time:DAWN"_s}));
}

TEST(NativeScreenplayAnalysisTest, NotesAreTheNoteElementsInScriptOrder)
{
    const QList<ScreenplayElement> elements = script({
        {u"note"_s, u"Fix this."_s},
        {u"scene"_s, u"INT. HALL"_s},
        {u"Note"_s, u"Not a note: types compare exactly."_s},
        {u"note"_s, u""_s},
    });
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
    // An empty note is kept, but "Note" with a capital is a different type.
    ASSERT_EQ(analysis.notes.size(), 2);
    EXPECT_EQ(analysis.notes[0], elements[0]);
    EXPECT_EQ(analysis.notes[1], elements[3]);
    // Unknown kinds still count toward a scene's words.
    EXPECT_EQ(analysis.scenes[0].words, 2 + 6);
}

TEST(NativeScreenplayAnalysisTest, SceneTimelineWidthFollowsLinesWithinBounds)
{
    const QList<ScreenplayElement> heading = script({{u"scene"_s, u"INT. HALL"_s}});
    // The blank lines above a heading count toward its width, so the sums below rest on this
    // value.
    const int before = ScreenplayFormatting::metrics(ElementType::Scene).spaceBefore;
    ASSERT_EQ(before, 2);
    // The range runs from the first index up to, but not including, the second. An empty one gets
    // the minimum width.
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(heading, 0, 0), 128);
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(heading, 1, 1), 128);
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(heading, 0, 1), 128); // 96 + 9 * 3 = 123

    QList<ScreenplayElement> medium = heading;
    medium.append(ScreenplayElement(2, u"action"_s, u"One line."_s)); // 1 line, 1 before
    medium.append(ScreenplayElement(3, u"action"_s, u"Another."_s));
    // Three lines for the heading and two for each action make seven, so 159. Starting at index 1
    // leaves out the heading: four lines, 132.
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(medium, 0, 3), 96 + 9 * 7);
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(medium, 1, 3), 96 + 9 * 4);

    QList<ScreenplayElement> longScene = heading;
    for (int i = 0; i < 40; ++i)
        longScene.append(ScreenplayElement(10 + i, u"action"_s, u"More."_s));
    // The heading's 3 lines and 40 actions of 2 make 83, and 96 + 9 × 83 is 843, held at the upper
    // bound.
    EXPECT_EQ(NativeScreenplayAnalysis::sceneTimelineWidth(longScene, 0, longScene.size()), 420);
}

TEST(NativeScreenplayAnalysisTest, SharedFormEqualsThePlainOne)
{
    const QList<ScreenplayElement> elements = script({
        {u"scene"_s, u"INT. HALL - DAY"_s},
        {u"character"_s, u"ANNA"_s},
        {u"dialogue"_s, u"Hi."_s},
    });
    const std::shared_ptr<const NativeScreenplayAnalysis> shared = NativeScreenplayAnalysis::analyzeShared(elements);
    ASSERT_TRUE(shared);
    // Compares the contents through the pointer, so both forms must agree in every field that
    // equality covers.
    EXPECT_EQ(*shared, NativeScreenplayAnalysis::analyze(elements));
}
