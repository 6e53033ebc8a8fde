/*
 * Reads, writes and compares script elements. The strict reader goes over the members of a JSON
 * object once and stops at the first value that does not fit; the lenient one looks each known key
 * up and carries misfits among the unrecognised keys, so little but a bad id makes it give up.
 * Both then hand over an element whose layout numbers are finite, which the writer relies on. The
 * known names stand in the key set, in the lookup of the strict reader, in the lenient reader's
 * calls and in the writer, and the four must agree.
 */
#include "model/ScreenplayElement.h"

#include "model/FiniteJSON.h"
#include "model/JSONUnknownFields.h"
#include "model/ModelLogging.h"
#include "model/ScriptFileFields.h"
#include "model/TextComparison.h"
#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"

#include <cmath>

namespace {

// The names that have a field of their own, shared by the lenient reader and the writer; built on
// first use and kept. A name added here needs an enumerator and a case in `elementKey` too, or the
// strict reader would file it among the unrecognised keys.
const JSONUnknownFields::KnownKeys& elementKnownKeys()
{
    static const JSONUnknownFields::KnownKeys keys{
        u"dualDialogue",    u"elementWidth", u"firstLineIndent", u"id",   u"indentLeft", u"omitted",
        u"pageBreakBefore", u"revised",      u"sceneNumber",     u"type", u"text"};
    return keys;
}

// Absence passes the test and clears the field. Infinity and not-a-number are refused before the
// assignment, so the old value stays; JSON has no number to write for either.
bool storeFinite(std::optional<double>& field, std::optional<double> value, const char* name)
{
    if (value && !std::isfinite(*value)) {
        qCWarning(lcModel) << "refused a non-finite" << name << "for an element";
        return false;
    }
    field = value;
    return true;
}

enum class ElementKey {
    Unknown,
    DualDialogue,
    ElementWidth,
    FirstLineIndent,
    Id,
    IndentLeft,
    Omitted,
    PageBreakBefore,
    Revised,
    SceneNumber,
    Type,
    Text
};

// The array's length N counts the closing zero: u"id" has N = 3 and compares as 2 code units.
template<size_t N> bool is(const QString& key, const char16_t (&name)[N])
{
    return QStringView(key) == QStringView(name, N - 1);
}

// Which known key a member name is, told apart by length first.
ElementKey elementKey(const QString& key)
{
    // A name of 9 units is Unknown without a single comparison, and one of 12 units needs two at
    // most. A new key must go under the case of its exact length, or it will never match.
    switch (key.size()) {
    case 2:
        return is(key, u"id") ? ElementKey::Id : ElementKey::Unknown;
    case 4:
        return is(key, u"type") ? ElementKey::Type : is(key, u"text") ? ElementKey::Text : ElementKey::Unknown;
    case 7:
        return is(key, u"omitted") ? ElementKey::Omitted
            : is(key, u"revised")  ? ElementKey::Revised
                                   : ElementKey::Unknown;
    case 10:
        return is(key, u"indentLeft") ? ElementKey::IndentLeft : ElementKey::Unknown;
    case 11:
        return is(key, u"sceneNumber") ? ElementKey::SceneNumber : ElementKey::Unknown;
    case 12:
        return is(key, u"dualDialogue") ? ElementKey::DualDialogue
            : is(key, u"elementWidth")  ? ElementKey::ElementWidth
                                        : ElementKey::Unknown;
    case 15:
        return is(key, u"firstLineIndent") ? ElementKey::FirstLineIndent
            : is(key, u"pageBreakBefore")  ? ElementKey::PageBreakBefore
                                           : ElementKey::Unknown;
    default:
        return ElementKey::Unknown;
    }
}

// Absent matches only absent: a missing scene number and an empty one are different.
bool sameOptionalElementText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace

ScreenplayElement::ScreenplayElement(qint64 id, ElementType type, QString text)
    : d(new Data)
{
    d->id = id;
    d->type = type;
    d->text = std::move(text);
}

// Starts as Other only to have a block to fill; `setTypeName` then settles the real type.
ScreenplayElement::ScreenplayElement(qint64 id, const QString& typeName, QString text)
    : ScreenplayElement(id, ElementType::Other, std::move(text))
{
    setTypeName(typeName);
}

// Writing through `d` first gives this element its own copy of a shared block, so other elements
// keep their type. The old type text must go as well, because equality compares it whatever the
// type is. Setting Other this way leaves the type text empty.
void ScreenplayElement::setType(ElementType type)
{
    d->type = type;
    d->otherTypeName.clear();
}

void ScreenplayElement::setTypeName(const QString& name)
{
    // The text is kept only when the lookup answers Other, so that `typeName` can give it back
    // unchanged; for a known type the name comes from the type itself.
    d->type = elementTypeFromName(name);
    if (d->type == ElementType::Other)
        d->otherTypeName = name;
    else
        d->otherTypeName.clear();
}

// Gives id 0, type Other and empty texts, the state from which both readers start.
ScreenplayElement::ScreenplayElement()
    : d(new Data)
{}

bool ScreenplayElement::setElementWidth(std::optional<double> value)
{
    return storeFinite(d->elementWidth, value, "elementWidth");
}

bool ScreenplayElement::setFirstLineIndent(std::optional<double> value)
{
    return storeFinite(d->firstLineIndent, value, "firstLineIndent");
}

bool ScreenplayElement::setIndentLeft(std::optional<double> value)
{
    return storeFinite(d->indentLeft, value, "indentLeft");
}

std::expected<ScreenplayElement, ScriptFileError> ScreenplayElement::read(const JSONValue& value, const QString& path)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::unexpected(ScriptFileError::wrongType(path, QStringLiteral("an object")));
    const ScriptFileFields in(*object, path);

