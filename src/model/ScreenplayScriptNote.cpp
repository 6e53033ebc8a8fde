/*
 * Turns stored JSON into a script note and back, so that fields nobody changed go out in the form
 * they came in. The strict reader fills the fields and records in `m_asStored` what it had to make
 * up; `members()` later compares the current values with that record, and `write()` sends the
 * result. The lenient reader moves values of the wrong kind aside and then runs the strict one.
 * There is no "changed" flag: a setter touches just its field, and a difference from the record is
 * what marks a change.
 */
#include "model/ScreenplayScriptNote.h"

#include "model/FiniteJSON.h"
#include "model/JSONUnknownFields.h"
#include "model/NativeTypedKey.h"
#include "model/ScriptFileFields.h"
#include "model/TextComparison.h"
#include "platform/Iso8601.h"
#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"

#include <QUuid>

#include <cmath>

namespace {

using Key = ScreenplayScriptNote::Key;

// Indexed by the number of the `Key`, so the order must be that of the enum. Id has to stay first:
// the loops over the other keys start at 1, because the id has a record of its own.
constexpr const char16_t* keyNames[ScreenplayScriptNote::keyCount] = {
    u"id",    u"elementId", u"offset",    u"length",    u"title",      u"body",
    u"color", u"type",      u"createdAt", u"updatedAt", u"writerName", u"resolved"};

// These must be the same names as in `keyNames`. Both the decoding and the encoding of
// unrecognised keys use this set to tell them from the note's own.
const JSONUnknownFields::KnownKeys& noteKnownKeys()
{
    static const JSONUnknownFields::KnownKeys keys{u"id",        u"elementId", u"offset",     u"length",
                                                   u"title",     u"body",      u"color",      u"type",
                                                   u"createdAt", u"updatedAt", u"writerName", u"resolved"};
    return keys;
}

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString isoText(const QDateTime& time)
{
    return Iso8601::toText(time);
}

// False for a value that is no number at all, so null and texts fail here too, as does 2.5.
bool isSafeInteger(const JSONValue& value)
{
    const double* d = value.as<double>();
    return d && JsonFields::whole(*d, JsonFields::IntegerRange::safe());
}

// True for infinities and NaN, which JSON has no way to write; false for a value that is not a
// number.
bool isNonFiniteNumber(const JSONValue& value)
{
    const double* d = value.as<double>();
    return d && !std::isfinite(*d);
}

} // namespace

QString ScreenplayScriptNote::keyName(Key key)
{
    return QString::fromUtf16(keyNames[int(key)]);
}

// Gives a field in the form in which it is recorded and compared. The integers pass through
// double, which is exact up to 2^53 only; `write()` therefore takes them from the fields again.
JSONValue ScreenplayScriptNote::currentValue(Key key) const
{
    switch (key) {
    case Key::Id:
        return m_id;
    case Key::ElementId:
        return double(m_elementId);
    case Key::Offset:
        return double(m_offset);
    case Key::Length:
        return double(m_length);
    case Key::Title:
        return m_title;
    case Key::Body:
        return m_body;
    case Key::Color:
        return m_color;
    case Key::Type:
        return m_type;
    case Key::CreatedAt:
        return m_createdAt;
    case Key::UpdatedAt:
        return m_updatedAt;
    case Key::WriterName:
        return m_writerName;
    case Key::Resolved:
        return m_resolved;
    }
    return {};
}

