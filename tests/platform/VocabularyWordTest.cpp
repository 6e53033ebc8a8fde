// A closed set of words as an enum: the mapping both ways, and a text outside the set kept as it came.
#include "platform/VocabularyWord.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The order matches the texts given below: Left is 1 and texts[1] is "left". A new value needs its
// text at the same position.
enum class Side : quint8 {
    Other,
    Left,
    Right
};

} // namespace

// A specialisation must stand in a namespace enclosing its template, so the unnamed namespace is
// closed before it and opened again after.
template<> struct VocabularyTexts<Side> {
    static constexpr std::array<QStringView, 3> texts{u"", u"left", u"right"};
};

namespace {

using SideWord = VocabularyWord<Side>;

TEST(VocabularyWordTest, EachKnownTextReadsAsItsValueAndIsWrittenAsItCame)
{
    const std::pair<QString, Side> cases[] = {{u"left"_s, Side::Left}, {u"right"_s, Side::Right}};
    for (const auto& [text, side] : cases) {
        const SideWord word = SideWord::fromText(text);

        EXPECT_EQ(word.value(), side) << text.toStdString();
        EXPECT_EQ(word.text(), text) << text.toStdString();
        EXPECT_EQ(word, SideWord(side)) << text.toStdString();
        EXPECT_EQ(Vocabulary::value<Side>(text), side) << text.toStdString();
        EXPECT_EQ(Vocabulary::text(side), text) << text.toStdString();
    }
    // Other is not a known value, so the list holds two of the three enumerators.
    EXPECT_EQ(Vocabulary::knownValues<Side>(), (std::array<Side, 2>{Side::Left, Side::Right}));
}

TEST(VocabularyWordTest, ATextOutsideTheSetIsOtherAndKeepsItsText)
{
    // Compared exactly: case, spaces and a canonically equal spelling are other texts.
    for (const QString& text : {u"Left"_s, u"left "_s, u"centre"_s, u""_s, u"l\u0308eft"_s}) {
        const SideWord word = SideWord::fromText(text);

        EXPECT_EQ(word.value(), Side::Other) << text.toStdString();
        EXPECT_EQ(word.text(), text) << text.toStdString();
        // Against the bare enumerator only the value counts, so every text outside the set equals
        // Other here.
        EXPECT_EQ(word, Side::Other) << text.toStdString();
    }
    // The enumerator alone has no text to give; a text outside the set is kept only by the word
    // that read it.
    EXPECT_EQ(Vocabulary::text(Side::Other), QString());
}

TEST(VocabularyWordTest, TwoOthersAreEqualOnlyWithTheSameText)
{
    EXPECT_EQ(SideWord::fromText(u"up"_s), SideWord::fromText(u"up"_s));
    EXPECT_NE(SideWord::fromText(u"up"_s), SideWord::fromText(u"down"_s));
    // Against another word the text counts too: both are Other, but only one of them carries "up".
    EXPECT_NE(SideWord::fromText(u"up"_s), SideWord(Side::Other));
    EXPECT_EQ(SideWord::fromText(u""_s), SideWord());
    EXPECT_NE(SideWord(Side::Left), SideWord(Side::Right));
    EXPECT_NE(SideWord::fromText(u"left"_s), Side::Right);
}

} // namespace
