// A beats list as any JSON gives it, through the board's whole read side and its step arithmetic: id
// repair, card reading, changed keys, replayed steps and the canvas size. Nothing may fail, every read
// card has a key, and the arithmetic keeps its promises.
#include "board/NativeBeatBoardMetrics.h"
#include "board/NativeBeatCard.h"
#include "model/NativeBeatBoardSteps.h"
#include "model/NativeBeatIdentifier.h"
#include "platform/JsonReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = JsonReader::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!value)
        return 0;
    const JSONArray* array = value->as<JSONArray>();
    const JSONArray beats = array ? *array : JSONArray{*value};

    const JSONArray repaired = NativeBeatIdentifier::repair(beats);
    if (repaired.size() != beats.size() || NativeBeatIdentifier::needsRepair(repaired))
        std::abort();
    const QList<NativeBeatCard> cards = NativeBeatCards::cards(beats);
    for (const NativeBeatCard& card : cards) {
        if (card.id.isEmpty())
            std::abort();
        (void)card.typeLabel();
    }
    (void)NativeBeatCards::places(cards);

    // Keys changed by the repair are keys of either list; an empty step changes nothing.
    const QSet<QString> changed = NativeBeatBoardSteps::changedKeys(beats, repaired);
    if (!NativeBeatBoardSteps::changedKeys(repaired, repaired).isEmpty())
        std::abort();
    if (!(NativeBeatBoardSteps::applyingStep(repaired, repaired, repaired) == repaired))
        std::abort();
    // A step from the first half of the list to the second, replayed on the whole.
    const JSONArray from = repaired.mid(0, repaired.size() / 2);
    const JSONArray to = repaired.mid(repaired.size() / 2);
    (void)NativeBeatBoardSteps::applyingStep(repaired, from, to);
    (void)NativeBeatBoardSteps::limited(repaired, changed);

    for (const double scale : {0.5, 1.0, 2.0}) {
        const QSizeF canvas = NativeBeatBoardMetrics::canvasSize(QSizeF(1440, 900), cards, scale);
        if (!(canvas.width() >= 1440) || !(canvas.height() >= 900))
            std::abort();
    }
    for (const NativeBeatCard& card : cards) {
        const QPointF at = NativeBeatBoardMetrics::snappedAfterDrag(card.x, card.y, QPointF(card.x, card.y), 1);
        if (!(at.x() >= 12) || !(at.y() >= 12))
            std::abort();
    }
    return 0;
}
