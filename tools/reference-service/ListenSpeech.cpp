/*
 * Speaks lines with espeak-ng, joins their samples into one mono track and encodes that as MP3
 * with LAME. The engine is started on first use and hands its samples to a callback, which appends
 * them to the buffer that speak() has put in place for the current line. Segment times come from
 * sample positions in the joined track, before encoding. Since the engine and that buffer pointer
 * are shared by the whole process, calls to speak() must not overlap.
 */
#include "ListenSpeech.h"

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <vector>

namespace ListenSpeech {

namespace {

// Where the callback puts samples; null between lines, when samples are dropped.
std::vector<short>* collecting = nullptr;

int collect(short* samples, int count, espeak_EVENT*)
{
    if (collecting && samples && count > 0)
        collecting->insert(collecting->end(), samples, samples + count);
    // Zero tells espeak-ng to go on; 1 would stop the synthesis.
    return 0;
}

int sampleRate()
{
    // Runs once per process. A failed start is remembered too, so every later speak() then returns
    // nothing.
    static const int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (r > 0)
            espeak_SetSynthCallback(collect);
        return r;
    }();
    return rate;
}

} // namespace

QList<Offered> offered()
{
    return {
        {QStringLiteral("en-us"), QStringLiteral("Rowan"), QStringLiteral("male"), QStringLiteral("american")},
        {QStringLiteral("en-us+f3"), QStringLiteral("Maren"), QStringLiteral("female"), QStringLiteral("american")},
        {QStringLiteral("en-gb-scotland"), QStringLiteral("Callum"), QStringLiteral("male"),
         QStringLiteral("scottish")},
        {QStringLiteral("en-gb+f2"), QStringLiteral("Isla"), QStringLiteral("female"), QStringLiteral("british")},
    };
}

std::optional<Spoken> speak(const QList<Line>& lines)
{
    const int rate = sampleRate();
    if (rate <= 0)
        return std::nullopt;
    std::vector<short> all;
    Spoken spoken;
    for (int i = 0; i < lines.size(); ++i) {
        // The pause goes in before the start time is taken, so it belongs to no segment. At 22,050
        // Hz it is 6,615 zero samples.
        if (!all.empty())
            all.insert(all.end(), size_t(rate * 3 / 10), 0);
        // An unknown voice name is spoken in the default voice and does not fail the chunk.
        if (espeak_SetVoiceByName(lines[i].voice.toUtf8().constData()) != EE_OK)
            espeak_SetVoiceByName("en-us");
        std::vector<short> line;
        collecting = &line;
        const QByteArray text = lines[i].text.toUtf8();
        espeak_Synth(text.constData(), size_t(text.size() + 1), 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     nullptr);
        // Waits until the callback has delivered everything; the buffer is a local of this loop
        // pass and must not be written to afterwards.
        espeak_Synchronize();
        collecting = nullptr;
        const double start = double(all.size()) / rate;
        all.insert(all.end(), line.begin(), line.end());
        spoken.segments.append({i, start, double(all.size()) / rate});
    }
    spoken.duration = double(all.size()) / rate;

    lame_global_flags* lame = lame_init();
    if (!lame)
        return std::nullopt;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 96); // frames large enough for the tag that names delay and padding
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return std::nullopt;
    }
    // LAME's worst case for encoding is 1.25 times the samples plus 7200 bytes; the rest leaves
    // room for the flush, which writes into the same buffer behind the encoded part.
    std::vector<unsigned char> out(all.size() * 5 / 4 + 7200 + 16384);
    int written = 0;
    if (!all.empty())
        written = lame_encode_buffer(lame, all.data(), all.data(), int(all.size()), out.data(), int(out.size()));
    if (written < 0) {
        lame_close(lame);
        return std::nullopt;
    }
    const int flushed = lame_encode_flush(lame, out.data() + written, int(out.size()) - written);
    if (flushed < 0) {
        lame_close(lame);
        return std::nullopt;
    }
    spoken.mp3 = QByteArray(reinterpret_cast<const char*>(out.data()), written + flushed);
    // The tag frame at the start names the encoder delay and padding, so a decoder gives back the exact length.
    unsigned char tag[2880];
    // The tag is complete only after the flush and must be fetched before the encoder is closed.
    // It overwrites the first frame in place, so the length of the MP3 doesn't change.
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= size_t(spoken.mp3.size()))
        spoken.mp3.replace(0, qsizetype(tagSize), QByteArray(reinterpret_cast<const char*>(tag), qsizetype(tagSize)));
    lame_close(lame);
    return spoken;
}

} // namespace ListenSpeech