    // One pass over the members: large scripts hold thousands of elements, and looking each known key
    // up in the map would cost more than reading the file.
    ScreenplayElement e;
    // The fields cannot show whether a required key was there, since id 0 and an empty text are
    // also valid values; these flags can.
    bool hasID = false, hasType = false, hasText = false;
    auto wrongType = [&](const QString& key, const char* expected) {
        return std::unexpected(ScriptFileError::wrongType(in.pathOf(key), QString::fromLatin1(expected)));
    };
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        const QString& key = it.key();
        const JSONValue& v = it.value();
        const ElementKey known = elementKey(key);
        if (known == ElementKey::Unknown) {
            // The members arrive in key order, so each belongs at the end of the new map, and the
            // position hint spares a search.
            e.d->unknownFields.insert(e.d->unknownFields.cend(), key, v);
            continue;
        }
        // This test comes after the one for unknown keys, so a null under an unknown key has
        // already been kept, while a null under a known key leaves no trace.
        if (v.isNull())
            continue; // a null optional key is absent; a null required key is reported below
        switch (known) {
        case ElementKey::Id:
            if (const double* d = v.as<double>()) {
                // A number that is turned down here falls out of both conditions and meets the
                // same error as a value that is no number at all.
                if (const auto id = JsonFields::whole(*d)) {
                    e.d->id = *id;
                    hasID = true;
                    break;
                }
            }
            return wrongType(key, "a 64-bit integer");
        case ElementKey::Type:
        case ElementKey::Text:
            if (const QString* s = v.as<QString>()) {
                // A type text that no known type has is no error: it is kept as Other.
                if (known == ElementKey::Type)
                    e.setTypeName(*s);
                else
                    e.d->text = *s;
                (known == ElementKey::Type ? hasType : hasText) = true;
                break;
            }
            return wrongType(key, "a string");
        case ElementKey::DualDialogue:
        case ElementKey::SceneNumber:
            if (const QString* s = v.as<QString>()) {
                if (known == ElementKey::DualDialogue)
                    e.d->dualDialogue = DualDialogueSideWord::fromText(*s);
                else
                    e.d->sceneNumber = *s;
                break;
            }
            return wrongType(key, "a string");
        case ElementKey::ElementWidth:
        case ElementKey::FirstLineIndent:
        case ElementKey::IndentLeft:
            // A number that is not finite fails the element here, as a string would; the lenient
            // reader only drops it.
            if (const double* d = v.as<double>(); d && std::isfinite(*d)) {
                (known == ElementKey::ElementWidth     ? e.d->elementWidth
                     : known == ElementKey::IndentLeft ? e.d->indentLeft
                                                       : e.d->firstLineIndent) = *d;
                break;
            }
            return wrongType(key, "a number");
        case ElementKey::Omitted:
        case ElementKey::PageBreakBefore:
        case ElementKey::Revised:
            if (const bool* b = v.as<bool>()) {
                (known == ElementKey::Omitted       ? e.d->omitted
                     : known == ElementKey::Revised ? e.d->revised
                                                    : e.d->pageBreakBefore) = *b;
                break;
            }
            return wrongType(key, "a boolean");
        // Already dealt with before the switch; the case stands here so that the switch names
        // every enumerator.
        case ElementKey::Unknown:
            break;
        }
    }
    // The order of these checks decides which key is reported when several are missing: an empty
    // object is reported for its "id".
    if (!hasID)
        return std::unexpected(ScriptFileError::missingKey(in.pathOf(QStringLiteral("id"))));
    if (!hasType)
        return std::unexpected(ScriptFileError::missingKey(in.pathOf(QStringLiteral("type"))));
    if (!hasText)
        return std::unexpected(ScriptFileError::missingKey(in.pathOf(QStringLiteral("text"))));
    return e;
}

