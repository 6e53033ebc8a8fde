#pragma once

#include "platform/JSONValue.h"
#include "shared/model/NativeDocumentFields.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class NativeSharedBoardWindow;
class ScreenplayDocument;

// Writes of a shared script's document into an open document: published at once, no undo step, and
// nothing written when nothing would change. `window` is the shared window's board state, when any.
namespace NativeSharedDocumentWrites {

// Gives lines the ids the engine chose (old id to new).
void renameSharedLines(ScreenplayDocument& document, const QMap<qint64, qint64>& renames);
// Shows remote fields; the display name follows a non-empty title.
void showSharedFields(ScreenplayDocument& document, const NativeDocumentFields& fields);
// Applies engine cards by key (none: gone); a card of a new key puts the board in card order.
void patchSharedBoard(ScreenplayDocument& document, NativeSharedBoardWindow* window,
                      const QMap<QString, std::optional<JSONObject>>& cards);
// Replaces the whole board with the engine's cards, in the given order.
void showSharedBoard(ScreenplayDocument& document, NativeSharedBoardWindow* window, const QList<JSONObject>& cards);
// Gives document cards the ids the engine chose (old card key to new id).
void renameSharedCards(ScreenplayDocument& document, NativeSharedBoardWindow* window,
                       const QMap<QString, JSONValue>& newIds);
// The board's restored-card overlay acknowledged a card.
void acknowledgeRestoredCard(NativeSharedBoardWindow* window, const QString& key);

} // namespace NativeSharedDocumentWrites
