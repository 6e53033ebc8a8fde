#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// Typed keys match notes and cards across copies of a script: "string:" followed by a text id, or
// "number:" followed by a numeric id as a JavaScript engine prints it.
namespace NativeTypedKey {

// The text a JavaScript engine prints for a finite number (3 gives "3", 1.5 gives "1.5").
QString javaScriptString(double value);

// One entry per id: nothing for a usable id (a text or a finite number, duplicates included), and for
// every other id a new text "repaired-<n>", where n starts at the entry's position and counts up until
// its typed key is held by no usable id and by no id handed out before.
QList<std::optional<QString>> repairingUnusable(const QList<std::optional<JSONValue>>& ids);

} // namespace NativeTypedKey
