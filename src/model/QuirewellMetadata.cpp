/*
 * Moves script metadata between JSON and typed members, with one reader that can refuse its input
 * and one that always gives a result. Both collect what they do not take into the unknown fields,
 * which the writer hands on after the three typed members.
 */
#include "model/QuirewellMetadata.h"

#include "model/FiniteJSON.h"
#include "model/JSONUnknownFields.h"
#include "model/ScriptFileFields.h"
#include "model/TextComparison.h"
#include "platform/JsonWriter.h"

namespace {

// Reader and writer share this list, so a new typed member needs its key here as well.
const JSONUnknownFields::KnownKeys& metadataKnownKeys()
{
    static const JSONUnknownFields::KnownKeys keys{u"author", u"company", u"title"};
    return keys;
}

bool sameOptionalText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // Two absent texts are equal, but an absent text and an empty one are not.
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace

std::expected<QuirewellMetadata, ScriptFileError> QuirewellMetadata::read(const JSONValue& value, const QString& path)
{
    auto opened = ScriptFileFields::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    const ScriptFileFields& in = *opened;
    QuirewellMetadata meta;
    QW_READ_OR_RETURN(meta.author, in.optionalString(QStringLiteral("author")));
    QW_READ_OR_RETURN(meta.company, in.optionalString(QStringLiteral("company")));
    QW_READ_OR_RETURN(meta.title, in.string(QStringLiteral("title")));
    meta.unknownFields = JSONUnknownFields::decode(in.record(), metadataKnownKeys());
    return meta;
}

QuirewellMetadata QuirewellMetadata::readLenient(const JSONObject& object)
{
    QuirewellMetadata meta;
    meta.title = QStringLiteral("Untitled Screenplay");
    // Each accepted key is erased from this copy, so what remains at the end is the unknown part.
    // For {"title": 5, "author": "Ann"} the title stays at its default, the author is "Ann" and
    // "title" remains with its 5.
    JSONObject rest = object;
    auto take = [&](const QString& key, auto assign) {
        auto it = rest.find(key);
        if (it == rest.end())
            return;
        if (const QString* s = it->as<QString>()) {
            // The text lives inside the entry, so it must be assigned before the entry is erased.
            assign(*s);
            rest.erase(it);
        }
    };
    take(QStringLiteral("title"), [&](const QString& s) { meta.title = s; });
    take(QStringLiteral("author"), [&](const QString& s) { meta.author = s; });
    take(QStringLiteral("company"), [&](const QString& s) { meta.company = s; });
    meta.unknownFields = withoutUnwritable(rest);
    return meta;
}

bool operator==(const QuirewellMetadata& a, const QuirewellMetadata& b)
{
    return sameText(a.title, b.title) && sameOptionalText(a.author, b.author) && sameOptionalText(a.company, b.company)
        && a.unknownFields == b.unknownFields;
}

void QuirewellMetadata::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("author"), author);
    w.member(QStringLiteral("company"), company);
    w.member(QStringLiteral("title"), title);
    JSONUnknownFields::encode(unknownFields, metadataKnownKeys(),
                              [&](const QString& key, const JSONValue& value) { w.member(key, value); });
    w.endObject();
}
