/*
 * Covers the settings behind the script assist lists: their defaults, their written form and the
 * way it is read back, and the items handed out or learned from a script. Stored lists are kept by
 * name, and a missing list means something else than an empty one. Items are normalized when they
 * are set, while learned items come from the character, scene and transition elements that are not
 * omitted.
 */
#include "ModelTestSupport.h"

#include "model/ScreenplayElement.h"
#include "model/ScriptAssistSettings.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace {

// Goes through the writer's bytes and the JSON reader, so the tests see what a stored copy would
// hold.
JSONValue written(const ScriptAssistSettings& settings)
{
    JsonWriter writer(JsonFormat::canonical());
    settings.write(writer);
    return JsonReader::read(writer.finish().value()).value();
}

} // namespace

TEST(ScriptAssistSettings, DefaultsAndRawValues)
{
    const ScriptAssistSettings& defaults = ScriptAssistSettings::defaults();

    EXPECT_EQ(defaults.lists.value(u"times"_s).size(), 14);
    EXPECT_EQ(defaults.lists.value(u"transitions"_s).size(), 12);
    EXPECT_EQ(defaults.sceneIntroSeparator, u"."_s);
    EXPECT_EQ(defaults.timeSeparator, u"-"_s);
    EXPECT_FALSE(defaults.tabKeyTransitionsToCharacterExtension);
    EXPECT_EQ(rawValue(ScriptAssistListOrder::DocumentFrequency), u"document-frequency"_s);
    // The raw text has to match in full: a part of "document-frequency" gives no order.
    EXPECT_EQ(scriptAssistListOrder(u"frequency"_s), std::nullopt);
    EXPECT_EQ(scriptAssistListKind(u"sceneIntros"_s), ScriptAssistListKind::SceneIntros);
}

TEST(ScriptAssistSettings, WrittenFormReadsBackEqual)
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.matchingMode = ScriptAssistMatchingMode::Contains;
    // The emptied list and the list under a name of no known kind must both survive the round
    // trip.
    settings.lists.insert(u"times"_s, {});
    settings.lists.insert(u"custom"_s, {u"KEEP"_s});

    const JSONValue tree = written(settings);
    auto read = ScriptAssistSettings::read(tree, u"scriptAssist"_s);

    // Counts the top-level keys. The lists sit together under "lists", so the custom one does not
    // add to it.
    EXPECT_EQ(tree.as<JSONObject>()->size(), 12);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, settings);
}

TEST(ScriptAssistSettings, ExtraKeysAreIgnoredAndListsMustHoldTexts)
{
    JSONObject tree = *written(ScriptAssistSettings::defaults()).as<JSONObject>();
    tree.insert(u"future"_s, true);
    JSONObject badLists = tree;
    badLists.insert(u"lists"_s, object({{u"times"_s, JSONArray{1}}}));

    auto withExtra = ScriptAssistSettings::read(tree, u"scriptAssist"_s);
    auto withBadList = ScriptAssistSettings::read(badLists, u"scriptAssist"_s);

    ASSERT_TRUE(withExtra.has_value());
    // The extra key is not remembered: the settings equal the defaults, which never had it.
    EXPECT_EQ(*withExtra, ScriptAssistSettings::defaults());
    ASSERT_FALSE(withBadList.has_value());
    // The path stops at the name of the list and does not give the index of the bad entry.
    EXPECT_EQ(withBadList.error().path, u"scriptAssist.lists.times"_s);
}

TEST(ScriptAssistSettings, ListOrderMatters)
{
    ScriptAssistSettings reordered = ScriptAssistSettings::defaults();
    QStringList times = reordered.lists.value(u"times"_s);
    times.swapItemsAt(0, 1);
    reordered.lists.insert(u"times"_s, times);

    EXPECT_NE(reordered, ScriptAssistSettings::defaults());
}

