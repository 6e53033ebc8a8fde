#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// A scene heading of the script as the board's scene sync takes it.
struct NativeBeatScene {
    qint64 id = 0;   // the heading element's id
    QString heading; // trimmed heading text
    int words = 0;   // words of the scene
};

// The beat board's card operations as arithmetic on a card list: each takes the cards as they stand (their
// ids repaired first, NativeBeatIdentifier::repair) and answers the list after the operation. Cards are
// found by their typed keys ("string:…", NativeBeatIdentifier::key).
namespace BeatBoardCards {

// The card's typed key, none for a value that is not a card.
std::optional<QString> keyOf(const JSONValue& value);
// The scene a card names: "sceneId" when it is a number, else "sceneElementId". Numbers that are not finite
// name no scene; those beyond the 64-bit range are clamped rather than converted out of range.
std::optional<qint64> sceneIdOf(const JSONObject& card);

// A new card with the id `id` at the end (`x`, `y` its place on the canvas, when given).
JSONArray added(const JSONArray& cards, const QString& id, const QString& title, const QString& type,
                std::optional<double> x, std::optional<double> y);
// Sets `values` on every card of the key.
JSONArray updated(const JSONArray& cards, const QString& key, const JSONObject& values);
JSONArray deleted(const JSONArray& cards, const QString& key);
// A scene card for every scene heading no card names yet; never removes or renames one.
JSONArray withScenes(const JSONArray& cards, const QList<NativeBeatScene>& scenes);
// The first card of the key, as it stands in the repaired list.
std::optional<JSONValue> find(const JSONArray& cards, const QString& key);

} // namespace BeatBoardCards