// The order of the steps matters: the id, then the optional fields, then their defaults, and last
// the record of what was filled in, which reads the finished fields. The first field of the wrong
// kind ends the reading with its error.
std::expected<ScreenplayScriptNote, ScriptFileError>
ScreenplayScriptNote::read(const JSONValue& value, const QString& path, const QDateTime& now)
{
    auto opened = ScriptFileFields::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    const ScriptFileFields& in = *opened;
    ScreenplayScriptNote note;

    // `m_id` always ends up as a text, while the record keeps what was stored. A stored 7 gives
    // the id "7" and keeps the number 7. An absent key, or a value such as null or true, gets a
    // fresh UUID, but the record still has the key written as it was, so the next reading makes a
    // different UUID unless the id is replaced first.
    const JSONValue* id = in.find(QStringLiteral("id"));
    if (!id) {
        note.m_id = newID();
        note.m_asStored.idAbsent = true;
    } else if (const QString* text = id->as<QString>()) {
        note.m_id = *text;
    } else if (const double* number = id->as<double>(); number && std::isfinite(*number)) {
        note.m_id = NativeTypedKey::javaScriptString(*number);
        note.m_asStored.storedID = *id;
    } else {
        note.m_id = newID();
        // A non-finite number cannot be written back; it is remembered as null.
        note.m_asStored.storedID = isNonFiniteNumber(*id) ? JSONValue() : *id;
    }
    // The id as it was read. Once `m_id` differs from it, the stored form no longer counts.
    note.m_asStored.id = note.m_id;

    std::optional<qint64> elementId, offset, length;
    std::optional<QString> title, body, color, type, createdAt, updatedAt, writerName;
    std::optional<bool> resolved;
    QW_READ_OR_RETURN(elementId, in.optionalInteger(QStringLiteral("elementId")));
    QW_READ_OR_RETURN(offset, in.optionalInteger(QStringLiteral("offset")));
    QW_READ_OR_RETURN(length, in.optionalInteger(QStringLiteral("length")));
    QW_READ_OR_RETURN(title, in.optionalString(QStringLiteral("title")));
    QW_READ_OR_RETURN(body, in.optionalString(QStringLiteral("body")));
    QW_READ_OR_RETURN(color, in.optionalString(QStringLiteral("color")));
    QW_READ_OR_RETURN(type, in.optionalString(QStringLiteral("type")));
    QW_READ_OR_RETURN(createdAt, in.optionalString(QStringLiteral("createdAt")));
    QW_READ_OR_RETURN(updatedAt, in.optionalString(QStringLiteral("updatedAt")));
    QW_READ_OR_RETURN(writerName, in.optionalString(QStringLiteral("writerName")));
    QW_READ_OR_RETURN(resolved, in.optionalBoolean(QStringLiteral("resolved")));

    // Offset and length cannot be negative: a stored -5 becomes 0, and since the key was present,
    // 0 is what gets written. The element id is not limited.
    note.m_elementId = elementId.value_or(1);
    note.m_offset = std::max<qint64>(offset.value_or(0), 0);
    note.m_length = std::max<qint64>(length.value_or(0), 0);
    note.m_title = title.value_or(QString());
    note.m_body = body.value_or(QString());
    note.m_color = normalizedColor(color.value_or(QString::fromUtf16(defaultColor)));
    note.m_type = type.value_or(QString());
    note.m_createdAt = createdAt ? *createdAt : isoText(now);
    // Falls back on the creation time, so that field has to be set first.
    note.m_updatedAt = updatedAt ? *updatedAt : note.m_createdAt;
    note.m_writerName = writerName.value_or(QString());
    note.m_resolved = resolved.value_or(false);
    note.m_unknownFields = JSONUnknownFields::decode(in.record(), noteKnownKeys());

    // Records each key that was absent or null together with the value that took its place. A
    // title stored as null becomes an empty text here, and goes out as null again while it stays
    // empty. A key with a real value gets no entry and is written from its field.
    for (int k = 1; k < keyCount; ++k) {
        const JSONValue* stored = in.find(QString::fromUtf16(keyNames[k]));
        if (!stored)
            note.m_asStored.filled[k] = Filled{note.currentValue(Key(k)), std::nullopt};
        else if (stored->isNull())
            note.m_asStored.filled[k] = Filled{note.currentValue(Key(k)), JSONValue()};
    }
    return note;
}

