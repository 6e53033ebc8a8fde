#include "ModelTestSupport.h"

#include "model/ScriptAssistSettings.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace {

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
    EXPECT_EQ(scriptAssistListOrder(u"frequency"_s), std::nullopt);
    EXPECT_EQ(scriptAssistListKind(u"sceneIntros"_s), ScriptAssistListKind::SceneIntros);
}

TEST(ScriptAssistSettings, WrittenFormReadsBackEqual)
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.matchingMode = ScriptAssistMatchingMode::Contains;
    settings.lists.insert(u"times"_s, {});
    settings.lists.insert(u"custom"_s, {u"KEEP"_s});

    const JSONValue tree = written(settings);
    auto read = ScriptAssistSettings::read(tree, u"scriptAssist"_s);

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
    EXPECT_EQ(*withExtra, ScriptAssistSettings::defaults());
    ASSERT_FALSE(withBadList.has_value());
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
