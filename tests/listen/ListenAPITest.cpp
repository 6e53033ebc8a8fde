/*
 * Pins down the JSON that the Listen types accept and produce. decoded() takes raw bytes or an
 * already parsed value and gives an empty result when a required key is missing or a value has the
 * wrong kind. json() goes the other way, and ListenJSON::compact() turns its value into bytes that
 * can be compared as text.
 */
#include "listen/ListenJSON.h"
#include "listen/NativeListenAPI.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeListenAPI;

namespace {

// The text must hold a JSON object, because the parse result is dereferenced without a check.
JSONValue parsed(const char* text)
{
    return JSONValue(*ListenJSON::object(QByteArrayView(text)));
}

} // namespace

TEST(ListenAPITest, StudioWithoutAllowanceAndPerformanceDecodes)
{
    const auto studio =
        Studio::decoded(QByteArrayView(R"({"voices":[{"voiceId":"a","name":"Ava","description":"d"}]})"));

    ASSERT_TRUE(studio);
    EXPECT_FALSE(studio->allowance);
    EXPECT_FALSE(studio->performance);
    EXPECT_EQ(studio->voices.size(), 1);
}

TEST(ListenAPITest, RequiredKeysAndKinds)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // An optional key may be missing or null, but a value of the wrong kind fails the whole
    // studio: 3 is no performance, and 1.5 is no whole count.
    const QList<Case> studios = {
        {R"({"allowance":{"included":1,"used":0,"remaining":1}})", false}, // no voices
        {R"({"voices":[]})", true},
        {R"({"voices":[{"voiceId":"a","name":"Ava"}]})", false}, // voice without description
        {R"({"voices":[],"performance":null,"allowance":null})", true},
        {R"({"voices":[],"performance":3})", false},
        {R"({"voices":[],"allowance":{"included":1.5,"used":0,"remaining":1}})", false},
    };
    for (const Case& c : studios)
        EXPECT_EQ(Studio::decoded(QByteArrayView(c.json)).has_value(), c.decodes) << c.json;
}

TEST(ListenAPITest, VoiceWithoutOptionalsEncodesOnlyItsThreeKeys)
{
    const auto voice = Voice::decoded(parsed(R"({"voiceId":"a","name":"Ava","description":"d","gender":null})"));

    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->gender);
    // Keys come out in alphabetical order whatever order they were read in, and a gender that was
    // null is left out, not written as null.
    EXPECT_EQ(ListenJSON::compact(voice->json()), QByteArray(R"({"description":"d","name":"Ava","voiceId":"a"})"));
}

TEST(ListenAPITest, VoiceLabels)
{
    Voice ava{u"a"_s, u"Ava"_s, u"d"_s};
    EXPECT_EQ(ava.label(), u"Ava"_s);
    Voice full = ava;
    full.quality = u"Premium"_s;
    full.accent = u"american"_s;
    full.gender = u"female"_s;
    // The parts follow the name in a fixed order: quality, accent, gender. Only the first letter
    // of the accent is raised, so "new zealand" becomes "New zealand", and the gender stays as it
    // came.
    EXPECT_EQ(full.label(), u"Ava — Premium, American, female"_s);
    Voice accent = ava;
    accent.accent = u"new zealand"_s;
    EXPECT_EQ(accent.label(), u"Ava — New zealand"_s);
    Voice gender = ava;
    gender.gender = u"male"_s;
    EXPECT_EQ(gender.label(), u"Ava — male"_s);
    EXPECT_NE(ava, full);
    Voice quality = ava;
    quality.quality = u"Standard"_s;
    EXPECT_NE(ava, quality);
}

TEST(ListenAPITest, ChunkBodyCarriesTheDocumentIdOnlyWhenGiven)
{
    Chunk chunk;
    chunk.inputs = {Input{4, u"MARY"_s, u"v"_s, u"Hi."_s}};
    chunk.characters = 3;

    const QByteArray plain = ListenJSON::compact(ChunkBody{chunk, u"inline"_s, std::nullopt}.json());
    const QByteArray shared = ListenJSON::compact(ChunkBody{chunk, u"inline"_s, u"doc-1"_s}.json());

    EXPECT_FALSE(plain.contains("documentId"));
    // The chunk was given no scene element, so its key is missing too.
    EXPECT_FALSE(plain.contains("sceneElementId"));
    EXPECT_TRUE(plain.contains(R"("delivery":"inline")"));
    EXPECT_TRUE(shared.contains(R"("documentId":"doc-1")"));
}

TEST(ListenAPITest, PerformedNeedsValidBase64)
{
    EXPECT_TRUE(Performed::decoded(QByteArrayView(R"({"audio":"AAE=","duration":1.5,"segments":[]})")));
    // The asterisk is outside the base64 alphabet. Qt's default decoding skips such characters, so
    // this case needs a strict decode to be refused.
    EXPECT_FALSE(Performed::decoded(QByteArrayView(R"({"audio":"A*E=","duration":1.5,"segments":[]})")));
    EXPECT_FALSE(Performed::decoded(QByteArrayView(R"({"audio":"AAE=","duration":"1","segments":[]})")));
}

TEST(ListenAPITest, CastsCompareAsSetsOfPairs)
{
    const auto a = Cast::decoded(parsed(R"({"narrator":"n","characters":{"A":"1","B":"2"}})"));
    const auto b = Cast::decoded(parsed(R"({"characters":{"B":"2","A":"1"},"narrator":"n"})"));

    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // One character whose voice is a number fails the whole cast; the entry is not dropped.
    EXPECT_FALSE(Cast::decoded(parsed(R"({"narrator":"n","characters":{"A":1}})")));
}

TEST(ListenAPITest, PlanRoundTrips)
{
    const char* text =
        R"({"chunks":[{"sceneElementId":1,"inputs":[{"elementId":2,"speaker":"NARRATOR","voiceId":"v","text":"Rain."}],"characters":5,"previousText":""}],"characters":5,"uncast":["BOB"]})";

    const auto plan = Plan::decoded(parsed(text));

    ASSERT_TRUE(plan);
    // An empty text that is present stays apart from a missing one: previousText holds an empty
    // string, while futureText holds nothing.
    EXPECT_EQ(plan->chunks[0].previousText, u""_s);
    EXPECT_FALSE(plan->chunks[0].futureText);
    // Both sides are optionals, so a second decode that failed would compare unequal and not pass
    // unnoticed.
    EXPECT_EQ(Plan::decoded(plan->json()), plan);
}
