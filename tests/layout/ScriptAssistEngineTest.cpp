/*
 * Checks the completions that ScriptAssistEngine offers for typed text in character cues, scene
 * headings and transitions. Each call gets its text and settings as arguments, most also the
 * script's elements, and returns either a completion or nothing. A completion carries the full
 * replacement, the suffix still to be typed and, where the element has to change, a new type. Most
 * tests run a table of cases against one script, then change a setting and ask again.
 */
#include "ScriptAssistTestSupport.h"

#include "layout/scriptassist/ScriptAssistEngine.h"
#include "model/ScriptAssistSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using ScriptAssistTest::script;

namespace {

using Completion = std::optional<ScriptAssistCompletion>;

// Builds an expected result. The type stays empty when accepting the completion leaves the
// element's type as it is, and is set when, say, an action turns into a transition.
Completion suggest(const QString& replacement, const QString& suffix, std::optional<ElementType> type = std::nullopt)
{
    return ScriptAssistCompletion{replacement, suffix, type};
}

// Starts from the defaults and replaces just the lists named, so the others keep their default
// entries. An empty list has a purpose: it removes the default character names, which would
// otherwise compete with those from the script.
ScriptAssistSettings settingsWith(std::initializer_list<std::pair<ScriptAssistListKind, QStringList>> lists)
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    for (const auto& [kind, items] : lists)
        settings.setItems(items, kind);
    return settings;
}

// NORA three times, NED once and last.
const QList<ScreenplayElement> noraAndNed = script({
    {u"scene"_s, u"INT. KITCHEN - DAY"_s},
    {u"character"_s, u"NORA"_s},
    {u"dialogue"_s, u"One."_s},
    {u"character"_s, u"NORA (V.O.)"_s},
    {u"dialogue"_s, u"Two."_s},
    {u"character"_s, u"nora"_s},
    {u"dialogue"_s, u"Three."_s},
    {u"character"_s, u"NED"_s},
    {u"dialogue"_s, u"Four."_s},
    {u"character"_s, u""_s},
});

} // namespace

// The current id 10 is the empty cue that ends the shared script, as rows are numbered from 1.
// "NORA (V.O.)" and "nora" count as NORA, which gives her three cues against one for NED. The
// typed text is trimmed and matched without regard to case: " n " still yields NORA with the
// suffix ORA. Alphabetical order puts NED first even with dialogue counts on.
TEST(ScriptAssistEngine, CharacterNamesFollowTheListOrder)
{
    struct Case {
        const char* what;
        ScriptAssistListOrder order;
        bool byDialogueCount;
        QString typed;
        Completion expected;
    };
    const Case cases[] = {
        {"frequency: NORA has more cues", ScriptAssistListOrder::DocumentFrequency, false, u"N"_s,
         suggest(u"NORA"_s, u"ORA"_s)},
        {"custom, no counts: NED was used last", ScriptAssistListOrder::Custom, false, u"n"_s,
         suggest(u"NED"_s, u"ED"_s)},
        {"custom with counts: NORA", ScriptAssistListOrder::Custom, true, u" n "_s, suggest(u"NORA"_s, u"ORA"_s)},
        {"alphabetical", ScriptAssistListOrder::Alphabetical, true, u"N"_s, suggest(u"NED"_s, u"ED"_s)},
        {"a name equal to the text is never offered", ScriptAssistListOrder::DocumentFrequency, false, u"NORA"_s,
         std::nullopt},
        {"no name starts with Q", ScriptAssistListOrder::Custom, true, u"Q"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        // The empty list leaves the names in the script as the sole candidates, so the order alone
        // decides between NORA and NED.
        ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Characters, {}}});
        settings.listOrder = c.order;
        settings.sortCharactersByDialogueCount = c.byDialogueCount;
        EXPECT_EQ(ScriptAssistEngine::characterCompletion(c.typed, noraAndNed, 10, settings, false), c.expected)
            << c.what;
    }
}

