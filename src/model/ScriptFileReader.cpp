// Reading a script file: the strict model reader, the program and version test, and the repairs of what
// older writers left behind.
#include "model/QuirewellDocumentModel.h"

#include "model/JSONUnknownFields.h"
#include "model/NativeBeatIdentifier.h"
#include "model/NativeBoardUnit.h"
#include "model/NativeTitlePage.h"
#include "model/NativeTypedKey.h"
#include "model/ScriptFileFields.h"
#include "platform/JsonReader.h"

namespace {

// The top-level names the model handles itself, which JSONUnknownFields::decode() is given to tell
// them from the rest. "beatBoardUnit" belongs here although the model has no member filled
// straight from it: readModel() uses it up in converting the beats, and write() produces it anew.
const JSONUnknownFields::KnownKeys& fileReaderKnownKeys()
{
    static const JSONUnknownFields::KnownKeys keys{u"app",       u"beats",     u"createdAt",    u"documentSettings",
                                                   u"elements",  u"id",        u"lineage",      u"meta",
                                                   u"notes",     u"revisions", u"scriptAssist", u"stats",
                                                   u"titlePage", u"updatedAt", u"version",      u"beatBoardUnit"};
    return keys;
}

// The index counts from zero, so the fourth element is "elements[3]".
QString indexed(const QString& key, qsizetype index)
{
    return key + u'[' + QString::number(index) + u']';
}

// Notes whose stored id is unusable get a new text id; notes without times take the script's creation
// time (an unedited note still writes a missing "updatedAt" as it was stored).
void repairNotes(QList<ScreenplayScriptNote>& notes, const QString& scriptCreatedAt)
{
    // The ids are gathered from all notes, in order, before any is replaced, so that
    // replacements[i] below belongs to notes[i].
    QList<std::optional<JSONValue>> storedIDs;
    storedIDs.reserve(notes.size());
    for (const ScreenplayScriptNote& note : notes)
        storedIDs.append(note.storedIDForRepair());
    const QList<std::optional<QString>> replacements = NativeTypedKey::repairingUnusable(storedIDs);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // An empty entry means the stored id is usable and stays as it is.
        if (replacements[i])
            notes[i].replaceUnusableID(*replacements[i]);
        notes[i].fillTimesFromScript(scriptCreatedAt);
    }
}

