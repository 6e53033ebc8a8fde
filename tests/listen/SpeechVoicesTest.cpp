/*
 * Checks how installed voices become a ranked catalog of English ones. Tables of made-up voices go
 * through catalog() and the resulting ids are compared in order; a second test reads the accent,
 * gender, description and natural count worked out for them. The last test asks the machine's own
 * speech engine and waits for its tasks, so its result depends on what is installed there.
 */
#include "listen/speech/NativeSpeechVoices.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeSpeechVoices;
using Quality = Installed::Quality;

namespace {

// Gender is left unset and both flags are off, so a test changes on the result just the field it
// is about.
Installed voice(const QString& id, const QString& name, const QString& language, Quality quality = Quality::standard)
{
    return Installed{id, name, language, quality, std::nullopt, false, false};
}

QStringList ids(const Catalog& catalog)
{
    QStringList list;
    for (const auto& v : catalog.voices)
        list.append(v.voiceId);
    return list;
}

} // namespace

TEST(SpeechVoicesTest, BestFirstAndOnePerName)
{
    struct Case {
        const char* what;
        QList<Installed> voices;
        QStringList expected;
    };
    Installed personal = voice(u"p"_s, u"Me"_s, u"en-US"_s);
    personal.isPersonal = true;
    Installed novelty = voice(u"n"_s, u"Bells"_s, u"en-US"_s);
    novelty.isNovelty = true;
    // The expected ids are in rank order. With US as the home region, Grandma from en-US still
    // falls behind Xan from en-GB, yet at enhanced quality she goes ahead of a standard Amy.
    const QList<Case> cases = {
        {"premium wins its name",
         {voice(u"s"_s, u"Ava"_s, u"en-US"_s), voice(u"p"_s, u"Ava"_s, u"en-US"_s, Quality::premium)},
         {u"p"_s}},
        {"home region wins its name",
         {voice(u"gb"_s, u"Ava"_s, u"en-GB"_s, Quality::enhanced),
          voice(u"us"_s, u"Ava"_s, u"en-US"_s, Quality::enhanced)},
         {u"us"_s}},
        {"home region before the name",
         {voice(u"a"_s, u"Amy"_s, u"en-GB"_s), voice(u"z"_s, u"Zed"_s, u"en-US"_s)},
         {u"z"_s, u"a"_s}},
        {"caricatures last",
         {voice(u"g"_s, u"Grandma"_s, u"en-US"_s), voice(u"x"_s, u"Xan"_s, u"en-GB"_s)},
         {u"x"_s, u"g"_s}},
        {"enhanced caricature ranks as enhanced",
         {voice(u"a"_s, u"Amy"_s, u"en-US"_s), voice(u"g"_s, u"Grandma"_s, u"en-US"_s, Quality::enhanced)},
         {u"g"_s, u"a"_s}},
        {"English only, by the lower-cased code",
         {voice(u"f"_s, u"Amelie"_s, u"fr-FR"_s), voice(u"e"_s, u"Eve"_s, u"EN-us"_s)},
         {u"e"_s}},
        {"no personal or novelty voices", {personal, novelty}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(catalog(c.voices, u"US"_s)), c.expected) << c.what;
}

TEST(SpeechVoicesTest, Descriptions)
{
    Installed female = voice(u"fred2"_s, u"Fred"_s, u"en-AU"_s, Quality::premium);
    female.gender = u"female"_s;
    const Catalog described =
        catalog({voice(u"fred"_s, u"Fred"_s, u"en-scotland-x"_s), voice(u"sg"_s, u"Sol"_s, u"en-SG"_s),
                 voice(u"u"_s, u"Una"_s, u"en_US"_s), female},
                std::nullopt);

    // Stops the test on a shorter list, since the lines below index up to 2.
    ASSERT_EQ(described.voices.size(), 3); // one Fred
    EXPECT_EQ(described.voices[0].voiceId, u"fred2"_s);
    // The gender given with the voice is kept, though a Fred without one comes out as male further
    // down.
    EXPECT_EQ(described.voices[0].gender, u"female"_s);
    EXPECT_EQ(described.voices[0].description, u"Premium quality voice on this computer"_s);
    EXPECT_EQ(described.voices[0].accent, u"Australian"_s);
    // By name alone Sol would come before Una. No home region was passed, and Una has none either,
    // so she counts as a match and goes first.
    EXPECT_EQ(described.voices[1].voiceId, u"u"_s) << "no region code matches no region";
    EXPECT_FALSE(described.voices[1].accent) << "en_US has no region code";
    EXPECT_EQ(described.voices[2].accent, u"Singapore"_s);
    EXPECT_EQ(described.naturalCount, 1);

    // The Scottish Fred of the first list lost his name to the premium one, so his accent needs a
    // catalog of its own.
    const Catalog scottish = catalog({voice(u"f"_s, u"Fred"_s, u"en-scotland"_s)}, std::nullopt);
    EXPECT_EQ(scottish.voices[0].accent, u"Scottish"_s);
    EXPECT_EQ(scottish.voices[0].gender, u"male"_s);
}

TEST(SpeechVoicesTest, TheEngineOffersEnglishVoices)
{
    invalidate();

    const Catalog installed = waitForTask(installedVoices());

    EXPECT_FALSE(installed.voices.isEmpty());
    // Holds only where no installed voice counts as natural, as the premium Fred did above.
    EXPECT_EQ(installed.naturalCount, 0);
    EXPECT_FALSE(waitForTask(voicesFolder()).isEmpty());
}