TEST(ScriptAssistEngine, ConfiguredNamesAndContainsMatching)
{
    ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Characters, {u"NINA"_s, u"JOANNE"_s}}});
    settings.sortCharactersByDialogueCount = false;
    // A configured name ranks before every name only used in the script, however often that is used.
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"N"_s, noraAndNed, 10, settings, false),
              suggest(u"NINA"_s, u"INA"_s));
    // With dialogue counts on, the script's names lead again.
    settings.sortCharactersByDialogueCount = true;
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"N"_s, noraAndNed, 10, settings, false),
              suggest(u"NORA"_s, u"ORA"_s));

    // ANN occurs inside JOANNE but not at its start, so nothing can be appended to the typed text:
    // the suffix is empty and the replacement carries the whole name.
    settings.matchingMode = ScriptAssistMatchingMode::Contains;
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"ANN"_s, noraAndNed, 10, settings, false),
              suggest(u"JOANNE"_s, u""_s));
    // This switch turns off completion of names altogether, although NINA and NORA both still
    // match.
    settings.characterMatching = false;
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"N"_s, noraAndNed, 10, settings, false), std::nullopt);
}

// The text is split at the "(". The name before it is put in capitals, the blanks between become
// one, and the rest is matched against the extensions. For "nora (v" the match is "(V.O.)", of
// which ".O.)" is left to type. With a bare "(" the first matching extension, V.O., wins.
TEST(ScriptAssistEngine, Extensions)
{
    const ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    struct Case {
        QString typed;
        Completion expected;
    };
    const Case cases[] = {
        {u"nora (v"_s, suggest(u"NORA (V.O.)"_s, u".O.)"_s)},
        {u"NORA   (o"_s, suggest(u"NORA (O.S.)"_s, u".S.)"_s)},
        {u"NORA ("_s, suggest(u"NORA (V.O.)"_s, u"V.O.)"_s)},
        // Typed in full: no other extension starts with it, and names do not either.
        {u"NORA (V.O.)"_s, std::nullopt},
        // A "(" at the very start is part of a name.
        {u"(V"_s, std::nullopt},
        // No extension matches: the whole text goes to names.
        {u"NO (X"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptAssistEngine::characterCompletion(c.typed, noraAndNed, 10, settings, false), c.expected)
            << c.typed.toStdString();
    }
    // Continuation markers are never offered, even when a decoded list holds them.
    ScriptAssistSettings withMarker = settings;
    // Both entries start with "(CONT" and the marker stands first, so getting CONTINUOUS proves
    // that the marker is skipped and not merely ranked lower. The list goes straight into `lists`,
    // without passing through setItems.
    withMarker.lists.insert(u"extensions"_s, {u"(CONT'D)"_s, u"(CONTINUOUS)"_s});
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"NORA (CONT"_s, noraAndNed, 10, withMarker, false),
              suggest(u"NORA (CONTINUOUS)"_s, u"INUOUS)"_s));
}

