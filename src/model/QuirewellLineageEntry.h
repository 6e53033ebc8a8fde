#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// One entry of a script's identity lineage, used by cloud scripts; the model stores it and never
// interprets it. Keys other than its own are not kept.
class JsonWriter;

struct QuirewellLineageEntry {
    QString tag;
    qint64 revision = 0;

    static std::expected<QuirewellLineageEntry, ScriptFileError> read(const JSONValue& value, const QString& path);

    void write(JsonWriter& writer) const;

    // The present lists joined in order, keeping the first entry of each tag; nothing when empty.
    static std::optional<QList<QuirewellLineageEntry>>
    merged(const QList<std::optional<QList<QuirewellLineageEntry>>>& lineages);

    friend bool operator==(const QuirewellLineageEntry&, const QuirewellLineageEntry&) = default;
};

inline size_t qHash(const QuirewellLineageEntry& entry, size_t seed = 0)
{
    return qHashMulti(seed, entry.tag, entry.revision);
}
