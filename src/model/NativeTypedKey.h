#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QSet>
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

// The typed key of one id: "string:" and a text, "number:" and a finite number; nothing for other ids.
std::optional<QString> key(const std::optional<JSONValue>& id);

// One (id, key) pair per id, every key distinct: an unusable id, and every repeat of a key given
// before, is replaced as `repaired` says, starting at its own position.
QList<std::pair<JSONValue, QString>> keyed(const QList<std::optional<JSONValue>>& ids);

// The replacement for the id at `position`: "repaired-<n>" with n counting up from the position until
// "string:repaired-<n>" is not in `taken`, which then holds it.
std::pair<JSONValue, QString> repaired(qint64 position, QSet<QString>& taken);

} // namespace NativeTypedKey