// With nothing typed, the guess is the latest speaker other than the last one. A cue counts as a
// speaker only when dialogue that is neither blank nor omitted follows it.
TEST(ScriptAssistEngine, NextNameGuess)
{
    const ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    // Adds an empty cue after the given rows and asks for its completion. Its id 99 lies well
    // above the row numbers, so it cannot clash with them. The call runs while the table below is
    // being built, so each case already holds its result.
    auto guessAfter = [&](std::initializer_list<ScriptAssistTest::Row> rows) {
        QList<ScreenplayElement> elements = script(rows);
        elements.append(ScreenplayElement(99, u"character"_s, u""_s));
        return ScriptAssistEngine::characterCompletion(u""_s, elements, 99, settings, false);
    };
    struct Case {
        const char* what;
        Completion guess;
        Completion expected;
    };
    // In the first case a parenthetical between cue and dialogue does no harm, and BEN comes back
    // without his extension. In the case of blank and omitted dialogue neither BEN nor CARL
    // speaks, which leaves ALMA alone and so no guess. After the transition ALMA is again the one
    // speaker, whereas an omitted heading leaves BEN within reach. As nothing is typed, the suffix
    // equals the whole name.
    const Case cases[] = {
        {"A, B, A: B",
         guessAfter({{u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Hi."_s},
                     {u"character"_s, u"BEN (O.S.)"_s},
                     {u"parenthetical"_s, u"(off)"_s},
                     {u"dialogue"_s, u"Hello."_s},
                     {u"character"_s, u"alma"_s},
                     {u"dialogue"_s, u"Again."_s}}),
         suggest(u"BEN"_s, u"BEN"_s)},
        {"A, B, B: A",
         guessAfter({{u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Hi."_s},
                     {u"character"_s, u"BEN"_s},
                     {u"dialogue"_s, u"Hello."_s},
                     {u"character"_s, u"BEN"_s},
                     {u"dialogue"_s, u"Again."_s}}),
         suggest(u"ALMA"_s, u"ALMA"_s)},
        {"A alone: none", guessAfter({{u"character"_s, u"ALMA"_s}, {u"dialogue"_s, u"Hi."_s}}), std::nullopt},
        {"blank or omitted dialogue does not speak",
         guessAfter({{u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Hi."_s},
                     {u"character"_s, u"BEN"_s},
                     {u"dialogue"_s, u"  \n"_s},
                     {u"character"_s, u"CARL"_s},
                     {u"dialogue"_s, u"Cut."_s, true},
                     {u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Again."_s}}),
         std::nullopt},
        {"a transition resets the speakers",
         guessAfter({{u"character"_s, u"BEN"_s},
                     {u"dialogue"_s, u"Hi."_s},
                     {u"transition"_s, u"CUT TO:"_s},
                     {u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Hello."_s}}),
         std::nullopt},
        {"an omitted heading does not",
         guessAfter({{u"character"_s, u"BEN"_s},
                     {u"dialogue"_s, u"Hi."_s},
                     {u"scene"_s, u"INT. HALL"_s, true},
                     {u"character"_s, u"ALMA"_s},
                     {u"dialogue"_s, u"Hello."_s}}),
         suggest(u"BEN"_s, u"BEN"_s)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.guess, c.expected) << c.what;

    ScriptAssistSettings off = settings;
    off.autoGuessNextCharacterName = false;
    const QList<ScreenplayElement> elements = script({{u"character"_s, u"A"_s},
                                                      {u"dialogue"_s, u"x"_s},
                                                      {u"character"_s, u"B"_s},
                                                      {u"dialogue"_s, u"y"_s},
                                                      {u"character"_s, u"A"_s},
                                                      {u"dialogue"_s, u"z"_s},
                                                      {u"character"_s, u""_s}});
    // The same script first gives B with the setting on, so the empty result in the next check can
    // come only from the switch. Id 7 is the empty cue in the last row.
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u""_s, elements, 7, settings, false), suggest(u"B"_s, u"B"_s));
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u""_s, elements, 7, off, false), std::nullopt);
    // No element with the current id: no guess.
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u""_s, elements, 42, settings, false), std::nullopt);
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u""_s, elements, std::nullopt, settings, false), std::nullopt);
}

// Four names share a first letter. JAMAL has two cues in the first scene; JEAN has one there, and
// JOANNE and JACK one each in the second. The current cue, id 13, belongs to the second scene.
TEST(ScriptAssistEngine, SceneNamesLeadWhileInsightsAreOn)
{
    const QList<ScreenplayElement> elements = script({
        {u"scene"_s, u"INT. OFFICE - DAY"_s},
        {u"character"_s, u"JAMAL"_s},
        {u"dialogue"_s, u"Early."_s},
        {u"character"_s, u"JAMAL"_s},
        {u"dialogue"_s, u"Still early."_s},
        {u"character"_s, u"JEAN"_s},
        {u"dialogue"_s, u"Late."_s},
        {u"scene"_s, u"EXT. YARD - NIGHT"_s},
        {u"character"_s, u"JOANNE"_s},
        {u"dialogue"_s, u"Here."_s},
        {u"character"_s, u"JACK"_s},
        {u"dialogue"_s, u"There."_s},
        {u"character"_s, u""_s},
    });
    const ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Characters, {}}});
    struct Case {
        QString typed;
        bool insights;
        Completion expected;
    };
    // With insights on, names from the current scene rank before the rest, and within the scene
    // the last speaker comes after the others. Typing "J" leaves all four in play and JOANNE wins;
    // "JA" leaves JACK and JAMAL, and the scene outweighs the number of cues.
    const Case cases[] = {
        // In the scene and not the last speaker, JOANNE leads.
        {u"J"_s, true, suggest(u"JOANNE"_s, u"OANNE"_s)},
        // JACK, the last speaker, still comes before JAMAL of another scene, who has more cues.
        {u"JA"_s, true, suggest(u"JACK"_s, u"CK"_s)},
        // Switched off, the counts decide.
        {u"J"_s, false, suggest(u"JAMAL"_s, u"AMAL"_s)},
        {u"JA"_s, false, suggest(u"JAMAL"_s, u"MAL"_s)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptAssistEngine::characterCompletion(c.typed, elements, 13, settings, c.insights), c.expected)
            << c.typed.toStdString() << (c.insights ? " on" : " off");
    }
}

