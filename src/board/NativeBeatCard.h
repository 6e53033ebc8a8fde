#pragma once

#include "model/BeatCardColor.h"
#include "model/BeatCardStatus.h"
#include "model/BeatCardType.h"
#include "platform/JSONValue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One index card of the beat board as the board reads it from a card object of the script's "beats"
// list. Missing keys and keys of another JSON type read with defaults; the board never writes this value
// back, it asks the document's card operations instead.
struct NativeBeatCard {
    QString id; // the typed key of "id"
    QString title;
    QString note;
    BeatCardTypeWord type;
    BeatCardStatusWord status;
    BeatCardColorWord color;
    std::optional<qint64> sceneID;
    qint64 order = 0;
    double x = 0;
    double y = 0;

    // None when `value` is not an object or has no usable id. `index` is its place in the repaired list.
    static std::optional<NativeBeatCard> read(const JSONValue& value, qsizetype index);

    // "Scene", "Question", ... "Beat" for a beat and a type of another text.
    QString typeLabel() const;

    friend bool operator==(const NativeBeatCard&, const NativeBeatCard&) = default;
};

size_t qHash(const NativeBeatCard& card, size_t seed = 0);

// Where a card lies, for the marks drawn over the board.
struct NativeBoardPlace {
    double x = 0;
    double y = 0;
    QString title;

    friend bool operator==(const NativeBoardPlace&, const NativeBoardPlace&) = default;
};

using NativeBoardPlaces = QHash<QString, NativeBoardPlace>;

namespace NativeBeatCards {

// The board's cards: ids repaired, every element read with its index, unreadable ones dropped, sorted
// stably by order, then y, then x.
QList<NativeBeatCard> cards(const JSONArray& beats);
// Stable sort in board order.
void sortInBoardOrder(QList<NativeBeatCard>& cards);
// Card key to place; of two cards sharing a key the first wins.
NativeBoardPlaces places(const QList<NativeBeatCard>& cards);

} // namespace NativeBeatCards
