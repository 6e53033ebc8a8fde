#pragma once

#include "model/DualDialogueSide.h"
#include "model/ScreenplayElementType.h"
#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include <expected>
#include <optional>

// One paragraph of a script: its id within the script, its type (a known `ElementType`, or Other with
// the type text it was read with, stored unchanged), its text, the optional per-element overrides and flags, and the keys of its JSON
// object that this program does not know. An optional field distinguishes absence from a value: an
// absent `omitted` is not `omitted` false, and the two are written differently.
class JsonWriter;

class ScreenplayElement {
public:
    ScreenplayElement();
    ScreenplayElement(qint64 id, ElementType type, QString text);
    // An element of the type a stored text names (see `setTypeName`).
    ScreenplayElement(qint64 id, const QString& typeName, QString text);

    // Whether the two share their fields' storage (and so are equal); a cheap test before comparing.
    bool sharesStorageWith(const ScreenplayElement& other) const { return d == other.d; }

    qint64 id() const { return d->id; }
    void setId(qint64 id) { d->id = id; }
    ElementType type() const { return d->type; }
    void setType(ElementType type);
    // The type as files and the wire carry it: a known type's name, or the text an Other was given.
    QString typeName() const { return d->type == ElementType::Other ? d->otherTypeName : elementTypeName(d->type); }
    // Sets the type a text names; a text no type is named by is kept, as Other, to be written back.
    void setTypeName(const QString& name);
    // The same type, the text of an Other included (compared code unit by code unit).
    bool hasSameType(const ScreenplayElement& other) const
    {
        return d->type == other.d->type
            && (d->type != ElementType::Other || d->otherTypeName == other.d->otherTypeName);
    }
    const QString& text() const { return d->text; }
    void setText(QString text) { d->text = std::move(text); }

    // Absent for an element outside a dual-dialogue pair.
    const std::optional<DualDialogueSideWord>& dualDialogue() const { return d->dualDialogue; }
    void setDualDialogue(std::optional<DualDialogueSideWord> value) { d->dualDialogue = std::move(value); }
    const std::optional<QString>& sceneNumber() const { return d->sceneNumber; }
    void setSceneNumber(std::optional<QString> value) { d->sceneNumber = std::move(value); }

    // Layout overrides in inches. A setter refuses a value that is infinite or not a number and keeps the
    // field as it was, so that an element in memory can always be written; it answers whether it stored.
    std::optional<double> elementWidth() const { return d->elementWidth; }
    bool setElementWidth(std::optional<double> value);
    std::optional<double> firstLineIndent() const { return d->firstLineIndent; }
    bool setFirstLineIndent(std::optional<double> value);
    std::optional<double> indentLeft() const { return d->indentLeft; }
    bool setIndentLeft(std::optional<double> value);

    std::optional<bool> omitted() const { return d->omitted; }
    void setOmitted(std::optional<bool> value) { d->omitted = value; }
    std::optional<bool> pageBreakBefore() const { return d->pageBreakBefore; }
    void setPageBreakBefore(std::optional<bool> value) { d->pageBreakBefore = value; }
    std::optional<bool> revised() const { return d->revised; }
    void setRevised(std::optional<bool> value) { d->revised = value; }

    const JSONObject& unknownFields() const { return d->unknownFields; }
    void setUnknownFields(JSONObject fields) { d->unknownFields = std::move(fields); }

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
    // The fields live in one shared block: copying an element (and so a list of them) shares it, and an
    // element is copied only when it changes. An edit of one element in a long script copies that
    // element alone, and two elements that share the block are equal without comparing their fields.
    struct Data : QSharedData {
        qint64 id = 0;
        ElementType type = ElementType::Other;
        QString otherTypeName; // the type's text, kept only for Other
        QString text;
        std::optional<DualDialogueSideWord> dualDialogue;
        std::optional<QString> sceneNumber;
        std::optional<double> elementWidth;
        std::optional<double> firstLineIndent;
        std::optional<double> indentLeft;
        std::optional<bool> omitted;
        std::optional<bool> pageBreakBefore;
        std::optional<bool> revised;
        JSONObject unknownFields;
    };
    QSharedDataPointer<Data> d;
};

Q_DECLARE_TYPEINFO(ScreenplayElement, Q_RELOCATABLE_TYPE);
