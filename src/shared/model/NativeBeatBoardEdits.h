#pragma once

#include "automerge/AutomergeObjectId.h"
#include "platform/JSONValue.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedModelError.h"
#include "shared/model/SharedText.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class AutomergeDocument;

// The beat board inside a shared script's document: root "beats" maps each card's typed key
// (NativeBeatIdentifier::key) to a card map. Titles and notes are text objects edited by splices, so
// concurrent typing merges; a deleted card keeps its map with "deletedAs" = title, U+0000, note as the
// deleting writer saw them, and comes back marked restored when anyone changes that text. No entry is
// ever removed. Writers run inside the caller's open change and never commit; the document's errors
// pass on unchanged.
namespace NativeBeatBoardEdits {

// Reading.
// The root "beats" map, or nothing when the root holds no map there.
SharedResult<std::optional<AutomergeObjectId>> board(const AutomergeDocument& doc);
// The card map under a typed key, or nothing.
SharedResult<std::optional<AutomergeObjectId>> cardObject(const AutomergeDocument& doc, const QString& key);
// A text object's content, a string scalar's string, else the empty text.
SharedResult<QString> text(const AutomergeDocument& doc, const AutomergeObjectId& map, const QString& field);
// Title, U+0000 and note of a card object (non-strings read as empty).
QString deletedText(const JSONObject& card);
// True when "deletedAs" is a string equal, unit by unit, to the card's title, U+0000 and note.
SharedResult<bool> isHidden(const AutomergeDocument& doc, const AutomergeObjectId& card);
// The card as JSON without "deletedAs", with "restored" when a mark no longer matches; nothing when hidden.
SharedResult<std::optional<JSONObject>> visibleCard(const AutomergeDocument& doc, const AutomergeObjectId& card);
// The visible cards in board order; empty without a board.
SharedResult<QList<JSONObject>> cards(const AutomergeDocument& doc);
// Board order: finite "order" ascending (anything else counts as 0), then ids; stable.
QList<JSONObject> sorted(QList<JSONObject> cards);
// The board's equality of values: strings by code units, numbers as doubles, kinds never mixed.
bool same(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b);
// 8-4-4-4-12 hexadecimal digits, 36 code units.
bool isUUID(const QString& text);
// Card keys the generic field writer never writes.
const QSet<QString>& notFields();

// Steps (the same arithmetic the document's board undo uses, NativeBeatBoardSteps).
// Keys of cards added, removed or changed, and keys repeated in `after`.
QSet<QString> changedKeys(const JSONArray& before, const JSONArray& after);
// `current` with the step from `from` to `to` applied card by card and field by field.
JSONArray applyingStep(const JSONArray& current, const JSONArray& from, const JSONArray& to);

// Writing one card.
// Moves a splice made against `before` onto `current`, keeping the concurrent change whole.
QList<NativeSplice> rebaseSplice(const QString& before, const QString& current, const NativeSplice& local);
// Edits "title" or "note" from `before` to `after` by splices; false without the card map.
SharedResult<bool> editCardText(AutomergeDocument& doc, const QString& key, const QString& field, const QString& before,
                                const QString& after);
// Puts "x" and "y" together unless both already hold those numbers; false without the card map.
SharedResult<bool> moveCard(AutomergeDocument& doc, const QString& key, double x, double y);
// One field to a value, or deleted when absent; false without the card map.
SharedResult<bool> setCardField(AutomergeDocument& doc, const QString& key, const QString& field,
                                const std::optional<JSONValue>& value);
// The difference between two versions of a card, field by field.
SharedResult<void> writeChange(AutomergeDocument& doc, const QString& key, const JSONObject& old,
                               const JSONObject& next);
// Revives a hidden card with `card`'s fields laid over its own, keeping its id; false when not hidden.
SharedResult<bool> restoreCard(AutomergeDocument& doc, const QString& key, const JSONObject& card);
// Drops the mark of a restored card; false when there is none or the card is hidden.
SharedResult<bool> acknowledgeRestored(AutomergeDocument& doc, const QString& key);

// Writing the board.
// Writes a new card under a kept UUID or a fresh shared number id: the id it got and its key.
SharedResult<std::pair<JSONValue, QString>> addCard(AutomergeDocument& doc, const JSONObject& card,
                                                    const NativeRandomSource& random);
// Writes the difference between two boards (card objects in board order). With `restoreHidden` (an undo
// or redo), a card coming back revives its hidden map. The new ids of added cards whose id changed,
// under the key they had in `after`.
SharedResult<QMap<QString, JSONValue>> apply(AutomergeDocument& doc, const JSONArray& before, const JSONArray& after,
                                             bool restoreHidden, const NativeRandomSource& random);

} // namespace NativeBeatBoardEdits