// A heading is completed one part at a time: intro, then location, then time. What stands before
// the part being completed keeps the case in which it was typed, as in "int. KIOSK", while the
// completed part takes the capitals of the list.
TEST(ScriptAssistEngine, SceneHeadings)
{
    const QList<ScreenplayElement> elements = script({
        {u"scene"_s, u"int. kitchen - day"_s},
        {u"scene"_s, u"INT. JOE-BOB'S - DAY"_s},
        {u"scene"_s, u"EXT. MARKET SQUARE"_s, true},
        {u"scene"_s, u"INT./EXT. HOUSE"_s},
    });
    ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Locations, {u"KIOSK"_s}}});
    struct Case {
        QString typed;
        Completion expected;
    };
    // The last separator decides which part is open: in "INT. KITCHEN - DAY - MO" the first time
    // is kept and MO becomes MORNING. Blanks around the hyphen are evened out in the replacement,
    // so "int. kitchen  -  n" turns into "int. kitchen - NIGHT". The suffix covers just the rest
    // of the time. For "INT. KITCHEN -" it is DAY without the blank, so typed text plus suffix
    // does not always equal the replacement.
    const Case cases[] = {
        {u"in"_s, suggest(u"INT. "_s, u"T. "_s)},
        {u"I"_s, suggest(u"INT. "_s, u"NT. "_s)},
        // An intro typed in full is never offered again, whatever the separator would add.
        {u"int"_s, std::nullopt},
        {u"X"_s, std::nullopt},
        // Locations learned (omitted headings too) and listed, in code-point order: KIOSK before KITCHEN.
        {u"int. ki"_s, suggest(u"int. KIOSK"_s, u"OSK"_s)},
        {u"int. kit"_s, suggest(u"int. KITCHEN"_s, u"CHEN"_s)},
        {u"EXT. MAR"_s, suggest(u"EXT. MARKET SQUARE"_s, u"KET SQUARE"_s)},
        {u"INT. JO"_s, suggest(u"INT. JOE"_s, u"E"_s)},
        {u"I/E. /E"_s, suggest(u"I/E. /EXT. HOUSE"_s, u"XT. HOUSE"_s)},
        {u"INT. "_s, std::nullopt},
        {u"INT. KITCHEN"_s, std::nullopt},
        // Times, once a blank and a hyphen follow the location.
        {u"INT. KITCHEN -"_s, suggest(u"INT. KITCHEN - DAY"_s, u"DAY"_s)},
        {u"int. kitchen  -  n"_s, suggest(u"int. kitchen - NIGHT"_s, u"IGHT"_s)},
        {u"INT. KITCHEN - DAY - MO"_s, suggest(u"INT. KITCHEN - DAY - MORNING"_s, u"RNING"_s)},
        {u"INT. KITCHEN - DAY"_s, std::nullopt},
        {u"INT. KITCHEN - Q"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptAssistEngine::sceneCompletion(c.typed, elements, settings), c.expected)
            << c.typed.toStdString();
    }

    // Works on a copy, as the last check of this test needs the original separators and matching
    // mode.
    ScriptAssistSettings separators = settings;
    separators.sceneIntroSeparator = u"/"_s;
    separators.timeSeparator = u"--"_s;
    // The configured separator takes the place of the full stop after the intro, and a blank still
    // follows it.
    EXPECT_EQ(ScriptAssistEngine::sceneCompletion(u"E"_s, elements, separators), suggest(u"EXT/ "_s, u"XT/ "_s));
    // A single typed hyphen opens the time even though the separator is now "--"; the replacement
    // then writes the configured form.
    EXPECT_EQ(ScriptAssistEngine::sceneCompletion(u"INT. HALL -"_s, elements, separators),
              suggest(u"INT. HALL -- DAY"_s, u"DAY"_s));
    // Contains matching offers no time for an empty partial time.
    separators.matchingMode = ScriptAssistMatchingMode::Contains;
    EXPECT_EQ(ScriptAssistEngine::sceneCompletion(u"INT. HALL -"_s, elements, separators), std::nullopt);
    // IGH lies inside NIGHT, so this mode finds the time but has no suffix to show.
    EXPECT_EQ(ScriptAssistEngine::sceneCompletion(u"INT. HALL - IGH"_s, elements, separators),
              suggest(u"INT. HALL -- NIGHT"_s, u""_s));

    // The same "in" gave "INT. " in the table above, so the empty result is due to this switch.
    settings.sceneHeadingMatching = false;
    EXPECT_EQ(ScriptAssistEngine::sceneCompletion(u"in"_s, elements, settings), std::nullopt);
}

