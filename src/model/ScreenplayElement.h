#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QString>

#include <expected>
#include <optional>

// One paragraph of a script: its id within the script, its kind ("scene", "action", ... or any text,
// stored unchanged), its text, the optional per-element overrides and flags, and the keys of its JSON
// object that this program does not know. An optional field distinguishes absence from a value: an
// absent `omitted` is not `omitted` false, and the two are written differently.
class JsonWriter;

class ScreenplayElement {
public:
    ScreenplayElement() = default;
    ScreenplayElement(qint64 id, QString type, QString text);

    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    const QString& type() const { return m_type; }
    void setType(QString type) { m_type = std::move(type); }
    const QString& text() const { return m_text; }
    void setText(QString text) { m_text = std::move(text); }

    const std::optional<QString>& dualDialogue() const { return m_dualDialogue; }
    void setDualDialogue(std::optional<QString> value) { m_dualDialogue = std::move(value); }
    const std::optional<QString>& sceneNumber() const { return m_sceneNumber; }
    void setSceneNumber(std::optional<QString> value) { m_sceneNumber = std::move(value); }

    // Layout overrides in inches. A setter refuses a value that is infinite or not a number and keeps the
    // field as it was, so that an element in memory can always be written; it answers whether it stored.
    std::optional<double> elementWidth() const { return m_elementWidth; }
    bool setElementWidth(std::optional<double> value);
    std::optional<double> firstLineIndent() const { return m_firstLineIndent; }
    bool setFirstLineIndent(std::optional<double> value);
    std::optional<double> indentLeft() const { return m_indentLeft; }
    bool setIndentLeft(std::optional<double> value);

    std::optional<bool> omitted() const { return m_omitted; }
    void setOmitted(std::optional<bool> value) { m_omitted = value; }
    std::optional<bool> pageBreakBefore() const { return m_pageBreakBefore; }
    void setPageBreakBefore(std::optional<bool> value) { m_pageBreakBefore = value; }
    std::optional<bool> revised() const { return m_revised; }
    void setRevised(std::optional<bool> value) { m_revised = value; }

    const JSONObject& unknownFields() const { return m_unknownFields; }
    void setUnknownFields(JSONObject fields) { m_unknownFields = std::move(fields); }

    // The strict reader of the script file: a known key of the wrong kind fails the element. `path` names
    // the element in errors.
    static std::expected<ScreenplayElement, ScriptFileError> read(const JSONValue& value, const QString& path);

    // The lenient reader of element maps kept in shared scripts: a value of the wrong kind gives the
    // field's default and is carried among the unrecognised keys. Nothing for an empty map or a map
    // without a whole-number "id" within 2^53 - 1. A number that is infinite or not a number is dropped
    // wherever it stands, so that the element can always be written.
    static std::optional<ScreenplayElement> readLenient(const JSONObject& object);

    // Writes the element object: known keys in the file's order, then the unrecognised ones.
    void write(JsonWriter& writer) const;

    // Equality over every field, unrecognised keys included; texts compare by canonical equivalence.
    friend bool operator==(const ScreenplayElement& a, const ScreenplayElement& b);

private:
    qint64 m_id = 0;
    QString m_type;
    QString m_text;
    std::optional<QString> m_dualDialogue;
    std::optional<QString> m_sceneNumber;
    std::optional<double> m_elementWidth;
    std::optional<double> m_firstLineIndent;
    std::optional<double> m_indentLeft;
    std::optional<bool> m_omitted;
    std::optional<bool> m_pageBreakBefore;
    std::optional<bool> m_revised;
    JSONObject m_unknownFields;
};
