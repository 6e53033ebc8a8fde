// Character cues, continuations and the tidier that runs over every list the editor reads.
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayTidier.h"
#include "model/ScreenplayElementLines.h"
#include "support/ScriptEditCases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeScreenplayBehavior;

namespace {

QList<ScreenplayElement> script(std::initializer_list<std::pair<const char*, const char*>> typeAndText)
{
    QList<ScreenplayElement> result;
    qint64 id = 1;
    for (const auto& [type, text] : typeAndText)
        result.append(ScreenplayElement(id++, QString::fromUtf8(type), QString::fromUtf8(text)));
    return result;
}

QStringList cues(const QList<ScreenplayElement>& elements)
{
    QStringList result;
    for (const ScreenplayElement& e : elements) {
        if (e.type() == ElementType::Character)
            result.append(e.text());
    }
    return result;
}

QStringList continued(const QList<ScreenplayElement>& elements)
{
    CharacterCues cache;
    return cues(applyAutomaticCharacterContinuations(elements, cache));
}

} // namespace

TEST(CharacterCues, ReadsSpeakerAndCue)
{
    struct Case {
        const char* text;
        const char* speaker;
        const char* cue;
    };
    const Case cases[] = {
        {"john (V.O.) (cont'd)", "JOHN", "JOHN (V.O.)"},
        {"JOHN (CONT\u2019D)", "JOHN", "JOHN"},
        {"JOHN (contd)", "JOHN", "JOHN"},
        {"JOHN (CONTINUED)", "JOHN", "JOHN"},
        {"JOHN (CONT.)", "JOHN", "JOHN (CONT.)"},
        {"MARY\u00a0ANN ", "MARY\u00a0ANN", "MARY ANN"},
    };
    CharacterCues cache;
    for (const Case& c : cases) {
        const CharacterCues::Reading reading = cache.read(QString::fromUtf8(c.text));
        EXPECT_EQ(reading.speaker, QString::fromUtf8(c.speaker)) << c.text;
        EXPECT_EQ(reading.cue, QString::fromUtf8(c.cue)) << c.text;
    }
}

TEST(CharacterCues, CacheHoldsAtMost4096Readings)
{
    CharacterCues cache;
    for (int i = 0; i < 4096; ++i)
        cache.read(QString::number(i));
    EXPECT_EQ(cache.size(), 4096);
    cache.read(u"one more"_s);
    EXPECT_EQ(cache.size(), 1);
}

