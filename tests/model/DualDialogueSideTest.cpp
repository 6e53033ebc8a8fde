// The dual-dialogue side and its stored texts: each side read as its value and written back as it came,
// and a text that names no side kept byte for byte, by the strict and the lenient reader alike.
#include "ModelTestSupport.h"

#include "model/ScreenplayElement.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace {

// An element object as the script file stores it, with the side text given.
QByteArray storedElement(const QString& side)
{
    JsonWriter writer(JsonFormat::scriptFile());
    writer.beginObject();
    writer.member(u"dualDialogue"_s, side);
    writer.member(u"id"_s, qint64(7));
    writer.member(u"type"_s, u"character"_s);
    writer.member(u"text"_s, u"ADA"_s);
    writer.endObject();
    return writer.finish().value();
}

QByteArray written(const ScreenplayElement& element)
{
    JsonWriter writer(JsonFormat::scriptFile());
    element.write(writer);
    return writer.finish().value();
}

TEST(DualDialogueSide, EverySideTextReadsAsItsValueAndIsWrittenBackAsItCame)
{
    // The texts written out here rather than taken from the mapping under test; texts close to a side,
    // and no side at all, are Other.
    const std::pair<QString, DualDialogueSide> cases[] = {
        {u"left"_s, DualDialogueSide::Left},   {u"right"_s, DualDialogueSide::Right},
        {u"Left"_s, DualDialogueSide::Other},  {u"RIGHT"_s, DualDialogueSide::Other},
        {u" left"_s, DualDialogueSide::Other}, {u"center"_s, DualDialogueSide::Other},
        {u""_s, DualDialogueSide::Other},      {u"l\u00e9ft"_s, DualDialogueSide::Other},
    };
    for (const auto& [text, side] : cases) {
        const QByteArray stored = storedElement(text);
        SCOPED_TRACE(stored.toStdString());
        const JSONValue tree = JsonReader::read(stored).value();

        const auto strict = ScreenplayElement::read(tree, u"elements[0]"_s);
        const auto lenient = ScreenplayElement::readLenient(*tree.as<JSONObject>());

        ASSERT_TRUE(strict.has_value());
        ASSERT_TRUE(strict->dualDialogue().has_value());
        EXPECT_EQ(strict->dualDialogue()->value(), side);
        EXPECT_EQ(strict->dualDialogue()->text(), text);
        EXPECT_EQ(written(*strict), stored);
        ASSERT_TRUE(lenient.has_value());
        EXPECT_EQ(lenient->dualDialogue(), strict->dualDialogue());
        EXPECT_EQ(written(*lenient), stored);
    }
}

TEST(DualDialogueSide, ASideSetInTheEditorIsWrittenAsItsText)
{
    ScreenplayElement element(7, ElementType::Character, u"ADA"_s);

    element.setDualDialogue(DualDialogueSide::Right);

    EXPECT_EQ(written(element), storedElement(u"right"_s));
    element.setDualDialogue(DualDialogueSide::Left);
    EXPECT_EQ(written(element), storedElement(u"left"_s));
}

// Two elements stand on the same side only with the same value, and for Other the same text.
TEST(DualDialogueSide, ElementsCompareTheirSidesWithTheKeptText)
{
    ScreenplayElement a(7, ElementType::Character, u"ADA"_s);
    ScreenplayElement b = a;
    a.setDualDialogue(DualDialogueSideWord::fromText(u"centre"_s));
    b.setDualDialogue(DualDialogueSideWord::fromText(u"centre"_s));
    EXPECT_EQ(a, b);

    b.setDualDialogue(DualDialogueSideWord::fromText(u"middle"_s));
    EXPECT_NE(a, b);
    b.setDualDialogue(std::nullopt);
    EXPECT_NE(a, b);
    a.setDualDialogue(DualDialogueSide::Left);
    b.setDualDialogue(DualDialogueSideWord::fromText(u"left"_s));
    EXPECT_EQ(a, b);
}

} // namespace