TEST(ScriptAssistSettings, StoredListsAndTheirNormalForm)
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    // Without a stored list the 14 default times are handed out. Setting an empty list stores it,
    // and from then on the answer is empty.
    settings.lists.remove(u"times"_s);
    EXPECT_EQ(settings.items(ScriptAssistListKind::Times).size(), 14);
    settings.setItems({}, ScriptAssistListKind::Times);
    EXPECT_TRUE(settings.items(ScriptAssistListKind::Times).isEmpty());
    EXPECT_TRUE(settings.lists.contains(u"times"_s));

    // Entries are trimmed and put in upper case before duplicates and blanks are dropped, so " int
    // " and "INT" leave one INT.
    settings.setItems({u" int "_s, u"INT"_s, u""_s, u"\n"_s, u"ext."_s, u"Ext."_s}, ScriptAssistListKind::SceneIntros);
    EXPECT_EQ(settings.items(ScriptAssistListKind::SceneIntros), (QStringList{u"INT"_s, u"EXT."_s}));

    // The continued marker is dropped in spite of its curly apostrophe or the spaces inside its
    // brackets.
    settings.setItems({u"(V.O.)"_s, u"(cont\u2019d)"_s, u"( CONT'D )"_s, u"(o.s.)"_s},
                      ScriptAssistListKind::Extensions);
    EXPECT_EQ(settings.lists.value(u"extensions"_s), (QStringList{u"(V.O.)"_s, u"(O.S.)"_s}));

    // A decoded marker stays stored but is never handed out.
    settings.lists.insert(u"extensions"_s, {u"(CONT'D)"_s, u"(V.O.)"_s});
    EXPECT_EQ(settings.items(ScriptAssistListKind::Extensions), QStringList{u"(V.O.)"_s});
    EXPECT_EQ(settings.lists.value(u"extensions"_s).size(), 2);

    // In upper case ß becomes SS, so both spellings turn into the same entry.
    EXPECT_EQ(ScriptAssistSettings::normalized({u"stra\u00DFe"_s, u"STRASSE"_s, u"\t"_s}), QStringList{u"STRASSE"_s});
}

TEST(ScriptAssistSettings, ItemsLearnedFromTheScript)
{
    auto element = [](qint64 id, const QString& type, const QString& text, bool omitted = false) {
        ScreenplayElement e(id, type, text);
        // The flag is left unset for the other elements, so they are as a plain constructor makes
        // them.
        if (omitted)
            e.setOmitted(true);
        return e;
    };
    // Only brackets at the end of a character cue are extensions, so the (V.O.) inside the JOHN
    // cue stays in the name. The capitalized type "Transition" is not the known one, which is why
    // FADE OUT. is not learned.
    const QList<ScreenplayElement> script = {
        element(1, u"character"_s, u"ILKA"_s),
        element(2, u"character"_s, u"ilka (V.O.) (CONT'D)"_s),
        element(3, u"character"_s, u"VESK (O.S.)"_s, true),
        element(4, u"character"_s, u"JOHN (V.O.) SMITH (whispers)"_s),
        element(5, u"scene"_s, u"INT. KITCHEN - DAY - LATER"_s),
        element(6, u"scene"_s, u"INT. SELF-STORAGE - DAY"_s),
        element(7, u"scene"_s, u"INT.-DAY"_s),
        element(8, u"scene"_s, u"INT. - DAY"_s),
        element(9, u"scene"_s, u"EXT/INT. HOUSE - NIGHT"_s),
        element(10, u"scene"_s, u"EXT. ROAD"_s),
        element(11, u"scene"_s, u"BEACH"_s),
        element(12, u"transition"_s, u"cut to:"_s),
        element(13, u"Transition"_s, u"FADE OUT."_s),
        element(14, u"transition"_s, u"DISSOLVE TO:"_s, true),
    };
    struct Case {
        ScriptAssistListKind kind;
        QStringList expected;
    };
    // Items stand in the order of their first appearance. A time is what follows the first hyphen,
    // so SELF-STORAGE - DAY gives the location SELF and the time STORAGE - DAY. BEACH has no intro
    // and adds nothing.
    const Case cases[] = {
        {ScriptAssistListKind::Characters, {u"ILKA"_s, u"JOHN (V.O.) SMITH"_s}},
        {ScriptAssistListKind::Extensions, {u"(V.O.)"_s, u"(WHISPERS)"_s}},
        {ScriptAssistListKind::SceneIntros, {u"INT"_s, u"EXT/INT"_s, u"EXT"_s}},
        {ScriptAssistListKind::Locations, {u"KITCHEN"_s, u"SELF"_s, u"DAY"_s, u"HOUSE"_s, u"ROAD"_s}},
        {ScriptAssistListKind::Times, {u"DAY - LATER"_s, u"STORAGE - DAY"_s, u"DAY"_s, u"NIGHT"_s}},
        {ScriptAssistListKind::Transitions, {u"CUT TO:"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptAssistSettings::learnedItems(c.kind, script), c.expected) << rawValue(c.kind).toStdString();

    // Empty pieces do not use up the one split: "--DAY-X" gives DAY and X, "INT.--DAY-X" gives INT. and -DAY-X.
    const QList<ScreenplayElement> hyphens = {element(1, u"scene"_s, u"INT.--DAY-X"_s)};
    // The location is split from the text after the intro, the time below from the whole heading,
    // so the same hyphens give different pieces.
    EXPECT_EQ(ScriptAssistSettings::learnedItems(ScriptAssistListKind::Locations, hyphens), QStringList{u"DAY"_s});
    EXPECT_EQ(ScriptAssistSettings::learnedItems(ScriptAssistListKind::Times, hyphens), QStringList{u"-DAY-X"_s});
}