TEST(CharacterContinuations, MarkASpeakerWhoGoesOnAfterAnInterruption)
{
    struct Case {
        const char* name;
        QList<ScreenplayElement> elements;
        QStringList expected;
    };
    const Case cases[] = {
        {"an action interrupts",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"action", "He sits."},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN (CONT'D)"_s}},
        {"no interruption: a stale mark goes",
         script({{"character", "JOHN"}, {"dialogue", "Hi."}, {"character", "JOHN (CONT'D)"}, {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN"_s}},
        {"another speaker in between",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"character", "MARY"},
                 {"dialogue", "Yes."},
                 {"action", "Pause."},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"MARY"_s, u"JOHN"_s}},
        {"a scene heading resets",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"action", "Later."},
                 {"scene", "EXT. YARD"},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN"_s}},
        {"an act break interrupts without resetting",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"end-of-act", "END OF ACT ONE"},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN (CONT'D)"_s}},
        {"extensions are kept",
         script({{"character", "john (V.O.)"},
                 {"dialogue", "Hi."},
                 {"action", "x"},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN (V.O.)"_s, u"JOHN (CONT'D)"_s}},
        {"a cue without dialogue text clears the speaker",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"action", "x"},
                 {"character", "JOHN"},
                 {"parenthetical", "(beat)"},
                 {"action", "y"},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN"_s, u"JOHN"_s}},
        {"white space does not interrupt",
         script({{"character", "JOHN"},
                 {"dialogue", "Hi."},
                 {"action", "  "},
                 {"character", "JOHN"},
                 {"dialogue", "Bye."}}),
         {u"JOHN"_s, u"JOHN"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continued(c.elements), c.expected) << c.name;

    QList<ScreenplayElement> omitted = script(
        {{"character", "JOHN"}, {"dialogue", "Hi."}, {"action", "x"}, {"character", "JOHN"}, {"dialogue", "Bye."}});
    omitted[2].setOmitted(true);
    EXPECT_EQ(continued(omitted), (QStringList{u"JOHN"_s, u"JOHN"_s})) << "an omitted action does not interrupt";
}

TEST(ScreenplayTidier, TidiesAndReportsRewrites)
{
    ScreenplayTidier tidier;
    const QList<ScreenplayElement> input = script({{"character", "JOHN "}, {"dialogue", "Hi."}});

    const QList<ScreenplayElement> result = tidier.tidy(input);

    EXPECT_EQ(result[0].text(), u"JOHN"_s);
    EXPECT_TRUE(tidier.lastRewrote());
    EXPECT_EQ(tidier.lastTidied(), 2);

    // The same list again: nothing is normalised afresh and the report stays.
    const QList<ScreenplayElement> again = tidier.tidy(input);
    EXPECT_EQ(tidier.lastTidied(), 0);
    EXPECT_TRUE(tidier.lastRewrote());
    EXPECT_EQ(again[0].text(), u"JOHN"_s);

    const QList<ScreenplayElement> clean = script({{"action", "One."}, {"action", "Two."}});
    tidier.tidy(clean);
    EXPECT_FALSE(tidier.lastRewrote());
}

TEST(ScreenplayTidier, RenumbersADuplicateId)
{
    ScreenplayTidier tidier;
    QList<ScreenplayElement> input = script({{"action", "One."}, {"action", "Two."}});
    input[1].setId(1);

    const QList<ScreenplayElement> result = tidier.tidy(input);

    EXPECT_EQ(result[0].id(), 1);
    EXPECT_EQ(result[1].id(), 2);
    EXPECT_TRUE(tidier.lastRewrote());
}

TEST(ScreenplayTidier, NormalisesOnlyWhatChanged)
{
    QList<ScreenplayElement> input;
    for (int i = 1; i <= 200; ++i)
        input.append(ScreenplayElement(i, u"action"_s, u"Line %1."_s.arg(i)));
    ScreenplayTidier tidier;
    tidier.tidy(input);

    input[100].setText(u"Line 101 edited."_s);
    tidier.tidy(input);
    EXPECT_EQ(tidier.lastTidied(), 1);

    // A pasted block moves the rest down: the moved elements are found by id and not normalised again.
    QList<ScreenplayElement> pasted = input;
    pasted.insert(50, ScreenplayElement(500, u"action"_s, u"Pasted."_s));
    pasted.insert(51, ScreenplayElement(501, u"action"_s, u"Pasted too."_s));
    pasted.removeAt(150);
    tidier.tidy(pasted);
    EXPECT_EQ(tidier.lastTidied(), 2);
}

TEST(ScreenplayTidier, AHeldParagraphKeepsItsTypeWhileAWordIsTyped)
{
    ScreenplayTidier tidier;
    QList<ScreenplayElement> input = script({{"character", "JOHN"}, {"dialogue", "Act"}});

    QList<ScreenplayElement> result = tidier.tidy(input, TypingHold{2, 3});
    EXPECT_EQ(result[1].typeName(), u"dialogue"_s);
    EXPECT_EQ(result[1].text(), u"Act"_s);

    // The word goes on: still dialogue.
    input[1].setText(u"Actu"_s);
    result = tidier.tidy(input, TypingHold{2, 4});
    EXPECT_EQ(result[1].typeName(), u"dialogue"_s);

    // Left as the whole word "Act", the rules decide again.
    input[1].setText(u"Act"_s);
    tidier.tidy(input, TypingHold{2, 3});
    result = tidier.tidy(input);
    EXPECT_EQ(result[1].typeName(), u"new-act"_s);
    EXPECT_EQ(result[1].text(), u"ACT"_s);
}

TEST(ScreenplayTidier, AHeldCueKeepsTheSpaceBeforeTheCaret)
{
    ScreenplayTidier tidier;
    const QList<ScreenplayElement> input = script({{"character", "MARY "}});

    EXPECT_EQ(tidier.tidy(input, TypingHold{1, 5})[0].text(), u"MARY "_s);
    EXPECT_FALSE(tidier.lastRewrote());
    EXPECT_EQ(tidier.tidy(input, TypingHold{1, 2})[0].text(), u"MARY"_s);
    EXPECT_EQ(tidier.tidy(input)[0].text(), u"MARY"_s);
    EXPECT_TRUE(tidier.lastRewrote());
}

// A shared script: only what the writer changes is tidied; the lines shown otherwise stand as they are.
namespace {

QStringList texts(const QList<ScreenplayElement>& elements)
{
    QStringList result;
    for (const ScreenplayElement& e : elements)
        result.append(e.typeName() + u": "_s + e.text());
    return result;
}

// Two scenes the tidier would rewrite everywhere: a stale mark, a missing one, a cue in small letters and
// an act written as action.
QList<ScreenplayElement> untidy()
{
    return script({{"scene", "INT. ONE"},
                   {"character", "IDA"},
                   {"dialogue", "Hi."},
                   {"character", "IDA (CONT'D)"},
                   {"dialogue", "Still me."},
                   {"action", "Act 1"},
                   {"character", "tom"},
                   {"dialogue", "Yes."},
                   {"action", "He sits."},
                   {"character", "TOM"},
                   {"dialogue", "No."},
                   {"scene", "INT. TWO"},
                   {"character", "ann"},
                   {"dialogue", "Well."},
                   {"action", "Rain."}});
}

ScreenplayTidier sharedTidier(const QList<ScreenplayElement>& shown)
{
    ScreenplayTidier tidier;
    tidier.setOnlyChanges(true);
    tidier.adopt(shown);
    return tidier;
}

} // namespace

TEST(ScreenplayTidierShared, LinesTheWriterDidNotChangeStandAsShown)
{
    const QList<ScreenplayElement> shown = untidy();
    ScreenplayTidier tidier = sharedTidier(shown);
    EXPECT_TRUE(tidier.holds(shown));

    // The same lines again: nothing is rewritten, nothing normalised.
    EXPECT_EQ(texts(tidier.tidy(shown)), texts(shown));
    EXPECT_FALSE(tidier.lastRewrote());
    EXPECT_EQ(tidier.lastTidied(), 0);

    // A word typed in the second scene: that line is the writer's, the first scene stays as it is, and
    // the small-letter cue of the second scene keeps its letters (its mark does not turn).
    QList<ScreenplayElement> typed = shown;
    typed[14].setText(u"Rain falls."_s);
    const QList<ScreenplayElement> result = tidier.tidy(typed);
    EXPECT_EQ(texts(result), texts(typed));
    EXPECT_FALSE(tidier.lastRewrote());
    EXPECT_TRUE(tidier.holds(result));
}

TEST(ScreenplayTidierShared, TheWritersLineAndTheMarksItTurnsAreTidied)
{
    const QList<ScreenplayElement> shown = untidy();
    ScreenplayTidier tidier = sharedTidier(shown);

    // An act typed into the first scene: it becomes an act, and the marks of that scene follow the rule
    // (Ida was not interrupted, Tom was); the cue in small letters and the act written as action stay.
    QList<ScreenplayElement> typed = shown;
    typed[8].setText(u"Act 2"_s);
    const QList<ScreenplayElement> result = tidier.tidy(typed);
    QStringList expected = texts(shown);
    expected[3] = u"character: IDA"_s;
    expected[8] = u"new-act: ACT 2"_s;
    expected[9] = u"character: TOM (CONT'D)"_s;
    EXPECT_EQ(texts(result), expected);
    EXPECT_TRUE(tidier.lastRewrote());

    // The next keystroke measures from what is shown now: the turned marks are not the writer's again,
    // so the cue in small letters still stands.
    QList<ScreenplayElement> again = result;
    again[4].setText(u"Still me!"_s);
    expected[4] = u"dialogue: Still me!"_s;
    EXPECT_EQ(texts(tidier.tidy(again)), expected);
    EXPECT_FALSE(tidier.lastRewrote());
    EXPECT_EQ(tidier.lastTidied(), 1);
}

TEST(ScreenplayTidierShared, AnotherWritersLinesAreAdoptedNotRewritten)
{
    ScreenplayTidier tidier = sharedTidier(untidy());
    tidier.tidy(untidy());

    // Another writer's cue arrives as they typed it (a space before their caret); this writer types in
    // the first scene. Their line is not touched, nor is the second scene.
    QList<ScreenplayElement> shown = untidy();
    shown[12].setText(u"ann "_s);
    EXPECT_FALSE(tidier.holds(shown));
    tidier.adopt(shown);
    QList<ScreenplayElement> typed = shown;
    typed[2].setText(u"Hi there."_s);
    const QList<ScreenplayElement> result = tidier.tidy(typed);
    EXPECT_EQ(result[12].text(), u"ann "_s);
    EXPECT_EQ(texts(result).mid(11), texts(typed).mid(11));
}

TEST(ScreenplayTidierShared, TheCueTheWriterLeavesLosesTheSpaceBeforeHerCaret)
{
    // Typed a key at a time, the cue keeps the blank before the caret; moving on to the next line is no
    // change of text, yet the cue she typed is hers to tidy then.
    const QList<ScreenplayElement> shown = script({{"character", "MARY"}, {"dialogue", "Hi."}});
    ScreenplayTidier tidier = sharedTidier(shown);
    QList<ScreenplayElement> typed = shown;
    typed[0].setText(u"MARY "_s);
    EXPECT_EQ(tidier.tidy(typed, TypingHold{1, 5})[0].text(), u"MARY "_s);
    const QList<ScreenplayElement> left = tidier.tidy(typed, TypingHold{2, 0});
    EXPECT_EQ(left[0].text(), u"MARY"_s);
    EXPECT_TRUE(tidier.lastRewrote());

    // Another writer's cue with a blank at its end is not hers: it stays as it came.
    QList<ScreenplayElement> theirs = left;
    theirs[0].setText(u"ANN "_s);
    tidier.adopt(theirs);
    EXPECT_EQ(tidier.tidy(theirs, TypingHold{2, 1})[0].text(), u"ANN "_s);
}

TEST(ScreenplayTidierShared, DeletingASceneHeadingReexaminesTheJoinedScenes)
{
    const QList<ScreenplayElement> shown = script({{"scene", "INT. ONE"},
                                                   {"character", "IDA"},
                                                   {"dialogue", "Hi."},
                                                   {"action", "She waits."},
                                                   {"scene", "INT. TWO"},
                                                   {"character", "IDA"},
                                                   {"dialogue", "Again."},
                                                   {"scene", "INT. THREE"},
                                                   {"character", "IDA (CONT'D)"},
                                                   {"dialogue", "Stale."}});
    ScreenplayTidier tidier = sharedTidier(shown);
    QList<ScreenplayElement> typed = shown;
    typed.removeAt(4);
    const QList<ScreenplayElement> result = tidier.tidy(typed);
    // Ida goes on after the action now; the third scene, untouched, keeps its stale mark.
    EXPECT_EQ(cues(result), (QStringList{u"IDA"_s, u"IDA (CONT'D)"_s, u"IDA (CONT'D)"_s}));
    EXPECT_TRUE(tidier.lastRewrote());
}

TEST(ScreenplayTidierShared, OffByDefaultTheWholeListIsTidied)
{
    ScreenplayTidier tidier;
    EXPECT_FALSE(tidier.onlyChanges());
    const QList<ScreenplayElement> result = tidier.tidy(untidy());
    EXPECT_EQ(cues(result), (QStringList{u"IDA"_s, u"IDA"_s, u"TOM"_s, u"TOM (CONT'D)"_s, u"ANN"_s}));
    EXPECT_EQ(result[5].typeName(), u"new-act"_s);
}

// A tidier kept from keystroke to keystroke, fed what the text shows after each edit (its last result
// with the edit made), tidies each list as a fresh tidier tidies the whole of it.
namespace TidierEditCases {

using ScriptEditCases::Edit;
using ScriptEditCases::Elements;

// The writer's caret after an edit: at the end of the first line that differs from before, by place.
std::optional<TypingHold> caretAfter(const Elements& before, const Elements& after)
{
    for (qsizetype k = 0; k < after.size(); ++k) {
        if (k >= before.size() || !sameLine(before[k], after[k]))
            return TypingHold{after[k].id(), after[k].text().size()};
    }
    return std::nullopt;
}

// The varied script with a speaker in each scene who goes on after an interruption, so that marks are
// there to turn.
Elements scriptWithReturns(int scenes)
{
    Elements elements;
    qint64 id = 10000;
    for (const ScreenplayElement& element : ScriptEditCases::script(scenes)) {
        elements.append(element);
        if (element.type() != ElementType::Scene)
            continue;
        elements.append(ScreenplayElement(id++, u"character"_s, u"IDA"_s));
        elements.append(ScreenplayElement(id++, u"dialogue"_s, u"Wait."_s));
        elements.append(ScreenplayElement(id++, u"action"_s, u"She turns."_s));
        elements.append(ScreenplayElement(id++, u"character"_s, u"IDA"_s));
        elements.append(ScreenplayElement(id++, u"dialogue"_s, u"Still here."_s));
    }
    return elements;
}

// Edits of cues and of what stands between them, where the continuation marks turn.
QList<Edit> cueEdits()
{
    // The first element of `type` at or after the middle whose text starts with `text`, and the n-th after it.
    const auto find = [](const Elements& e, const QString& type, const QString& text, int n = 0) {
        for (qsizetype k = e.size() / 2; k < e.size(); ++k) {
            if (e[k].typeName() == type && e[k].text().startsWith(text) && n-- == 0)
                return k;
        }
        return e.size() / 2;
    };
    const auto type = [=](Elements& e, qsizetype at, const QString& letters) { e[at].setText(e[at].text() + letters); };
    return {
        {"a space typed after a cue", [=](Elements& e) { type(e, find(e, u"character"_s, u"IDA"_s), u" "_s); }},
        {"a letter typed in the dialogue after it",
         [=](Elements& e) { type(e, find(e, u"dialogue"_s, u"Wait"_s), u"z"_s); }},
        {"the interruption between a speaker's two cues emptied",
         [=](Elements& e) { e[find(e, u"action"_s, u"She turns"_s)].setText(u""_s); }},
        {"the interruption typed again",
         [=](Elements& e) { e[find(e, u"action"_s, u""_s)].setText(u"She turns back."_s); }},
        {"the dialogue after a speaker's first cue emptied",
         [=](Elements& e) { e[find(e, u"dialogue"_s, u"Wait"_s, 1)].setText(u" "_s); }},
        {"a cue retyped as another speaker",
         [=](Elements& e) { e[find(e, u"character"_s, u"IDA"_s, 2)].setText(u"TOMAS"_s); }},
        {"a cue typed in small letters",
         [=](Elements& e) { e[find(e, u"character"_s, u"IDA"_s, 4)].setText(u"ida"_s); }},
        {"a heading turned into an action, two scenes read as one",
         [=](Elements& e) { e[find(e, u"scene"_s, u""_s)].setTypeName(u"action"_s); }},
        {"a transition omitted",
         [](Elements& e) {
             const qsizetype at = ScriptEditCases::firstOfType(e, u"transition"_s, 0);
             if (at < e.size() && e[at].type() == ElementType::Transition)
                 e[at].setOmitted(true);
         }},
    };
}

} // namespace TidierEditCases

TEST(ScreenplayTidier, EachEditTidiesAsTheWholeListDoes)
{
    QList<ScriptEditCases::Edit> edits = TidierEditCases::cueEdits();
    edits.append(ScriptEditCases::edits());
    edits.append(TidierEditCases::cueEdits());
    for (const bool typing : {false, true}) {
        ScreenplayTidier kept;
        QList<ScreenplayElement> shown = kept.tidy(TidierEditCases::scriptWithReturns(40));
        for (const ScriptEditCases::Edit& edit : std::as_const(edits)) {
            SCOPED_TRACE(std::string(edit.what) + (typing ? " (typed, the caret held)" : ""));
            QList<ScreenplayElement> edited = shown;
            edit.apply(edited);
            const std::optional<TypingHold> hold = typing ? TidierEditCases::caretAfter(shown, edited) : std::nullopt;
            ScreenplayTidier fresh;
            const QList<ScreenplayElement> whole = fresh.tidy(edited, hold);
            shown = kept.tidy(edited, hold);
            EXPECT_EQ(texts(shown), texts(whole));
            EXPECT_TRUE(sameLines(shown, whole));
            EXPECT_EQ(kept.lastRewrote(), fresh.lastRewrote());
            // The same list once more, the caret gone: nothing held stays as it was held.
            if (typing) {
                EXPECT_TRUE(sameLines(kept.tidy(shown), ScreenplayTidier().tidy(shown)));
                shown = kept.tidy(shown, hold);
            }
        }
    }
}

// Another writer's change taken as its stretch (follow) leaves the shared tidier as taking the whole list
// (adopt) does: the writer's next keystroke, held or not, tidies alike, counted alike.
TEST(ScreenplayTidierShared, FollowingAnotherWritersChangeTidiesAsAdoptingTheWholeListDoes)
{
    QList<ScriptEditCases::Edit> edits = TidierEditCases::cueEdits();
    edits.append(ScriptEditCases::edits());
    for (const bool typing : {false, true}) {
        ScreenplayTidier kept;
        kept.setOnlyChanges(true);
        const QList<ScreenplayElement> start = TidierEditCases::scriptWithReturns(40);
        kept.adopt(start);
        QList<ScreenplayElement> shown = start;
        for (qsizetype i = 0; i < edits.size(); ++i) {
            const ScriptEditCases::Edit& edit = edits[i];
            SCOPED_TRACE(std::string(edit.what) + (typing ? " (the writer's keystroke held)" : ""));
            // The other writer's change, from the lines shown.
            QList<ScreenplayElement> theirs = shown;
            edit.apply(theirs);
            const ScreenplayElementList before(shown);
            const ScreenplayElementList after(theirs);
            ScreenplayTidier adopted = kept;
            adopted.adopt(after);
            ScreenplayTidier followed = kept;
            // A tidier left with no lines (the writer deleted them all) takes the whole list, which is all stretch.
            if (before.isEmpty())
                followed.adopt(after);
            else
                ASSERT_TRUE(followed.follow(ElementSplice::between(before, after), after));
            EXPECT_TRUE(followed.holds(after));

            // The writer's keystroke after it: the next edit of the table, made in her own window.
            QList<ScreenplayElement> mine = theirs;
            edits[(i + 1) % edits.size()].apply(mine);
            const std::optional<TypingHold> hold = typing ? TidierEditCases::caretAfter(theirs, mine) : std::nullopt;
            const QList<ScreenplayElement> byAdopting = adopted.tidy(mine, hold);
            const QList<ScreenplayElement> byFollowing = followed.tidy(mine, hold);
            EXPECT_TRUE(sameLines(byFollowing, byAdopting));
            EXPECT_EQ(followed.lastRewrote(), adopted.lastRewrote());
            EXPECT_EQ(followed.lastTidied(), adopted.lastTidied());
            kept = followed;
            shown = byFollowing;
        }
    }
}

TEST(ScreenplayTidierShared, AChangeMadeFromOtherLinesThanTheTidierLastReturnedIsNotFollowed)
{
    const QList<ScreenplayElement> shown = untidy();
    ScreenplayTidier tidier = sharedTidier(shown);
    QList<ScreenplayElement> elsewhere = shown;
    elsewhere[2].setText(u"Hello."_s);
    QList<ScreenplayElement> theirs = elsewhere;
    theirs[13].setText(u"Well, well."_s);
    EXPECT_FALSE(tidier.follow(ElementSplice::between(ScreenplayElementList(elsewhere), ScreenplayElementList(theirs)),
                               ScreenplayElementList(theirs)));
    EXPECT_TRUE(tidier.holds(shown));
    EXPECT_FALSE(
        ScreenplayTidier().follow(ElementSplice::between(ScreenplayElementList(shown), ScreenplayElementList(theirs)),
                                  ScreenplayElementList(theirs)));
}

// A tidier that has read the script before tells whether a keystroke's ids stand once from what changed
// alone; whatever the change did to the ids, its result is the one a tidier reading the list afresh gives,
// with every id valid and standing once.
TEST(ScreenplayTidier, IdsStandOnceAfterEveryKindOfChange)
{
    using Elements = QList<ScreenplayElement>;
    struct Case {
        const char* name;
        std::function<void(Elements&)> change;
        bool renumbers;
    };
    const QList<Case> cases{
        {"a letter typed", [](Elements& e) { e[20].setText(e[20].text() + u"x"_s); }, false},
        {"two lines trade their ids",
         [](Elements& e) {
             const qint64 id = e[20].id();
             e[20].setId(e[21].id());
             e[21].setId(id);
         },
         false},
        {"a line given the id of one before it", [](Elements& e) { e[20].setId(e[3].id()); }, true},
        {"a line given the id of one after it", [](Elements& e) { e[20].setId(e[37].id()); }, true},
        {"a line split, both halves under its id",
         [](Elements& e) { e.insert(21, ScreenplayElement(e[20].id(), u"action"_s, u"The rest."_s)); }, true},
        {"a line inserted without an id",
         [](Elements& e) { e.insert(21, ScreenplayElement(0, u"action"_s, u"New."_s)); }, true},
        {"a line inserted under a new id",
         [](Elements& e) { e.insert(21, ScreenplayElement(900, u"action"_s, u"New."_s)); }, false},
        {"a line removed", [](Elements& e) { e.removeAt(20); }, false},
    };
    Elements start;
    for (int i = 1; i <= 40; ++i)
        start.append(ScreenplayElement(i, u"action"_s, u"Line %1."_s.arg(i)));
    for (const bool shared : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shared ? " (shared)" : ""));
            ScreenplayTidier kept;
            kept.setOnlyChanges(shared);
            const ScreenplayElementList before = kept.tidy(start);
            kept.tidy(before);
            // Every line the change left keeps its storage, as the editor's reading keeps it.
            QList<ScreenplayElement> edited = before.toList();
            c.change(edited);
            const ScreenplayElementList next(edited);

            ScreenplayTidier fresh;
            fresh.setOnlyChanges(shared);
            fresh.adopt(before);
            const ScreenplayElementList whole = fresh.tidy(next);
            const ScreenplayElementList result = kept.tidy(next);

            EXPECT_TRUE(sameLines(result, whole));
            EXPECT_EQ(kept.lastRewrote(), c.renumbers);
            EXPECT_EQ(fresh.lastRewrote(), c.renumbers);
            QSet<qint64> ids;
            for (const ScreenplayElement& element : result.toList()) {
                EXPECT_GE(element.id(), 1);
                ids.insert(element.id());
            }
            EXPECT_EQ(ids.size(), result.size());
        }
    }
}

// In a shared script whose marks all stand as the rule says, each edit turns the marks the whole list's
// tidying turns and no other: the shared tidier looks at the sections around the writer's lines alone.
TEST(ScreenplayTidierShared, EachEditInATidyScriptTidiesAsTheWholeListDoes)
{
    QList<ScriptEditCases::Edit> edits = TidierEditCases::cueEdits();
    edits.append(TidierEditCases::cueEdits());
    for (const bool typing : {false, true}) {
        ScreenplayTidier kept;
        kept.setOnlyChanges(true);
        QList<ScreenplayElement> shown = ScreenplayTidier().tidy(TidierEditCases::scriptWithReturns(40));
        kept.adopt(shown);
        for (const ScriptEditCases::Edit& edit : std::as_const(edits)) {
            SCOPED_TRACE(std::string(edit.what) + (typing ? " (typed, the caret held)" : ""));
            QList<ScreenplayElement> edited = shown;
            edit.apply(edited);
            const std::optional<TypingHold> hold = typing ? TidierEditCases::caretAfter(shown, edited) : std::nullopt;

            const QList<ScreenplayElement> whole = ScreenplayTidier().tidy(edited, hold);
            shown = kept.tidy(edited, hold);

            EXPECT_EQ(texts(shown), texts(whole));
            EXPECT_TRUE(sameLines(shown, whole));
        }
    }
}