// Transitions are also offered in other elements, such as actions and shots, and the completion
// then carries the type Transition; in a transition the type stays empty. Entries are tried in
// list order, so "cut" gives "CUT TO:" before "CUT TO BLACK.".
TEST(ScriptAssistEngine, Transitions)
{
    ScriptAssistSettings settings =
        settingsWith({{ScriptAssistListKind::Transitions, {u"CUT TO:"_s, u"CUT TO BLACK."_s, u"...LATER"_s}}});
    struct Case {
        QString typed;
        ElementType type;
        Completion expected;
    };
    // The row with "CUT TO " shows that the text is trimmed before matching. With its final blank
    // it would match "CUT TO BLACK." and not "CUT TO:". An empty text offers nothing, unlike an
    // empty character cue, which may get a guess.
    const Case cases[] = {
        {u"cut"_s, ElementType::Action, suggest(u"CUT TO:"_s, u" TO:"_s, ElementType::Transition)},
        {u"cut"_s, ElementType::Transition, suggest(u"CUT TO:"_s, u" TO:"_s)},
        {u"CUT TO:"_s, ElementType::Action, std::nullopt},
        {u"CUT TO "_s, ElementType::Shot, suggest(u"CUT TO:"_s, u":"_s, ElementType::Transition)},
        // The stem without leading full stops matches too; the continuation is only of the entry.
        {u"LAT"_s, ElementType::General, suggest(u"...LATER"_s, u""_s, ElementType::Transition)},
        {u""_s, ElementType::Action, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptAssistEngine::transitionCompletion(c.typed, c.type, settings), c.expected)
            << c.typed.toStdString();
    }

    // 18 characters may still complete; 19 never do.
    settings.setItems({u"ABCDEFGHIJKLMNOPQRSTU:"_s}, ScriptAssistListKind::Transitions);
    EXPECT_EQ(ScriptAssistEngine::transitionCompletion(u"ABCDEFGHIJKLMNOPQR"_s, ElementType::Action, settings),
              suggest(u"ABCDEFGHIJKLMNOPQRSTU:"_s, u"STU:"_s, ElementType::Transition));
    // The entry starts with this text just as it does with the shorter one above, so the length
    // alone rules it out.
    EXPECT_EQ(ScriptAssistEngine::transitionCompletion(u"ABCDEFGHIJKLMNOPQRS"_s, ElementType::Action, settings),
              std::nullopt);

    // Goes back to the defaults because the list was replaced above. "TO:" is found in the middle
    // of "CUT TO:", hence the empty suffix.
    settings = ScriptAssistSettings::defaults();
    settings.matchingMode = ScriptAssistMatchingMode::Contains;
    EXPECT_EQ(ScriptAssistEngine::transitionCompletion(u"TO:"_s, ElementType::Action, settings),
              suggest(u"CUT TO:"_s, u""_s, ElementType::Transition));
    settings.transitionMatching = false;
    EXPECT_EQ(ScriptAssistEngine::transitionCompletion(u"CUT"_s, ElementType::Action, settings), std::nullopt);
}

