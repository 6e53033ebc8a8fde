#pragma once

#include "crypto/E2EEEnvelopeKind.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>

class E2EEKey;

// The title, page count and word count of a shared script, sealed so members can list it unopened.
struct SharedMeta {
    QString title;
    qint64 pages = 0;
    qint64 words = 0;

    friend bool operator==(const SharedMeta&, const SharedMeta&) = default;
};

// The two small sealed plaintexts of a shared script and the envelope kinds that belong to one.
namespace SharedEnvelopes {

// Which key generation a rotation introduces and whose user ids it is for.
struct RotationNote {
    qint64 generation = 2;
    QStringList members;

    friend bool operator==(const RotationNote&, const RotationNote&) = default;
};

inline constexpr qint64 MaxWhole = 9'007'199'254'740'991;
inline constexpr qsizetype PlaintextLimit = 65'536;
inline constexpr qsizetype EnvelopeLimit = 12'566'576;
// Every envelope of a shared script is padded and not compressed.
inline constexpr quint8 EnvelopeFlags = 2;

// shared-change, shared-snapshot, shared-meta, presence, shared-rotation.
const QList<E2EEEnvelopeKind>& kinds();
bool isSharedKind(E2EEEnvelopeKind kind);

std::expected<QByteArray, E2EEError> metaPlaintext(const SharedMeta& meta);
std::expected<SharedMeta, E2EEError> openMeta(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                              const QString& documentId, qint64 generation);
std::expected<QByteArray, E2EEError> rotationNotePlaintext(const RotationNote& note);
// The change bytes of one row's "shared-change" envelope, sealed by `authorId` under the key of `generation`.
std::expected<QByteArray, E2EEError> openChange(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                const QString& documentId, qint64 generation);
// The saved document inside a "shared-snapshot" envelope that `authorId` sealed under the key of `generation`;
// bounded by its envelope alone.
std::expected<QByteArray, E2EEError> openSnapshot(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                  const QString& documentId, qint64 generation);
// The presence plaintext inside a "presence" envelope that `authorId` sealed under the key of `generation`;
// its reader bounds it.
std::expected<QByteArray, E2EEError> openPresence(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                  const QString& documentId, qint64 generation);
std::expected<RotationNote, E2EEError> openRotationNote(QByteArrayView envelope, const E2EEKey& key,
                                                        const QString& authorId, const QString& documentId,
                                                        qint64 generation);

// The plaintext checks, apart from the envelope (tests and fuzzing reach them through these).
std::expected<SharedMeta, E2EEError> readMeta(QByteArrayView plaintext);
std::expected<RotationNote, E2EEError> readRotationNote(QByteArrayView plaintext);

} // namespace SharedEnvelopes