std::optional<ScreenplayElement> ScreenplayElement::readLenient(const JSONObject& object)
{
    if (object.isEmpty())
        return std::nullopt;
    const auto idIt = object.constFind(QStringLiteral("id"));
    if (idIt == object.cend())
        return std::nullopt;
    const double* storedID = idIt->as<double>();
    // The range is narrower than the strict reader's. Beyond 2^53 a double cannot hold every whole
    // number: 9007199254740993 would become 9007199254740992, and two different ids could become
    // one.
    const auto id = storedID ? JsonFields::whole(*storedID, JsonFields::IntegerRange::safe()) : std::nullopt;
    if (!id)
        return std::nullopt;

    ScreenplayElement e;
    e.d->id = *id;
    // Gathers known keys whose value is of the wrong kind, a null included, so that they are
    // carried along and not lost.
    JSONObject odd;
    // Takes a function and not a field, because "type" and "dualDialogue" are converted before
    // they are stored.
    auto text = [&](const char16_t* key, auto assign) {
        const QString name = QString::fromUtf16(key);
        auto it = object.constFind(name);
        if (it == object.cend())
            return;
        if (const QString* s = it->as<QString>())
            assign(*s);
        else
            odd.insert(name, *it);
    };
    auto number = [&](const char16_t* key, std::optional<double>& field) {
        const QString name = QString::fromUtf16(key);
        auto it = object.constFind(name);
        if (it == object.cend())
            return;
        if (const double* d = it->as<double>()) {
            if (std::isfinite(*d))
                field = *d;
            // A non-finite number is dropped: it could never be written back.
        } else {
            odd.insert(name, *it);
        }
    };
    auto flag = [&](const char16_t* key, std::optional<bool>& field) {
        const QString name = QString::fromUtf16(key);
        auto it = object.constFind(name);
        if (it == object.cend())
            return;
        if (const bool* b = it->as<bool>())
            field = *b;
        else
            odd.insert(name, *it);
    };

    // An element without a usable "type" counts as Action, not as the Other it was created with.
    // This must come before "type" is read, or it would overwrite the type found.
    e.d->type = ElementType::Action;
    text(u"text", [&](const QString& s) { e.d->text = s; });
    text(u"type", [&](const QString& s) { e.setTypeName(s); });
    text(u"dualDialogue", [&](const QString& s) { e.d->dualDialogue = DualDialogueSideWord::fromText(s); });
    text(u"sceneNumber", [&](const QString& s) { e.d->sceneNumber = s; });
    number(u"elementWidth", e.d->elementWidth);
    number(u"firstLineIndent", e.d->firstLineIndent);
    number(u"indentLeft", e.d->indentLeft);
    flag(u"omitted", e.d->omitted);
    flag(u"pageBreakBefore", e.d->pageBreakBefore);
    flag(u"revised", e.d->revised);

    // The misfits go back in after the known keys have been left out. For example, {"id": 7,
    // "text": 5} gives an element with id 7, an empty text and "text": 5 among its unrecognised
    // fields.
    JSONObject unknown = JSONUnknownFields::decode(object, elementKnownKeys());
    for (auto it = odd.cbegin(); it != odd.cend(); ++it)
        unknown.insert(it.key(), it.value());
    // Runs last, so that it covers the misfits as well as the unknown keys.
    e.d->unknownFields = withoutUnwritable(unknown);
    return e;
}

bool operator==(const ScreenplayElement& a, const ScreenplayElement& b)
{
    // One shared block means equal fields, so the long comparison below is reached only by
    // elements stored apart. There the plain values are compared before the texts, and the map of
    // unrecognised keys comes last.
    if (a.d == b.d)
        return true;
    return a.d->id == b.d->id && a.d->elementWidth == b.d->elementWidth && a.d->firstLineIndent == b.d->firstLineIndent
        && a.d->indentLeft == b.d->indentLeft && a.d->omitted == b.d->omitted
        && a.d->pageBreakBefore == b.d->pageBreakBefore && a.d->revised == b.d->revised && a.d->type == b.d->type
        && sameText(a.d->otherTypeName, b.d->otherTypeName) && sameText(a.d->text, b.d->text)
        && sameOptionalElementText(Vocabulary::optionalText(a.d->dualDialogue),
                                   Vocabulary::optionalText(b.d->dualDialogue))
        && sameOptionalElementText(a.d->sceneNumber, b.d->sceneNumber) && a.d->unknownFields == b.d->unknownFields;
}

void ScreenplayElement::write(JsonWriter& w) const
{
    // The order of these calls is the order of the keys in the file: alphabetical, except that
    // "type" comes before "text".
    w.beginObject();
    w.member(QStringLiteral("dualDialogue"), Vocabulary::optionalText(d->dualDialogue));
    w.member(QStringLiteral("elementWidth"), d->elementWidth);
    w.member(QStringLiteral("firstLineIndent"), d->firstLineIndent);
    w.member(QStringLiteral("id"), d->id);
    w.member(QStringLiteral("indentLeft"), d->indentLeft);
    w.member(QStringLiteral("omitted"), d->omitted);
    w.member(QStringLiteral("pageBreakBefore"), d->pageBreakBefore);
    w.member(QStringLiteral("revised"), d->revised);
    w.member(QStringLiteral("sceneNumber"), d->sceneNumber);
    // Written through `typeName`, so an Other goes out with the very text it was read with.
    w.member(QStringLiteral("type"), typeName());
    w.member(QStringLiteral("text"), d->text);
    JSONUnknownFields::encode(d->unknownFields, elementKnownKeys(),
                              [&](const QString& key, const JSONValue& value) { w.member(key, value); });
    w.endObject();
}