// The canonical form needs the whole entry: outer blanks are dropped, inner runs of tabs and
// blanks become one, and case is ignored, but a missing colon is not forgiven. The second half
// checks that completion() picks the rules by element type.
TEST(ScriptAssistEngine, CanonicalTransitionAndDispatch)
{
    const ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    EXPECT_EQ(ScriptAssistEngine::canonicalTransition(u"  cut \t  to:\n"_s, settings), u"CUT TO:"_s);
    EXPECT_EQ(ScriptAssistEngine::canonicalTransition(u"CUT TO"_s, settings), std::nullopt);

    // No elements and no current id are valid input. ILKA must then come from the default names.
    const QList<ScreenplayElement> none;
    EXPECT_EQ(ScriptAssistEngine::completion(ElementType::Scene, u"in"_s, none, std::nullopt, settings, true),
              suggest(u"INT. "_s, u"T. "_s));
    EXPECT_EQ(ScriptAssistEngine::completion(ElementType::Shot, u"fade o"_s, none, std::nullopt, settings, true),
              suggest(u"FADE OUT."_s, u"UT."_s, ElementType::Transition));
    EXPECT_EQ(ScriptAssistEngine::completion(ElementType::Character, u"IL"_s, none, std::nullopt, settings, true),
              suggest(u"ILKA"_s, u"KA"_s));
    // The same text completes to "INT. " in a scene heading, so here it is the dialogue type that
    // prevents an offer.
    EXPECT_EQ(ScriptAssistEngine::completion(ElementType::Dialogue, u"in"_s, none, std::nullopt, settings, true),
              std::nullopt);
}

// By value 2 comes before 9 and 9 before 10, whereas a comparison character by character would put
// GUARD 10 first. The cue "Guard 2 (O.S.)" enters the ranking as GUARD 2, without its extension
// and in capitals.
TEST(ScriptAssistEngine, AlphabeticalNamesCompareDigitRunsByValue)
{
    const QList<ScreenplayElement> elements = script({
        {u"character"_s, u"GUARD 10"_s},
        {u"character"_s, u"GUARD 10"_s},
        {u"character"_s, u"GUARD 9"_s},
        {u"character"_s, u"Guard 2 (O.S.)"_s},
    });
    ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Characters, {}}});
    settings.listOrder = ScriptAssistListOrder::Alphabetical;
    // The typed text is trimmed, so the blank is part of the suffix.
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"guard "_s, elements, std::nullopt, settings, false),
              suggest(u"GUARD 2"_s, u" 2"_s));
    // Typed in full, the next one in order is not offered: it does not start with the text.
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"GUARD 2"_s, elements, std::nullopt, settings, false),
              std::nullopt);
    // By frequency GUARD 10 leads, as it is the one name with two cues. The same script thus gives
    // different answers for the two orders.
    settings.listOrder = ScriptAssistListOrder::DocumentFrequency;
    EXPECT_EQ(ScriptAssistEngine::characterCompletion(u"guard "_s, elements, std::nullopt, settings, false),
              suggest(u"GUARD 10"_s, u" 10"_s));
}

TEST(ScriptAssistEngine, NameMemoIsSafeAcrossThreads)
{
    // The editor asks on the main thread while the analysis may read cues elsewhere; both share the memos.
    QList<ScreenplayElement> elements;
    // The remainder by 97 repeats the names NAME 0 to NAME 96 about five times, so lookups of
    // names already seen are mixed with new ones. The last element gets id 500, which the calls
    // below use as the current cue.
    for (int i = 0; i < 500; ++i)
        elements.append(ScreenplayElement(i + 1, u"character"_s, u"NAME %1 (V.O.)"_s.arg(i % 97)));
    const ScriptAssistSettings settings = settingsWith({{ScriptAssistListKind::Characters, {}}});
    std::vector<std::thread> threads;
    // Atomic, because four threads add to it at once. The elements and settings are captured by
    // reference and are merely read while the threads run.
    std::atomic<int> found = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                // "NAME 9" equals one of the names, which is not offered, but NAME 90 to NAME 96
                // start with it, so each call must find a completion.
                if (ScriptAssistEngine::characterCompletion(u"NAME 9"_s, elements, 500, settings, true))
                    ++found;
            }
        });
    }
    // Every thread has to be joined before the count is read and before the objects it refers to
    // go out of scope. Destroying a thread that is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20 rounds; a lower count means that some call came back empty.
    EXPECT_EQ(found.load(), 80);
}