// Works on a copy from which values of the wrong kind are taken out before the strict reader sees
// them, since a single one would make it fail. What was taken out joins the unrecognised keys at
// the end.
ScreenplayScriptNote ScreenplayScriptNote::readLenient(const JSONObject& object, const JSONValue& fallbackID,
                                                       const QString& createdAt, const QDateTime& now)
{
    JSONObject rejected;
    JSONObject working = withoutUnwritable(object);
    // The key must be present, as the iterator is used without a check.
    auto reject = [&](Key key) {
        auto it = working.find(keyName(key));
        rejected.insert(it.key(), it.value());
        working.erase(it);
    };
    auto present = [&](Key key) -> const JSONValue* {
        auto it = working.constFind(keyName(key));
        return it == working.cend() ? nullptr : &it.value();
    };

    if (const JSONValue* id = present(Key::Id); id && !id->is<QString>() && !id->is<double>())
        reject(Key::Id);
    // The fallback goes in as if it had been stored, so it keeps its kind and is written with the
    // note. It also serves when the stored id has just been rejected.
    if (!present(Key::Id) && isWritable(fallbackID))
        working.insert(keyName(Key::Id), fallbackID);
    for (Key key : {Key::ElementId, Key::Offset, Key::Length}) {
        if (const JSONValue* v = present(key); v && !isSafeInteger(*v))
            reject(key);
    }
    for (Key key : {Key::Title, Key::Body, Key::Color, Key::Type, Key::CreatedAt, Key::UpdatedAt, Key::WriterName}) {
        if (const JSONValue* v = present(key); v && !v->is<QString>())
            reject(key);
    }
    if (const JSONValue* v = present(Key::Resolved); v && !v->is<bool>())
        reject(Key::Resolved);
    // Inserted before reading, so that `read()` does not fill in `now` and the time counts as
    // stored.
    if (!present(Key::CreatedAt))
        working.insert(keyName(Key::CreatedAt), createdAt);

    ScreenplayScriptNote note;
    // If the strict reader still fails, the note keeps its defaults with an empty id and empty
    // times, and the error is dropped.
    if (auto decoded = read(working, QString(), now)) {
        note = std::move(*decoded);
    } else {
        note.m_id = QString();
        note.m_createdAt = QString();
        note.m_updatedAt = QString();
    }
    // A key of the same name already among the unrecognised ones wins. Clearing the record makes
    // the default get written: an offset stored as "x" was read as absent and would otherwise be
    // left out, but now goes out as 0.
    for (auto it = rejected.cbegin(); it != rejected.cend(); ++it) {
        if (!note.m_unknownFields.contains(it.key()))
            note.m_unknownFields.insert(it.key(), it.value());
        for (int k = 1; k < keyCount; ++k) {
            if (it.key() == QStringView(keyNames[k]))
                note.m_asStored.filled[k].reset();
        }
    }
    return note;
}

// The id is decided first: a changed id is written as text, an unchanged one in its stored form,
// and one that was absent is left out.
QList<std::pair<QString, JSONValue>> ScreenplayScriptNote::members() const
{
    QList<std::pair<QString, JSONValue>> out;
    out.reserve(keyCount + m_unknownFields.size());
    const QString idKey = keyName(Key::Id);
    if (!m_asStored.id || *m_asStored.id != m_id)
        out.append({idKey, m_id});
    else if (m_asStored.storedID)
        out.append({idKey, *m_asStored.storedID});
    else if (!m_asStored.idAbsent)
        out.append({idKey, m_id});

    for (int k = 1; k < keyCount; ++k) {
        JSONValue current = currentValue(Key(k));
        const std::optional<Filled>& filled = m_asStored.filled[k];
        // Still the value the reader filled in: null goes out as null, and an absent key is
        // skipped. Setting a field and then setting it back to that value counts as no change.
        if (filled && filled->value == current) {
            if (filled->stored)
                out.append({keyName(Key(k)), *filled->stored});
            continue;
        }
        out.append({keyName(Key(k)), std::move(current)});
    }
    // Unrecognised keys follow after the note's own.
    JSONUnknownFields::encode(m_unknownFields, noteKnownKeys(), [&](const QString& key, const JSONValue& value) {
        out.append({key, value});
    });
    return out;
}

