#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <expected>
#include <optional>

class JsonWriter;

// One of the colours offered for script notes.
struct ScreenplayScriptNoteColorChoice {
    QString name;
    QString hex; // canonical form: "#" and six lower-case hexadecimal digits

    friend bool operator==(const ScreenplayScriptNoteColorChoice&, const ScreenplayScriptNoteColorChoice&) = default;
};

// A writer's note on a stretch of text inside one element: `elementId` names the element, `offset` and
// `length` the stretch in UTF-16 code units. The note remembers how it was stored, so that a note read and
// not changed is written back as it was: a key that was absent stays absent, one that held null holds null
// again, a numeric id stays a number, and unrecognised keys come back unchanged.
class ScreenplayScriptNote {
public:
    // The note's JSON keys, in writing order.
    enum class Key {
        Id,
        ElementId,
        Offset,
        Length,
        Title,
        Body,
        Color,
        Type,
        CreatedAt,
        UpdatedAt,
        WriterName,
        Resolved
    };
    static constexpr int keyCount = 12;
    static QString keyName(Key key);

    static constexpr auto defaultColor = u"#eb627b";

    // A note made by the application: every field at its default, nothing remembered of a stored form.
    ScreenplayScriptNote() = default;

    const QString& id() const { return m_id; }
    void setId(QString id) { m_id = std::move(id); }
    qint64 elementId() const { return m_elementId; }
    void setElementId(qint64 id) { m_elementId = id; }
    qint64 offset() const { return m_offset; }
    void setOffset(qint64 offset) { m_offset = offset; }
    qint64 length() const { return m_length; }
    void setLength(qint64 length) { m_length = length; }
    const QString& title() const { return m_title; }
    void setTitle(QString title) { m_title = std::move(title); }
    const QString& body() const { return m_body; }
    void setBody(QString body) { m_body = std::move(body); }
    const QString& color() const { return m_color; }
    void setColor(QString color) { m_color = std::move(color); }
    const QString& type() const { return m_type; }
    void setType(QString type) { m_type = std::move(type); }
    const QString& createdAt() const { return m_createdAt; }
    void setCreatedAt(QString at) { m_createdAt = std::move(at); }
    const QString& updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(QString at) { m_updatedAt = std::move(at); }
    const QString& writerName() const { return m_writerName; }
    void setWriterName(QString name) { m_writerName = std::move(name); }
    bool resolved() const { return m_resolved; }
    void setResolved(bool resolved) { m_resolved = resolved; }
    const JSONObject& unknownFields() const { return m_unknownFields; }
    void setUnknownFields(JSONObject fields) { m_unknownFields = std::move(fields); }

    // The decoder of the script file: absent and null keys take their defaults (`now` for the creation
    // time); a known key of the wrong kind fails.
    static std::expected<ScreenplayScriptNote, ScriptFileError>
    read(const JSONValue& value, const QString& path, const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The reader of notes kept in shared scripts; never fails. A value of the wrong kind gives the field's
    // default, which is written at the next save, and is kept among the unrecognised keys. A number that
    // is infinite or not a number is dropped wherever it stands, so that the note can always be written.
    static ScreenplayScriptNote readLenient(const JSONObject& object, const JSONValue& fallbackID,
                                            const QString& createdAt,
                                            const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The members to write, in order, reproducing the stored form of fields that were not changed.
    QList<std::pair<QString, JSONValue>> members() const;

    void write(JsonWriter& writer) const;

    // The note's identity as a typed key: "number:<id>" for a numeric stored id, else "string:<id>".
    QString typedKey() const;

    // The note's colour in the FDX form: "#" and twelve upper-case digits, four per channel.
    QString finalDraftColor() const;

    static QString normalizedColor(const QString& color);
    static QString colorName(const QString& color);
    static const QList<ScreenplayScriptNoteColorChoice>& colorChoices();

    // The stored id as the file reader's id repair sees it: the stored text or finite number, or nothing
    // when the stored id is unusable.
    std::optional<JSONValue> storedIDForRepair() const;
    // Gives the note a new text id, written as a text from now on.
    void replaceUnusableID(const QString& id);
    // Fills the creation and update times that the file did not hold with the script's creation time; a
    // missing "updatedAt" is still written as it was stored until the note changes.
    void fillTimesFromScript(const QString& scriptCreatedAt);

    // Equality of every field but the remembered stored form; texts by canonical equivalence.
    friend bool operator==(const ScreenplayScriptNote& a, const ScreenplayScriptNote& b);

private:
    struct Filled {
        JSONValue value;                 // what the reader filled in
        std::optional<JSONValue> stored; // nothing when the key was absent, null when it held null
    };
    struct AsStored {
        std::optional<QString> id;
        std::optional<JSONValue> storedID;
        bool idAbsent = false;
        std::array<std::optional<Filled>, keyCount> filled;
    };

    JSONValue currentValue(Key key) const;

    QString m_id;
    qint64 m_elementId = 1;
    qint64 m_offset = 0;
    qint64 m_length = 0;
    QString m_title;
    QString m_body;
    QString m_color = QString::fromUtf16(defaultColor);
    QString m_type;
    QString m_createdAt;
    QString m_updatedAt;
    QString m_writerName;
    bool m_resolved = false;
    JSONObject m_unknownFields;
    AsStored m_asStored;
};
