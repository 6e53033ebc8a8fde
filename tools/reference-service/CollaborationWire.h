/*
 * Holds record-kind names and small stateless helpers for request bodies that are already parsed.
 * The checks only return true or false and build no answer themselves; ok and refused build the
 * answers separately. The two list checks rest on allStrings and hand the array over only once
 * each entry has passed.
 */
#pragma once

// What the shared-script stores share: the kinds of records they keep, and the checks and answers of
// their calls.

#include "Answer.h"
#include "Call.h"
#include "Requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

namespace wire {

inline const QString kDoc = QStringLiteral("doc");
inline const QString kMember = QStringLiteral("member");
inline const QString kInvite = QStringLiteral("invite");
inline const QString kChange = QStringLiteral("change");
inline const QString kBatch = QStringLiteral("batch");
inline const QString kIdentity = QStringLiteral("identity");
inline const QString kNotice = QStringLiteral("notice");
inline const QString kRemoved = QStringLiteral("removed");
inline const QString kRequest = QStringLiteral("request");
inline const QString kNote = QStringLiteral("rotation-note");
inline const QString kWrap = QStringLiteral("wrap");

inline Answer ok()
{
    return Answer::json(200, QJsonObject{{k("ok"), true}});
}

inline Answer refused(int status, const char* code, const QString& message)
{
    return Answer::error(status, k(code), message);
}

// JSON numbers arrive as doubles, so wholeness is tested by a round trip through qint64: 3.0 comes
// back equal, 1.5 comes back as 1 and is refused. The upper limit is 2^53 - 1, up to which a
// double holds each integer exactly.
inline bool isWhole(const QJsonValue& value, qint64 minimum)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return number == double(qint64(number)) && number >= double(minimum) && number <= 9007199254740991.0;
}

inline bool allStrings(const QJsonObject& body, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (!body.value(k(key)).isString())
            return false;
    }
    return true;
}

// Addresses that differ only in case or outer spaces give the same key.
inline QString emailKey(const QString& email)
{
    return email.trimmed().toLower();
}

inline bool isInviteRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("editor");
}

// Batches carried along with a snapshot or a rotation: [{batchId, ct}].
inline bool carriedBatches(const QJsonValue& value, QJsonArray* out)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        // An entry that is not an object turns into an empty one here, so it fails for its missing
        // keys. An empty array passes.
        if (!allStrings(entry.toObject(), {"batchId", "ct"}))
            return false;
    }
    *out = value.toArray();
    return true;
}

inline bool wrapUploads(const QJsonValue& value, QJsonArray* out)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        if (!allStrings(entry.toObject(), {"userId", "identityKeyId", "wrappedKey"}))
            return false;
    }
    *out = value.toArray();
    return true;
}

} // namespace wire
