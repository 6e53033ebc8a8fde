#pragma once

#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared/engine/NativeSharedOutboxEntry.h"
#include "shared/engine/NativeSharedRecordStep.h"
#include "shared/store/NativeKnownKey.h"
#include "shared/store/NativeSharedIdentityRecord.h"
#include "shared/store/NativeSharedSealedKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The JSON forms of the shared store's files: compact, keys sorted, "/" escaped; reading ignores keys
// a record does not declare, so a file read and written back holds only its own keys. Readers take any
// bytes and never fail loudly: nothing means the file does not hold that record.
namespace NativeSharedStoreCoding {

QByteArray write(const NativeSharedLocalRecord& record);
// Lenient: a bad "revisionSeen" reads as -1, bad "refusedSeqs" elements are dropped, a bad
// "attribution" reads as none.
std::optional<NativeSharedLocalRecord> readRecord(QByteArrayView bytes);

// One line each: a record's steps are kept one after another, each ended by a newline.
QByteArray write(const NativeSharedRecordStep& step);
// Every step that reads whole, in order, up to the first line that does not (or is not ended).
QList<NativeSharedRecordStep> readSteps(QByteArrayView bytes);

// "unopenable" only when set.
QByteArray write(const NativeSharedOutboxEntry& entry);
std::optional<NativeSharedOutboxEntry> readEntry(QByteArrayView bytes);

// Absent wrappers as null.
QByteArray write(const NativeSharedSealedKey& key);
std::optional<NativeSharedSealedKey> readKey(QByteArrayView bytes);

QByteArray write(const NativeSharedIdentityRecord& record);
std::optional<NativeSharedIdentityRecord> readIdentity(QByteArrayView bytes);

// Absent optional fields are left out; present ones must hold their type (null does not read).
QByteArray write(const NativeKnownKey& key);
std::optional<NativeKnownKey> readKnownKey(QByteArrayView bytes);

// Seal hash to user id.
QByteArray write(const QMap<QString, QString>& seals);
std::optional<QMap<QString, QString>> readSeals(QByteArrayView bytes);

// The raw bytes of each element of a top-level JSON array, in order, trimmed; found by scanning
// brackets and strings without parsing. Empty elements are skipped; an element still open at the end
// is dropped.
QList<QByteArray> rows(QByteArrayView bytes);
// One key per (userId, keyId), the last winning, ordered by userId then keyId.
QList<NativeKnownKey> tidied(const QList<NativeKnownKey>& keys);

// A file name's stem as a key generation: optional sign, then ASCII digits that fit 64 bits.
std::optional<qint64> generationOf(QStringView stem);

} // namespace NativeSharedStoreCoding
