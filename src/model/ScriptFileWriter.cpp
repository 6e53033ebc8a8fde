// Writing a script file: the model's members in the file's fixed order, optional ones only when present,
// and every unrecognised key after the known ones, so files diff cleanly and survive other versions.
#include "model/QuirewellDocumentModel.h"

#include "model/JSONUnknownFields.h"
#include "platform/JsonWriter.h"

namespace {

// Holds the same sixteen names as fileReaderKnownKeys(). A key added to the model belongs in both
// lists, otherwise one side would treat as unknown what the other handles by name.
const JSONUnknownFields::KnownKeys& fileWriterKnownKeys()
{
    static const JSONUnknownFields::KnownKeys keys{u"app",       u"beats",     u"createdAt",    u"documentSettings",
                                                   u"elements",  u"id",        u"lineage",      u"meta",
                                                   u"notes",     u"revisions", u"scriptAssist", u"stats",
                                                   u"titlePage", u"updatedAt", u"version",      u"beatBoardUnit"};
    return keys;
}

} // namespace

// Writes the members as they stand, without stamping or recounting; encoded() does that on a copy
// first. Nothing is returned, so a value the writer can't accept comes to light only when
// encoded() calls finish().
void QuirewellDocumentModel::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("app"), app);
    w.key(QStringLiteral("beats")).beginArray();
    for (const JSONValue& card : beats)
        w.value(card);
    w.endArray();
    // Cards are always in points once read, so a written file records that unit.
    if (!beats.isEmpty())
        w.member(QStringLiteral("beatBoardUnit"), QStringLiteral("px"));
    w.member(QStringLiteral("createdAt"), createdAt);
    w.member(QStringLiteral("documentSettings"), documentSettings);
    w.key(QStringLiteral("elements")).beginArray();
    for (const ScreenplayElement& element : elements)
        element.write(w);
    w.endArray();
    w.member(QStringLiteral("id"), id);
    // Tests whether a lineage is present, not whether it has entries: an empty one is still
    // written as an empty array.
    if (lineage) {
        w.key(QStringLiteral("lineage")).beginArray();
        for (const QuirewellLineageEntry& entry : *lineage)
            entry.write(w);
        w.endArray();
    }
    // The key goes first because meta.write() supplies only the value that belongs to it.
    w.key(QStringLiteral("meta"));
    meta.write(w);
    w.key(QStringLiteral("notes")).beginArray();
    for (const ScreenplayScriptNote& note : notes)
        note.write(w);
    w.endArray();
    w.key(QStringLiteral("revisions")).beginArray();
    for (const JSONValue& revision : revisions)
        w.value(revision);
    w.endArray();
    if (scriptAssist) {
        w.key(QStringLiteral("scriptAssist"));
        scriptAssist->write(w);
    }
    w.key(QStringLiteral("stats"));
    stats.write(w);
    w.member(QStringLiteral("titlePage"), titlePage);
    w.member(QStringLiteral("updatedAt"), updatedAt);
    w.member(QStringLiteral("version"), version);
    // Runs while the top-level object is still open, as the callback adds each kept field as a
    // further member of it.
    JSONUnknownFields::encode(unknownFields, fileWriterKnownKeys(),
                              [&](const QString& key, const JSONValue& value) { w.member(key, value); });
    w.endObject();
}

// Changes a copy, so this model keeps its own app, updatedAt and stats after a save; the new
// values exist only in the returned bytes.
std::expected<QByteArray, ScriptFileError> QuirewellDocumentModel::encoded(const ScriptStatsCounter& countStats,
                                                                           const QDateTime& now) const
{
    QuirewellDocumentModel stamped = *this;
    // A file read under the other accepted program name is therefore saved under this one.
    stamped.app = QStringLiteral("quirewell");
    stamped.updatedAt = scriptTimestamp(now);
    // Without a counter, the stats already in the model are written unchanged.
    if (countStats)
        stamped.stats = countStats(stamped.elements);

    JsonWriter writer(JsonFormat::scriptFile());
    stamped.write(writer);
    auto bytes = writer.finish();
    if (!bytes) {
        // Both kinds give the same message() to the user; the difference shows in describe(),
        // along with the writer's own text as the detail.
        const auto kind = bytes.error().code() == JsonError::Code::NonFiniteNumber
            ? ScriptFileError::Kind::UnwritableNumber
            : ScriptFileError::Kind::WriteFailed;
        return std::unexpected(ScriptFileError{kind, QString(), bytes.error().text()});
    }
    return *bytes;
}
