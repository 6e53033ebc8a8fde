#pragma once

#include "automerge/AutomergeChangeHash.h"
#include "shared/model/SharedAutomergeError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <expected>
#include <optional>

// One change chunk of encoded changes: its hash, the hashes it depends on (in stored order) and where
// it stands in the input, [begin, end), from its magic through its last stored (maybe compressed) byte.
struct NativeChangeChunk {
    AutomergeChangeHash hash;
    QList<AutomergeChangeHash> deps;
    qsizetype begin = 0;
    qsizetype end = 0;

    friend bool operator==(const NativeChangeChunk&, const NativeChangeChunk&) = default;
};

// A reader of the framing and dependency lists of encoded changes; it never interprets operations.
namespace SharedAutomerge {

// The largest number of bytes a compressed chunk may inflate to: 64 MiB.
inline constexpr qsizetype InflateCeiling = 67'108'864;

// Every chunk, in input order; malformedChange when any part does not parse (nothing partial).
std::expected<QList<NativeChangeChunk>, SharedAutomergeError> chunks(QByteArrayView bytes);
// Change hash to its dependencies; a hash met twice keeps the later entry.
std::expected<QHash<AutomergeChangeHash, QList<AutomergeChangeHash>>, SharedAutomergeError>
changes(QByteArrayView bytes);
// One copy of each chunk's stored bytes; nothing on a fault or without chunks.
std::optional<QList<QByteArray>> changeBytes(QByteArrayView bytes);
// Raw DEFLATE, capped at min(n × 1,100 + 1,024, 64 MiB); nothing when corrupt, empty or over the cap.
std::optional<QByteArray> inflate(QByteArrayView stored);
QByteArray ulebBytes(quint64 value);

} // namespace SharedAutomerge