// The stored kind counts only while the id is unchanged. An id stored as 7 gives "number:7"; after
// `setId("7a")` the key is "string:7a".
QString ScreenplayScriptNote::typedKey() const
{
    if (m_asStored.id && *m_asStored.id == m_id && m_asStored.storedID) {
        if (const double* number = m_asStored.storedID->as<double>(); number && std::isfinite(*number))
            return QStringLiteral("number:") + NativeTypedKey::javaScriptString(*number);
        if (const QString* text = m_asStored.storedID->as<QString>())
            return QStringLiteral("string:") + *text;
    }
    return QStringLiteral("string:") + m_id;
}

// Nothing is returned for an id that was absent or stored as null, a boolean, an array or an
// object, even though `m_id` holds a generated UUID by then. A note made by the application has no
// record and gives its `m_id`.
std::optional<JSONValue> ScreenplayScriptNote::storedIDForRepair() const
{
    if (!m_asStored.id || *m_asStored.id != m_id)
        return JSONValue(m_id);
    if (!m_asStored.storedID) {
        if (m_asStored.idAbsent)
            return std::nullopt;
        return JSONValue(m_id);
    }
    if (const double* number = m_asStored.storedID->as<double>())
        return std::isfinite(*number) ? std::optional<JSONValue>(*number) : std::nullopt;
    if (m_asStored.storedID->is<QString>())
        return *m_asStored.storedID;
    return std::nullopt;
}

// The record has to change along with the id. With the old stored form or the absent mark left in
// place, `members()` would take the new id for unchanged and write the old form, or no id.
void ScreenplayScriptNote::replaceUnusableID(const QString& id)
{
    m_id = id;
    m_asStored.id = id;
    m_asStored.storedID.reset();
    m_asStored.idAbsent = false;
}

// Belongs right after reading: a time with a record is overwritten, whatever a setter has put
// there since.
void ScreenplayScriptNote::fillTimesFromScript(const QString& scriptCreatedAt)
{
    auto& created = m_asStored.filled[int(Key::CreatedAt)];
    if (created) {
        m_createdAt = scriptCreatedAt;
        // Without its record the creation time is written at the next save.
        created.reset();
    }
    auto& updated = m_asStored.filled[int(Key::UpdatedAt)];
    if (updated) {
        m_updatedAt = scriptCreatedAt;
        // The record moves along with the field; otherwise the two would differ and the time would
        // be written as if it had been changed.
        updated->value = scriptCreatedAt;
    }
}

// Two equal notes can still write different JSON, as when one held a null title and the other an
// empty one.
bool operator==(const ScreenplayScriptNote& a, const ScreenplayScriptNote& b)
{
    return a.m_elementId == b.m_elementId && a.m_offset == b.m_offset && a.m_length == b.m_length
        && a.m_resolved == b.m_resolved && sameText(a.m_id, b.m_id) && sameText(a.m_title, b.m_title)
        && sameText(a.m_body, b.m_body) && sameText(a.m_color, b.m_color) && sameText(a.m_type, b.m_type)
        && sameText(a.m_createdAt, b.m_createdAt) && sameText(a.m_updatedAt, b.m_updatedAt)
        && sameText(a.m_writerName, b.m_writerName) && a.m_unknownFields == b.m_unknownFields;
}

void ScreenplayScriptNote::write(JsonWriter& w) const
{
    w.beginObject();
    // A filled integer that goes back out as null is no double, so it takes the first branch and
    // stays null.
    for (const auto& [key, value] : members()) {
        // The integer fields are written from the fields themselves, exact beyond 2^53.
        if (!value.is<double>())
            w.member(key, value);
        else if (key == u"elementId")
            w.member(key, m_elementId);
        else if (key == u"offset")
            w.member(key, m_offset);
        else if (key == u"length")
            w.member(key, m_length);
        else
            w.member(key, value);
    }
    w.endObject();
}
