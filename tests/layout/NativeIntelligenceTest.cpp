/*
 * Checks what the script assistant reads out of a screenplay: names from cues, places and times
 * from headings, and the context that these add up to at a given element. Further tests cover the
 * report of one location under several spellings, the bounded memo of cue names and the stored
 * on/off switch. Expected values are written out in full and compared whole where the types allow
 * it, so a field that should stay unset is checked too.
 */
#include "ScriptAssistTestSupport.h"

#include "layout/scriptassist/CueNameMemo.h"
#include "layout/scriptassist/NativeIntelligence.h"
#include "layout/scriptassist/NativeIntelligenceInsights.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "platform/Defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ScriptAssistTest::script;

TEST(NativeIntelligence, CueBasesAndHeadingParts)
{
    // Bracketed parts go wherever they stand, and the blanks round them, no-break spaces and tabs
    // included, shrink to one or none. A cue of brackets alone gives an empty name. Upper case may
    // lengthen a name, as ß becomes SS.
    const std::pair<QString, QString> cues[] = {
        {u"  Jane (V.O.) (CONT'D)"_s, u"JANE"_s},
        {u"DR. (OLD) SMITH"_s, u"DR. SMITH"_s},
        {u"MARY\u00A0\t (O.S.)"_s, u"MARY"_s},
        {u"(V.O.)"_s, u""_s},
        {u"straße"_s, u"STRASSE"_s},
    };
    for (const auto& [cue, base] : cues)
        EXPECT_EQ(NativeIntelligence::cueBase(cue), base) << cue.toStdString();

    struct Case {
        QString heading;
        NativeSceneHeadingParts parts;
    };
    // The leading flag is true only for an intro followed by a blank, yet the intro's letters are
    // cut off without one too: INTERIOR loses its INT. The time is what follows the last spaced
    // hyphen, so "ROAD - LATER - DAY" keeps LATER in the location.
    const Case cases[] = {
        {u"int. joe's diner - night"_s, {true, u"JOE'S DINER"_s, u"NIGHT"_s}},
        {u"INT./EXT. CAR - MOVING"_s, {true, u"CAR"_s, u"MOVING"_s}},
        {u"EXT. ROAD - LATER - DAY"_s, {true, u"ROAD - LATER"_s, u"DAY"_s}},
        {u"I/E HOUSE"_s, {true, u"HOUSE"_s, std::nullopt}},
        {u"INTERIOR HALL"_s, {false, u"ERIOR HALL"_s, std::nullopt}},
        {u"INT.HOUSE - DAY"_s, {false, u"HOUSE"_s, u"DAY"_s}},
        {u"BEACH - DAY"_s, {false, u"BEACH"_s, u"DAY"_s}},
        // Without a blank before the hyphen there is no time.
        {u"INT. - DAY"_s, {true, u"- DAY"_s, std::nullopt}},
        {u"  "_s, {false, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeIntelligence::sceneHeadingParts(c.heading), c.parts) << c.heading.toStdString();

    // The normalized form is the key by which spellings are matched. A leading THE is dropped and
    // punctuation becomes a blank, so JOE’S gives "JOE S" and not "JOES". A lone "A" is kept, so
    // the key does not end up empty.
    EXPECT_EQ(NativeIntelligence::normalizeLocation(u"THE OLD MILL"_s), u"OLD MILL"_s);
    EXPECT_EQ(NativeIntelligence::normalizeLocation(u"old-mill"_s), u"OLD MILL"_s);
    EXPECT_EQ(NativeIntelligence::normalizeLocation(u"JOE\u2019S DINER"_s), u"JOE S DINER"_s);
    EXPECT_EQ(NativeIntelligence::normalizeLocation(u"A"_s), u"A"_s);
}

TEST(NativeIntelligence, ContextOfAnElement)
{
    // The numbers beside the rows are indexes, while the ids expected below start from 1: the
    // heading at index 1 has id 2.
    const QList<ScreenplayElement> elements = script({
        {u"character"_s, u"ADA"_s},           // 0
        {u"scene"_s, u"INT. HALL - DAY"_s},   // 1
        {u"character"_s, u"MARY"_s},          // 2
        {u"character"_s, u"BO"_s, true},      // 3: omitted still counts
        {u"character"_s, u"MARY (O.S.)"_s},   // 4
        {u"scene"_s, u"   "_s},               // 5: blank heading, HALL still governs
        {u"character"_s, u""_s},              // 6
        {u"scene"_s, u"INT.HOUSE - NIGHT"_s}, // 7
        {u"character"_s, u"ZED"_s},           // 8
    });

    NativeIntelligenceContext expected;
    expected.sceneElementID = 2;
    // Characters of the scene stand in order of first appearance. Recent speakers run from the
    // latest back, without repeats and across scene headings, so ADA is still among them. MARY
    // (O.S.) counts as MARY.
    expected.charactersInScene = {u"MARY"_s, u"BO"_s};
    expected.lastSpeaker = u"MARY"_s;
    expected.recentSpeakers = {u"MARY"_s, u"BO"_s, u"ADA"_s};
    expected.location = u"HALL"_s;
    expected.timeOfDay = u"DAY"_s;
    EXPECT_EQ(NativeIntelligence::buildContext(elements, 6), expected);

    // Before the first heading: no scene, yet the speakers so far.
    NativeIntelligenceContext first;
    first.lastSpeaker = u"ADA"_s;
    first.recentSpeakers = {u"ADA"_s};
    // The index is exclusive: at 1 only ADA's cue is read and the heading at index 1 does not
    // count yet. A negative index reads nothing and gives an empty context.
    EXPECT_EQ(NativeIntelligence::buildContext(elements, 1), first);
    EXPECT_EQ(NativeIntelligence::buildContext(elements, -3), NativeIntelligenceContext());

    // Past the end reads everything; a heading without a blank after its intro still governs.
    const NativeIntelligenceContext last = NativeIntelligence::buildContext(elements, 100);
    EXPECT_EQ(last.sceneElementID, 8);
    EXPECT_EQ(last.location, u"HOUSE"_s);
    EXPECT_EQ(last.timeOfDay, u"NIGHT"_s);
    EXPECT_EQ(last.charactersInScene, QStringList{u"ZED"_s});
    EXPECT_EQ(last.recentSpeakers, (QStringList{u"ZED"_s, u"MARY"_s, u"BO"_s, u"ADA"_s}));
}

TEST(NativeIntelligence, DuplicateLocations)
{
    struct Case {
        const char* what;
        QList<ScreenplayElement> elements;
        QList<NativeIntelligenceInsight> expected;
    };
    // The normalized location is part of the insight's key, and the ids name the headings
    // concerned in script order.
    auto insight = [](const QString& key, QList<qint64> ids, const QString& detail) {
        return NativeIntelligenceInsight{u"duplicate-location:"_s + key,
                                         NativeIntelligenceInsight::Kind::DuplicateLocation, ids,
                                         u"Same location, two spellings"_s, detail};
    };
    // An insight needs two spellings under one key, but then lists all counted headings, repeats
    // included: BEACH, BEACH and THE BEACH give ids 1, 2 and 3. In the ZOO script ids 6, 7 and 8
    // drop out, having no intro, no blank after it, and the omitted mark. OLD MILL comes before
    // ZOO by key, though ZOO is written first.
    const Case cases[] = {
        {"two spellings",
         script({{u"scene"_s, u"EXT. BEACH"_s}, {u"action"_s, u"Waves."_s}, {u"scene"_s, u"EXT. THE BEACH - DAY"_s}}),
         {insight(u"BEACH"_s, {1, 3},
                  u"Written as \"BEACH\" and \"THE BEACH\". A schedule would read these as separate locations."_s)}},
        {"one spelling twice counts every heading",
         script({{u"scene"_s, u"EXT. BEACH"_s}, {u"scene"_s, u"INT. BEACH"_s}, {u"scene"_s, u"EXT. THE BEACH"_s}}),
         {insight(u"BEACH"_s, {1, 2, 3},
                  u"Written as \"BEACH\" and \"THE BEACH\". A schedule would read these as separate locations."_s)}},
        {"three spellings, keys in order, uncounted headings left out",
         script({{u"scene"_s, u"INT. ZOO"_s},
                 {u"scene"_s, u"INT. THE ZOO"_s},
                 {u"scene"_s, u"EXT. OLD-MILL"_s},
                 {u"scene"_s, u"EXT. OLD MILL"_s},
                 {u"scene"_s, u"EXT. THE OLD MILL"_s},
                 {u"scene"_s, u"ZOO - DAY"_s},
                 {u"scene"_s, u"INT.ZOO"_s},
                 {u"scene"_s, u"INT. A ZOO"_s, true}}),
         {insight(u"OLD MILL"_s, {3, 4, 5},
                  u"Written as \"OLD-MILL\" and \"OLD MILL\" and \"THE OLD MILL\". A schedule would read these as "
                  u"separate locations."_s),
          insight(u"ZOO"_s, {1, 2},
                  u"Written as \"ZOO\" and \"THE ZOO\". A schedule would read these as separate locations."_s)}},
        {"different keys", script({{u"scene"_s, u"INT. JOE'S DINER"_s}, {u"scene"_s, u"INT. JOES DINER"_s}}), {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeIntelligenceInsights::duplicateLocations(c.elements), c.expected) << c.what;
}

TEST(NativeIntelligence, MemoIsClearedWhenFull)
{
    int calls = 0;
    // Counting the calls shows which names were worked out and which came from the memo.
    CueNameMemo memo([&calls](const QString& text) {
        ++calls;
        return text.toUpper();
    });
    EXPECT_EQ(memo.name(u"ann"_s), u"ANN"_s);
    EXPECT_EQ(memo.name(u"ann"_s), u"ANN"_s);
    EXPECT_EQ(calls, 1);
    // Starts at 1 because "ann" already holds a place: 4095 numbers and that one name fill the
    // memo to 4096.
    for (int i = 1; i < CueNameMemo::capacity; ++i)
        memo.name(QString::number(i));
    EXPECT_EQ(memo.count(), 4096);
    EXPECT_EQ(memo.name(u"ann"_s), u"ANN"_s); // a hit leaves it full
    EXPECT_EQ(memo.count(), 4096);
    // A new name in a full memo empties it before being stored, so one entry is left, not 4097.
    memo.name(u"bea"_s);
    EXPECT_EQ(memo.count(), 1);
}

TEST(NativeIntelligence, PreferenceReadsAndStoresTheSwitch)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString key = QString::fromLatin1(NativeIntelligencePreferences::key);
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    // With nothing stored the switch is on, and a stored text that is no yes or no, as below, also
    // leaves it on.
    EXPECT_TRUE(NativeIntelligencePreferences(defaults).isEnabled());

    defaults.setString(key, u"perhaps"_s);
    NativeIntelligencePreferences preferences(defaults);
    EXPECT_TRUE(preferences.isEnabled());

    // The spies must be connected before the first change, or its signals would go uncounted.
    QSignalSpy before(&preferences, &NativeIntelligencePreferences::aboutToChange);
    QSignalSpy changed(&preferences, &NativeIntelligencePreferences::enabledChanged);
    preferences.setEnabled(false);
    EXPECT_EQ(defaults.boolValue(key), false);
    preferences.setEnabled(false);
    // aboutToChange comes with both calls, though the second changes nothing, while enabledChanged
    // comes only when the value really differs.
    EXPECT_EQ(before.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    // A second object on the same defaults reads the stored value, so the switch does not live in
    // the first object alone.
    EXPECT_FALSE(NativeIntelligencePreferences(defaults).isEnabled());
}
