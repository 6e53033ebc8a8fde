/*
 * Turns a recovery entry into the JSON text stored beside its copy, and reads such text back.
 * Writing goes straight through a JSON writer in a fixed member order. Reading parses the text,
 * fetches the required members through small typed helpers, and fills an entry only after they
 * have passed, so a caller gets either a complete entry or nothing.
 */
#include "recovery/ScreenplayRecoveryEntry.h"

#include "platform/Iso8601.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QUrl>

#include <cmath>

namespace {

// Null stands for both a missing key and a value that is not a string. The pointer refers into
// `object`, so it must not outlive it.
const QString* entryStringMember(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    return it == object.cend() ? nullptr : it->as<QString>();
}

std::optional<qint64> entryIntegerMember(const JSONObject& object, const QString& key, double limit)
{
    const auto it = object.constFind(key);
    if (it == object.cend())
        return std::nullopt;
    const double* number = it->as<double>();
    // The range test has to come before the cast, because converting a double outside the qint64
    // range is undefined. 12 and -3 pass, 12.5 does not.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > limit)
        return std::nullopt;
    return qint64(*number);
}

std::optional<QUuid> uuidMember(const JSONObject& object, const QString& key)
{
    const QString* text = entryStringMember(object, key);
    if (!text)
        return std::nullopt;
    // fromString answers unparsable text with a null id, so null is treated as unreadable. Braces
    // are optional to it, so the form fileBaseName writes reads back.
    const QUuid uuid = QUuid::fromString(*text);
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

} // namespace

QString ScreenplayRecoveryEntry::fileBaseName(const QUuid& id)
{
    // toString gives lower-case hex digits; without toUpper the name would differ on a
    // case-sensitive file system.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray ScreenplayRecoveryEntry::json() const
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Pretty, true, true});
    // Members are written by hand in alphabetical order, so a new one belongs at its sorted place.
    w.beginObject();
    w.member(QStringLiteral("changedAt"), Iso8601::toText(changedAt));
    w.member(QStringLiteral("documentID"), documentID);
    if (!filePath.isEmpty())
        w.member(QStringLiteral("fileURL"), QString::fromUtf8(QUrl::fromLocalFile(filePath).toEncoded()));
    w.member(QStringLiteral("id"), fileBaseName(id));
    w.member(QStringLiteral("launchID"), fileBaseName(launchID));
    w.member(QStringLiteral("pages"), pages);
    w.member(QStringLiteral("processBootID"), process.bootID);
    w.member(QStringLiteral("processExecutable"), process.executable);
    w.member(QStringLiteral("processID"), process.processID);
    w.member(QStringLiteral("processStartTime"), process.startTime);
    w.member(QStringLiteral("title"), title);
    w.member(QStringLiteral("words"), words);
    w.endObject();
    // A writer that fails yields an empty array, not an error.
    return w.finish().value_or(QByteArray());
}

std::optional<ScreenplayRecoveryEntry> ScreenplayRecoveryEntry::fromJSON(QByteArrayView bytes)
{
    const auto json = JsonReader::read(bytes);
    if (!json)
        return std::nullopt;
    const JSONObject* object = json->as<JSONObject>();
    if (!object)
        return std::nullopt;

    const auto id = uuidMember(*object, QStringLiteral("id"));
    const auto launchID = uuidMember(*object, QStringLiteral("launchID"));
    const QString* documentID = entryStringMember(*object, QStringLiteral("documentID"));
    const QString* title = entryStringMember(*object, QStringLiteral("title"));
    const QString* changedText = entryStringMember(*object, QStringLiteral("changedAt"));
    // Up to 9.0e15, just under 2^53, a double still holds each whole number exactly.
    const auto words = entryIntegerMember(*object, QStringLiteral("words"), 9.0e15);
    const auto pages = entryIntegerMember(*object, QStringLiteral("pages"), 9.0e15);
    // The limit is the largest qint32, which keeps the narrowing cast below from overflowing.
    const auto processID = entryIntegerMember(*object, QStringLiteral("processID"), 2147483647.0);
    if (!id || !launchID || !documentID || !title || !changedText || !words || !pages || !processID)
        return std::nullopt;
    const auto changedAt = Iso8601::fromText(*changedText, Iso8601::Fraction::Forbidden);
    if (!changedAt)
        return std::nullopt;

    ScreenplayRecoveryEntry entry;
    if (const auto fileURL = object->constFind(QStringLiteral("fileURL")); fileURL != object->cend()) {
        const QString* text = fileURL->as<QString>();
        // A missing "fileURL" is accepted, but one that is not a string rejects the whole entry.
        if (!text)
            return std::nullopt;
        // Anything but a local file is no file to open: the work is offered as an untitled script.
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            entry.filePath = url.toLocalFile();
    }
    entry.id = *id;
    entry.documentID = *documentID;
    entry.title = *title;
    entry.changedAt = *changedAt;
    entry.words = *words;
    entry.pages = *pages;
    entry.launchID = *launchID;
    entry.process.processID = qint32(*processID);
    // These three may be missing or of the wrong type; the field then keeps its default and the
    // entry still loads.
    if (const QString* executable = entryStringMember(*object, QStringLiteral("processExecutable")))
        entry.process.executable = *executable;
    if (const QString* startTime = entryStringMember(*object, QStringLiteral("processStartTime")))
        entry.process.startTime = *startTime;
    if (const QString* bootID = entryStringMember(*object, QStringLiteral("processBootID")))
        entry.process.bootID = *bootID;
    return entry;
}
