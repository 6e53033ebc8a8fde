/*
 * Reads, writes and joins lineage entries, where joining tells entries apart by tag alone.
 */
#include "model/QuirewellLineageEntry.h"

#include "model/ScriptFileFields.h"
#include "platform/JsonWriter.h"

#include <QSet>

std::expected<QuirewellLineageEntry, ScriptFileError> QuirewellLineageEntry::read(const JSONValue& value,
                                                                                  const QString& path)
{
    // A value that cannot be opened ends the read with the opener's error, before any field is
    // looked at.
    auto opened = ScriptFileFields::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    QuirewellLineageEntry entry;
    QW_READ_OR_RETURN(entry.tag, opened->string(QStringLiteral("tag")));
    QW_READ_OR_RETURN(entry.revision, opened->integer(QStringLiteral("revision")));
    return entry;
}

std::optional<QList<QuirewellLineageEntry>>
QuirewellLineageEntry::merged(const QList<std::optional<QList<QuirewellLineageEntry>>>& lineages)
{
    QList<QuirewellLineageEntry> result;
    QSet<QString> tags;
    for (const auto& lineage : lineages) {
        if (!lineage)
            continue;
        for (const QuirewellLineageEntry& entry : *lineage) {
            // The earlier list wins even over a higher revision: a list with tag "a" at revision
            // 1, followed by one with "a" at 5, gives "a" at 1.
            if (!tags.contains(entry.tag)) {
                tags.insert(entry.tag);
                result.append(entry);
            }
        }
    }
    // Lists that are all absent and lists that are all empty give the same result.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

void QuirewellLineageEntry::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("tag"), tag);
    w.member(QStringLiteral("revision"), revision);
    w.endObject();
}
