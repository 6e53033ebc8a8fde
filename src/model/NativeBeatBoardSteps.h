#pragma once

#include "platform/JSONValue.h"

#include <QSet>
#include <QString>

// Arithmetic on beats lists keyed by the cards' typed keys (NativeBeatIdentifier::key): which cards a
// change touched, and how one step of the board's undo history replays onto a board that others may have
// changed since. Pure; values compare as JSONValue does (strings by code units, numbers as doubles).
namespace NativeBeatBoardSteps {

// Keys of cards added, removed or changed between two lists, and keys that occur more than once in
// `after`. Elements without a key are ignored; `before` counts the first card of a key.
QSet<QString> changedKeys(const JSONArray& before, const JSONArray& after);

// The cards of `cards` whose key is in `keys`, in list order.
JSONArray limited(const JSONArray& cards, const QSet<QString>& keys);

// `current` with the step from `from` to `to` applied card by card and field by field: the step wins on
// the fields it changed, `current` keeps everything else. A card the step deletes goes, a card deleted
// since stays deleted, a card the step adds is appended unless `current` holds its key already.
JSONArray applyingStep(const JSONArray& current, const JSONArray& from, const JSONArray& to);

} // namespace NativeBeatBoardSteps
