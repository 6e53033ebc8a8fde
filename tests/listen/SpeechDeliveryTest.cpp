/*
 * Checks how bracketed tags at the start of a line become rate, pitch, level and pause, and how
 * raw speech samples are trimmed, levelled and converted. These are separate steps without shared
 * state, apart from the converter, which is fed one buffer after another.
 */
#include "listen/speech/NativeSpeechAudio.h"
#include "listen/speech/NativeSpeechDelivery.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using Delivery = NativeSpeechDelivery;

TEST(SpeechDeliveryTest, LeadingTagsCombine)
{
    struct Case {
        QString text;
        Delivery delivery;
        QString words;
    };
    // Rates and pitches of several tags multiply (0.9 × 1.05 = 0.945), while pauses add up (1.4 +
    // 0.7 = 2.1 s). A tag must match exactly, in case and spacing, and stand at the very start;
    // otherwise the text stays whole. One space after a tag is dropped, but a tab is kept.
    const QList<Case> cases = {
        {u"[whispers] [laughs] Go."_s, {0.9f * 1.05f, 0.94f * 1.1f, 0.5f, 0}, u"Go."_s},
        {u"[long pause][pause] word"_s, {1, 1, 1, 1.4 + 0.7}, u"word"_s},
        {u"[Long pause] word"_s, {}, u"[Long pause] word"_s},
        {u"[long  pause] word"_s, {}, u"[long  pause] word"_s},
        {u"[pause"_s, {}, u"[pause"_s},
        {u" [pause] x"_s, {}, u" [pause] x"_s},
        {u"[pause]\tx"_s, {1, 1, 1, 0.7}, u"\tx"_s},
        {u"Say [pause] it"_s, {}, u"Say [pause] it"_s},
        {u"[pause]"_s, {1, 1, 1, 0.7}, u""_s},
    };
    for (const Case& c : cases) {
        const Delivery::Parsed parsed = Delivery::parse(c.text);
        EXPECT_EQ(parsed.words, c.words) << c.text.toStdString();
        EXPECT_FLOAT_EQ(parsed.delivery.rate, c.delivery.rate) << c.text.toStdString();
        EXPECT_FLOAT_EQ(parsed.delivery.pitch, c.delivery.pitch) << c.text.toStdString();
        EXPECT_FLOAT_EQ(parsed.delivery.level, c.delivery.level) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(parsed.delivery.pauseBefore, c.delivery.pauseBefore) << c.text.toStdString();
    }
    EXPECT_EQ(Delivery::byTag().size(), 13);
}

TEST(SpeechDeliveryTest, TrimmingKeepsTwentyMillisecondsAroundTheLoudPart)
{
    QList<float> samples(5000, 0.0f);
    samples[2000] = 0.5f;
    samples[3000] = -0.5f;

    const QList<float> trimmed = NativeSpeechAudio::trimmed(samples, 0.004f);

    // From sample 2000 to 3000 inclusive is 1001 samples, and 20 ms at 44,100 Hz is 882 on each
    // side, 2765 in all. The negative sample counts by its magnitude.
    EXPECT_EQ(trimmed.size(), 1001 + 2 * 882);
    EXPECT_TRUE(NativeSpeechAudio::trimmed(QList<float>(10, 0.003f), 0.004f).isEmpty());
}

TEST(SpeechDeliveryTest, LevellingAimsAtATenthRmsWithPeaksHeld)
{
    QList<float> quiet(1000, 0.05f);
    NativeSpeechAudio::even(quiet, 1.0f);
    EXPECT_NEAR(quiet[0], 0.1f, 1e-6);

    // Reaching 0.1 from 0.02 would take a gain of 5; limited to 4, it gives 0.08.
    QList<float> boosted(1000, 0.02f);
    NativeSpeechAudio::even(boosted, 1.0f);
    EXPECT_NEAR(boosted[0], 0.08f, 1e-6) << "the gain stops at 4";

    QList<float> peaky(1000, 0.05f);
    // The one loud sample raises the RMS only to about 0.058. The gain of about 1.74 towards 0.1
    // would already lift 0.9 to about 1.56, so the peak limit of 0.95 decides.
    peaky[10] = 0.9f;
    NativeSpeechAudio::even(peaky, 1.35f);
    float peak = 0;
    for (float s : peaky)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.95f, 1e-5);
}

TEST(SpeechDeliveryTest, TheConverterDoublesTwentyTwoKilohertz)
{
    NativeSpeechAudio::Converter converter(22'050);
    QList<int16_t> first(1000, 1000);
    // An odd length after an even one: the output must still be exactly twice the 2001 samples put
    // in, with none lost where the buffers meet.
    QList<int16_t> second(1001, -1000);
    QList<float> out;

    ASSERT_TRUE(converter.convert(first.constData(), int(first.size()), out));
    ASSERT_TRUE(converter.convert(second.constData(), int(second.size()), out));

    EXPECT_EQ(out.size(), 2 * 2001);
    EXPECT_NEAR(out[100], 1000.0f / 32768, 1e-6);
    EXPECT_FALSE(NativeSpeechAudio::Converter(0).convert(first.constData(), 1, out));
}
