/*
 * Converts the page and word counts between a JSON object and two integers.
 */
#include "model/QuirewellStats.h"

#include "model/ScriptFileFields.h"
#include "platform/JsonWriter.h"

std::expected<QuirewellStats, ScriptFileError> QuirewellStats::read(const JSONValue& value, const QString& path)
{
    // A value that cannot be opened returns the opener's error, so the caller never mistakes it
    // for counts of zero.
    auto opened = ScriptFileFields::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    QuirewellStats stats;
    QW_READ_OR_RETURN(stats.pages, opened->integer(QStringLiteral("pages")));
    QW_READ_OR_RETURN(stats.words, opened->integer(QStringLiteral("words")));
    return stats;
}

void QuirewellStats::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("pages"), pages);
    w.member(QStringLiteral("words"), words);
    w.endObject();
}
