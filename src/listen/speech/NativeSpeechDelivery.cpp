/*
 * Turns the delivery tags at the front of a line into one set of factors: parse() walks them from
 * the left, looks each up in a fixed table and leaves the rest as the words.
 */
#include "listen/speech/NativeSpeechDelivery.h"

using namespace Qt::StringLiterals;

const QHash<QString, NativeSpeechDelivery>& NativeSpeechDelivery::byTag()
{
    // Each entry is rate, pitch, level and seconds of pause, in the struct's member order, so
    // reordering the members would change what the table means.
    static const QHash<QString, NativeSpeechDelivery> table = {
        {u"[long pause]"_s, {1, 1, 1, 1.4}},         {u"[pause]"_s, {1, 1, 1, 0.7}},
        {u"[whispers]"_s, {0.9f, 0.94f, 0.5f, 0}},   {u"[laughs]"_s, {1.05f, 1.1f, 1, 0}},
        {u"[sighs]"_s, {0.88f, 0.93f, 0.85f, 0.35}}, {u"[crying]"_s, {0.85f, 1.06f, 0.8f, 0}},
        {u"[shouting]"_s, {1.08f, 1.15f, 1.35f, 0}}, {u"[sarcastic]"_s, {0.93f, 0.95f, 1, 0}},
        {u"[excited]"_s, {1.12f, 1.12f, 1.1f, 0}},   {u"[angry]"_s, {1.06f, 0.92f, 1.2f, 0}},
        {u"[nervous]"_s, {1.1f, 1.06f, 0.9f, 0}},    {u"[curious]"_s, {1, 1.06f, 1, 0}},
        {u"[tired]"_s, {0.86f, 0.93f, 0.8f, 0}},
    };
    return table;
}

NativeSpeechDelivery::Parsed NativeSpeechDelivery::parse(const QString& text)
{
    Parsed parsed{NativeSpeechDelivery(), text};
    const QHash<QString, NativeSpeechDelivery>& table = byTag();
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == u'[') {
        const qsizetype close = text.indexOf(u']', at);
        if (close < 0)
            break;
        const auto found = table.constFind(text.mid(at, close - at + 1));
        if (found == table.cend())
            break;
        // For "[whispers][sighs]" the rate becomes 0.9 × 0.88 = 0.792, the level 0.5 × 0.85 =
        // 0.425 and the pause 0.35.
        parsed.delivery.rate *= found->rate;
        parsed.delivery.pitch *= found->pitch;
        parsed.delivery.level *= found->level;
        parsed.delivery.pauseBefore += found->pauseBefore;
        at = close + 1;
        while (at < text.size() && text.at(at) == u' ')
            ++at;
    }
    // A line of tags alone leaves the words empty, and the renderer then adds just its silence.
    parsed.words = text.mid(at);
    return parsed;
}
