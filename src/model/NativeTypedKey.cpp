/*
 * Turns ids into typed keys, so that the text "3" and the number 3 stay apart, and makes up new
 * text ids where an id cannot be used. Both list functions work in two passes: the first claims
 * the keys of the usable ids, the second hands out replacements. Joining the passes would let a
 * replacement take a key that a later entry already holds.
 */
#include "model/NativeTypedKey.h"

#include "platform/JavaScriptNumber.h"

#include <QSet>

#include <cmath>

namespace NativeTypedKey {

QString javaScriptString(double value)
{
    return javaScriptNumberText(value);
}

QList<std::optional<QString>> repairingUnusable(const QList<std::optional<JSONValue>>& ids)
{
    QSet<QString> taken;
    QList<bool> usable(ids.size(), false);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            continue;
        if (const QString* text = ids[i]->as<QString>()) {
            taken.insert(QStringLiteral("string:") + *text);
            usable[i] = true;
        } else if (const double* number = ids[i]->as<double>(); number && std::isfinite(*number)) {
            taken.insert(QStringLiteral("number:") + javaScriptString(*number));
            usable[i] = true;
        }
    }
    QList<std::optional<QString>> result(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (usable[i])
            continue;
        // For a missing id followed by the text "repaired-0", n = 0 is taken, so the first entry
        // becomes "repaired-1".
        for (qint64 n = i;; ++n) {
            const QString id = QStringLiteral("repaired-") + QString::number(n);
            const QString key = QStringLiteral("string:") + id;
            if (!taken.contains(key)) {
                taken.insert(key);
                result[i] = id;
                break;
            }
        }
    }
    return result;
}

std::optional<QString> key(const std::optional<JSONValue>& id)
{
    if (!id)
        return std::nullopt;
    if (const QString* text = id->as<QString>())
        return QStringLiteral("string:") + *text;
    if (const double* number = id->as<double>(); number && std::isfinite(*number))
        return QStringLiteral("number:") + javaScriptString(*number);
    return std::nullopt;
}

// The set belongs to the caller and must be the same one for a whole list; adding the key here
// keeps the next call from returning it again.
std::pair<JSONValue, QString> repaired(qint64 position, QSet<QString>& taken)
{
    for (qint64 n = position;; ++n) {
        const QString id = QStringLiteral("repaired-") + QString::number(n);
        QString typed = QStringLiteral("string:") + id;
        if (!taken.contains(typed)) {
            taken.insert(typed);
            return {JSONValue(id), typed};
        }
    }
}

QList<std::pair<JSONValue, QString>> keyed(const QList<std::optional<JSONValue>>& ids)
{
    QList<std::optional<QString>> keys;
    keys.reserve(ids.size());
    QSet<QString> taken;
    QList<bool> usable(ids.size(), false);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        keys.append(key(ids[i]));
        // The first holder of a key keeps its id: of two ids "a", the second becomes "repaired-1".
        if (keys[i] && !taken.contains(*keys[i])) {
            taken.insert(*keys[i]);
            usable[i] = true;
        }
    }
    QList<std::pair<JSONValue, QString>> result;
    result.reserve(ids.size());
    // A usable entry has both an id and a key, so both optionals are filled here.
    for (qsizetype i = 0; i < ids.size(); ++i)
        result.append(usable[i] ? std::pair{*ids[i], *keys[i]} : repaired(i, taken));
    return result;
}

} // namespace NativeTypedKey