// Fills a model key by key and stops at the first failure: QW_READ_OR_RETURN and the loops return
// from this function, so a half-read model never reaches the caller. The array and object pointers
// taken along the way point into `object`, which must stay alive until the end.
std::expected<QuirewellDocumentModel, ScriptFileError> readModel(const JSONObject& object)
{
    // The empty path makes errors for top-level keys carry the bare key, such as "createdAt".
    const ScriptFileFields in(object, QString());
    QuirewellDocumentModel model;

    QW_READ_OR_RETURN(model.app, in.string(QStringLiteral("app")));
    const JSONArray* beats = nullptr;
    QW_READ_OR_RETURN(beats, in.array(QStringLiteral("beats")));
    // A recorded unit that is not a text counts as absent.
    std::optional<QString> recordedUnit;
    // Looked up with find() because optionalString() would turn a unit of the wrong kind, such as
    // the number 5, into an error that refuses the whole file.
    if (const JSONValue* unit = in.find(QStringLiteral("beatBoardUnit")); unit && unit->is<QString>())
        recordedUnit = *unit->as<QString>();
    model.beats = NativeBoardUnits::inPoints(*beats, NativeBoardUnits::unit(*beats, recordedUnit, NativeBoardUnit::Px));

    QW_READ_OR_RETURN(model.createdAt, in.string(QStringLiteral("createdAt")));
    if (const JSONValue* settings = in.find(QStringLiteral("documentSettings")); settings && !settings->isNull())
        model.documentSettings = *settings;

    const JSONArray* elements = nullptr;
    QW_READ_OR_RETURN(elements, in.array(QStringLiteral("elements")));
    model.elements.reserve(elements->size());
    for (qsizetype i = 0; i < elements->size(); ++i) {
        // Each element is read with an empty path, so its error is relative to the element; the
        // indexed prefix is built only when one fails.
        auto element = ScreenplayElement::read(elements->at(i), QString());
        if (!element)
            return std::unexpected(element.error().inside(indexed(QStringLiteral("elements"), i)));
        model.elements.append(std::move(*element));
    }

    QW_READ_OR_RETURN(model.id, in.string(QStringLiteral("id")));

    const JSONArray* lineage = nullptr;
    QW_READ_OR_RETURN(lineage, in.optionalArray(QStringLiteral("lineage")));
    // An absent or null lineage leaves the member unset, while an empty array stores an empty
    // list. The writer keeps that difference.
    if (lineage) {
        QList<QuirewellLineageEntry> entries;
        for (qsizetype i = 0; i < lineage->size(); ++i) {
            auto entry = QuirewellLineageEntry::read(lineage->at(i), QString());
            if (!entry)
                return std::unexpected(entry.error().inside(indexed(QStringLiteral("lineage"), i)));
            entries.append(std::move(*entry));
        }
        model.lineage = std::move(entries);
    }

    const JSONObject* meta = nullptr;
    QW_READ_OR_RETURN(meta, in.object(QStringLiteral("meta")));
    QW_READ_OR_RETURN(model.meta, QuirewellMetadata::read(*meta, QStringLiteral("meta")));

    const JSONArray* notes = nullptr;
    QW_READ_OR_RETURN(notes, in.array(QStringLiteral("notes")));
    // Taken once before the loop, so all notes are read against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    model.notes.reserve(notes->size());
    for (qsizetype i = 0; i < notes->size(); ++i) {
        auto note = ScreenplayScriptNote::read(notes->at(i), QString(), now);
        if (!note)
            return std::unexpected(note.error().inside(indexed(QStringLiteral("notes"), i)));
        model.notes.append(std::move(*note));
    }
    // Needs every note in place and model.createdAt already read.
    repairNotes(model.notes, model.createdAt);

    const JSONArray* revisions = nullptr;
    QW_READ_OR_RETURN(revisions, in.array(QStringLiteral("revisions")));
    // Only the array itself is checked; its entries are kept as raw JSON and written back by
    // write().
    model.revisions = *revisions;

    // Absent and null both leave the settings unset, but a value that is present must pass the
    // strict read, or the whole file is refused.
    if (const JSONValue* assist = in.find(QStringLiteral("scriptAssist")); assist && !assist->isNull()) {
        QW_READ_OR_RETURN(model.scriptAssist, ScriptAssistSettings::read(*assist, QStringLiteral("scriptAssist")));
    }

    const JSONObject* stats = nullptr;
    QW_READ_OR_RETURN(stats, in.object(QStringLiteral("stats")));
    QW_READ_OR_RETURN(model.stats, QuirewellStats::read(*stats, QStringLiteral("stats")));

    // The title page is required, but null is a value it may hold.
    if (const JSONValue* titlePage = in.find(QStringLiteral("titlePage")))
        model.titlePage = *titlePage;
    else
        return std::unexpected(ScriptFileError::missingKey(QStringLiteral("titlePage")));

    QW_READ_OR_RETURN(model.updatedAt, in.string(QStringLiteral("updatedAt")));
    // Any 64-bit integer is accepted here; decodeReportingRepairs() tests which version it is.
    QW_READ_OR_RETURN(model.version, in.integer(QStringLiteral("version")));
    model.unknownFields = JSONUnknownFields::decode(object, fileReaderKnownKeys());
    return model;
}

} // namespace

// Works in stages: parse the bytes, read the model, test program and version, then repair. The
// later repairs change only the decoded model, and repairedBeatIDs tells the caller that its beats
// no longer match the bytes.
std::expected<QuirewellDocumentModel::Decoded, ScriptFileError>
QuirewellDocumentModel::decodeReportingRepairs(const QByteArray& bytes)
{
    // The reader limits nesting, so a crafted deeply nested file is refused, not a crash.
    auto parsed = JsonReader::read(bytes);
    if (!parsed) {
        return std::unexpected(ScriptFileError{ScriptFileError::Kind::InvalidJSON, QString(), parsed.error().text()});
    }
    const JSONObject* top = parsed->as<JSONObject>();
    // Well-formed JSON such as [] or 3 ends up here; it shares the kind of a parse failure and
    // differs only in the detail.
    if (!top) {
        return std::unexpected(ScriptFileError{ScriptFileError::Kind::InvalidJSON, QString(),
                                               QStringLiteral("the file is not one JSON object")});
    }
    auto model = readModel(*top);
    if (!model)
        return std::unexpected(model.error());

    // Two program names are accepted, with version 1 alone. The test runs after readModel(), so a
    // file that lacks a required key is reported as a missing key and not as a corrupt file.
    if ((model->app != u"quirewell" && model->app != u"loamfold-assembly") || model->version != 1)
        return std::unexpected(ScriptFileError::corruptFile());

    const QString ellipsis(QChar(0x2026));
    for (ScreenplayElement& element : model->elements) {
        // Each U+2026 character becomes three full stops, so a text of one word and an ellipsis
        // grows by two characters. Elements without one are not passed to setText() at all.
        if (element.text().contains(ellipsis)) {
            QString text = element.text();
            element.setText(text.replace(ellipsis, QStringLiteral("...")));
        }
    }
    model->titlePage = NativeTitlePage::normalized(model->titlePage);
    Decoded decoded;
    // Must be asked before the repair, since the answer is both the condition for repairing and
    // the flag handed to the caller.
    decoded.repairedBeatIDs = NativeBeatIdentifier::needsRepair(model->beats);
    if (decoded.repairedBeatIDs)
        model->beats = NativeBeatIdentifier::repair(model->beats);
    decoded.model = std::move(*model);
    return decoded;
}
