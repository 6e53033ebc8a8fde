// The element types and their stored texts: every known type both ways, and a type text this program
// does not know kept byte for byte from the file back to the file.
#include "ModelTestSupport.h"

#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementType.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <set>

namespace {

struct Named {
    ElementType type;
    const char16_t* name;
};

// The texts files and the wire carry, written out here rather than taken from the mapping under test.
const Named knownTypes[] = {
    {ElementType::General, u"general"},
    {ElementType::Scene, u"scene"},
    {ElementType::Action, u"action"},
    {ElementType::Character, u"character"},
    {ElementType::Parenthetical, u"parenthetical"},
    {ElementType::Dialogue, u"dialogue"},
    {ElementType::Transition, u"transition"},
    {ElementType::Shot, u"shot"},
    {ElementType::CastList, u"cast-list"},
    {ElementType::Centered, u"centered"},
    {ElementType::Lyrics, u"lyrics"},
    {ElementType::NewAct, u"new-act"},
    {ElementType::EndOfAct, u"end-of-act"},
    {ElementType::Summary, u"summary"},
    {ElementType::Outline1, u"outline-1"},
    {ElementType::Outline2, u"outline-2"},
    {ElementType::Outline3, u"outline-3"},
    {ElementType::Note, u"note"},
    {ElementType::Sequence, u"sequence"},
};

// Texts close to a known name, and texts of no type at all: each is Other and kept as it stands.
const QString unknownNames[] = {
    u""_s,           u"Scene"_s,      u"SCENE"_s,       u" scene"_s,    u"scene "_s,     u"cast list"_s, u"new act"_s,
    u"end of act"_s, u"outline-4"_s,  u"outline"_s,     u"flashback"_s, u"notes"_s,      u"sho"_s,       u"dialog"_s,
    u"Cast-List"_s,  u"sc\u00e8ne"_s, u"scene\u0301"_s, u"\u2028"_s,    u"\U0001F3AC"_s, u"other"_s,
};

QByteArray writtenElement(const ScreenplayElement& element)
{
    JsonWriter writer(JsonFormat::scriptFile());
    element.write(writer);
    return writer.finish().value();
}

// An element object as the script file stores it, with the type text given.
QByteArray storedElementOfType(const QString& typeName)
{
    JsonWriter writer(JsonFormat::scriptFile());
    writer.beginObject();
    writer.member(u"id"_s, qint64(7));
    writer.member(u"type"_s, typeName);
    writer.member(u"text"_s, u"Lamp."_s);
    writer.endObject();
    return writer.finish().value();
}

ScreenplayElement readElement(const QByteArray& bytes)
{
    const auto tree = JsonReader::read(bytes);
    EXPECT_TRUE(tree.has_value());
    auto element = ScreenplayElement::read(tree.value_or(JSONValue()), u"elements[0]"_s);
    EXPECT_TRUE(element.has_value());
    return element.value_or(ScreenplayElement());
}

TEST(ElementType, EveryKnownTypeMapsBothWays)
{
    std::set<ElementType> seen;
    for (const Named& known : knownTypes) {
        const QString name = QString::fromUtf16(known.name);
        SCOPED_TRACE(name.toStdString());

        EXPECT_EQ(elementTypeFromName(name), known.type);
        EXPECT_EQ(elementTypeName(known.type), name);
        seen.insert(known.type);
    }

    // The table names every type of the enum, and the enum's list of known types is the same set.
    EXPECT_EQ(seen.size(), size_t(elementTypeCount - 1));
    EXPECT_EQ(std::set<ElementType>(knownElementTypes().begin(), knownElementTypes().end()), seen);
    EXPECT_EQ(elementTypeName(ElementType::Other), QString());
}

TEST(ElementType, ATextNoTypeIsNamedByIsOther)
{
    for (const QString& name : unknownNames) {
        SCOPED_TRACE(name.toStdString());

        EXPECT_EQ(elementTypeFromName(name), ElementType::Other);
    }
}

TEST(ElementType, AKnownTypeReadFromTheFileWritesTheSameBytes)
{
    for (const Named& known : knownTypes) {
        const QByteArray stored = storedElementOfType(QString::fromUtf16(known.name));
        SCOPED_TRACE(stored.toStdString());

        const ScreenplayElement element = readElement(stored);

        EXPECT_EQ(element.type(), known.type);
        EXPECT_EQ(writtenElement(element), stored);
    }
}

TEST(ElementType, AnUnknownTypeTextIsKeptByteForByteThroughReadAndWrite)
{
    for (const QString& name : unknownNames) {
        const QByteArray stored = storedElementOfType(name);
        SCOPED_TRACE(stored.toStdString());

        const ScreenplayElement strict = readElement(stored);
        const std::optional<ScreenplayElement> lenient =
            ScreenplayElement::readLenient(*JsonReader::read(stored).value().as<JSONObject>());

        EXPECT_EQ(strict.type(), ElementType::Other);
        EXPECT_EQ(strict.typeName(), name);
        EXPECT_EQ(writtenElement(strict), stored);
        ASSERT_TRUE(lenient.has_value());
        EXPECT_EQ(lenient->type(), ElementType::Other);
        EXPECT_EQ(writtenElement(*lenient), stored);
    }
}

TEST(ElementType, SettingATypeReplacesTheKeptText)
{
    ScreenplayElement element(1, u"flashback"_s, u"Years ago."_s);
    ScreenplayElement renamed = element;
    renamed.setTypeName(u"dream"_s);
    ScreenplayElement known = element;
    known.setType(ElementType::Dialogue);
    ScreenplayElement byName = element;
    byName.setTypeName(u"dialogue"_s);

    EXPECT_EQ(element.typeName(), u"flashback"_s);
    EXPECT_EQ(renamed.typeName(), u"dream"_s);
    EXPECT_EQ(known.typeName(), u"dialogue"_s);
    EXPECT_EQ(byName.type(), ElementType::Dialogue);
    EXPECT_EQ(known, byName);
}

// Two elements of Other are the same type only with the same text. `hasSameType` compares the text as
// stored, code unit by code unit; element equality, as for every text of an element, by canonical
// equivalence.
TEST(ElementType, ElementsCompareTheirTypesWithTheKeptText)
{
    const ScreenplayElement composed(1, u"r\u00eave"_s, u"T"_s);
    const ScreenplayElement decomposed(1, u"re\u0302ve"_s, u"T"_s);

    const ScreenplayElement flashback(1, u"flashback"_s, u"T"_s);
    const ScreenplayElement dream(1, u"dream"_s, u"T"_s);
    const ScreenplayElement empty(1, u""_s, u"T"_s);
    const ScreenplayElement action(1, ElementType::Action, u"T"_s);

    EXPECT_TRUE(flashback.hasSameType(ScreenplayElement(2, u"flashback"_s, u"U"_s)));
    EXPECT_FALSE(flashback.hasSameType(dream));
    EXPECT_FALSE(flashback.hasSameType(empty));
    EXPECT_FALSE(empty.hasSameType(action));
    EXPECT_TRUE(action.hasSameType(ScreenplayElement(1, u"action"_s, u"T"_s)));
    EXPECT_FALSE(composed.hasSameType(decomposed));
    EXPECT_NE(flashback, dream);
    EXPECT_NE(empty, action);
    EXPECT_EQ(composed, decomposed);
}

} // namespace
