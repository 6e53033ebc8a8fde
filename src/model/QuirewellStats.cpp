#include "model/QuirewellStats.h"

#include "model/JsonFieldReader.h"
#include "platform/JsonWriter.h"

std::expected<QuirewellStats, ScriptFileError> QuirewellStats::read(const JSONValue& value, const QString& path)
{
    auto opened = JsonFieldReader::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    QuirewellStats stats;
    QW_READ_OR_RETURN(stats.pages, opened->requiredInteger(QStringLiteral("pages")));
    QW_READ_OR_RETURN(stats.words, opened->requiredInteger(QStringLiteral("words")));
    return stats;
}

void QuirewellStats::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("pages"), pages);
    w.member(QStringLiteral("words"), words);
    w.endObject();
}
