/*
 * Checks how text is cut into user-perceived characters, word segments and white-space separated
 * words, mostly by tables of strings with expected results. Offsets and lengths are UTF-16 code
 * units, so an emoji outside the basic plane takes two. Two ideas of a word are kept apart:
 * segments cover the whole text, punctuation and spaces included, while wordCount counts the runs
 * between white space.
 */
#include "platform/TextBoundaries.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(TextBoundaries, CountsUserPerceivedCharacters)
{
    // The first line-break row has eight code units but seven characters: a, CR LF, b, CR, c, LF,
    // CR. A line feed followed by a carriage return stays two.
    const struct {
        QString text;
        qsizetype count;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("ab"), 2},
        {QStringLiteral("e\u0301"), 1},                                    // letter and combining accent
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family joined by ZWJ
        {QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 2},   // two flags
        {QStringLiteral("\U0001F44D\U0001F3FD"), 1},                       // emoji with skin tone
        {QStringLiteral("\u1100\u1161\u11A8"), 1},                         // Hangul jamo syllable
        // ASCII: only a carriage return before a line feed joins two code units.
        {QStringLiteral("a\r\nb\rc\n\r"), 7},
        {QStringLiteral("x\r\n\r\n"), 3},
        {QStringLiteral("caf\u00E9\r\n"), 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBoundaries::graphemeCount(c.text), c.count) << c.text.toStdString();
        // The boundaries include both 0 and the end, so n characters give n + 1 of them; the empty
        // text gives just {0}, hence 1 - 1 = 0.
        EXPECT_EQ(TextBoundaries::graphemeBoundaries(c.text).size() - 1, c.count) << c.text.toStdString();
    }
}

TEST(TextBoundaries, GivesGraphemeBoundariesInUtf16Offsets)
{
    // The letter a ends at 1, the emoji takes two units to 3, e with its accent two more to 5, and
    // b ends at 6.
    EXPECT_EQ(TextBoundaries::graphemeBoundaries(QStringLiteral("a\U0001F600e\u0301b")),
              (QList<qsizetype>{0, 1, 3, 5, 6}));
    EXPECT_EQ(TextBoundaries::graphemeBoundaries(QString()), (QList<qsizetype>{0}));
}

TEST(TextBoundaries, SegmentsWordsAndTellsWordsFromTheRest)
{
    const QString text = QStringLiteral("Don't stop, \U0001F600 42 caf\u00E9!");

    const QList<TextSegment> segments = TextBoundaries::wordSegments(text);

    QStringList words;
    // End of the previous segment. Each start must equal it and the last end must be the text's
    // size, so a gap, an overlap or a missing tail fails.
    qsizetype covered = 0;
    for (const TextSegment& segment : segments) {
        EXPECT_EQ(segment.start, covered); // segments tile the text
        covered = segment.end;
        // Spaces, the comma, the emoji and the exclamation mark are segments too and drop out
        // here, while the number 42 stays.
        if (segment.isWordLike())
            words.append(text.sliced(segment.start, segment.length()));
    }
    EXPECT_EQ(covered, text.size());
    EXPECT_EQ(words,
              (QStringList{QStringLiteral("Don't"), QStringLiteral("stop"), QStringLiteral("42"),
                           QStringLiteral("caf\u00E9")}));
    ASSERT_GE(segments.size(), 1);
    // The status tells the kind of segment by range: "Don't" must fall in 200 to 299, "42" in 100
    // to 199.
    EXPECT_GE(segments.first().ruleStatus, 200); // letters
    EXPECT_LT(segments.first().ruleStatus, 300);
    const auto number = std::find_if(segments.begin(), segments.end(),
                                     [&](const TextSegment& s) { return text.sliced(s.start, s.length()) == u"42"; });
    ASSERT_NE(number, segments.end());
    EXPECT_GE(number->ruleStatus, 100);
    EXPECT_LT(number->ruleStatus, 200);
}

TEST(TextBoundaries, SegmentsWordsForALocale)
{
    // Thai has no spaces between words; the dictionary of the locale finds them.
    const QString text = QStringLiteral("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A");

    const QList<TextSegment> segments = TextBoundaries::wordSegments(text, "th");

    // Only the number of segments is checked, not where the cut falls.
    EXPECT_EQ(segments.size(), 2);
    EXPECT_TRUE(TextBoundaries::wordSegments(QString(), "th").isEmpty());
}

TEST(TextBoundaries, CountsWordsAsRunsBetweenWhiteSpace)
{
    // A word here is any run without white space, so the bare "--" counts and "don't -- stop."
    // gives 3. The long row has ten letters with nine different separators between them.
    const struct {
        QString text;
        qsizetype words;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral(" \t\n "), 0},
        {QStringLiteral("one"), 1},
        {QStringLiteral("  two   words  "), 2},
        {QStringLiteral("don't -- stop."), 3},
        {QStringLiteral("a\tb\nc\u00A0d\u2028e\u0085f\u3000g\rh\u000Bi\u000Cj"), 10},
        {QStringLiteral("zero\u200Bwidth"), 1}, // a zero-width space is no white space
        {QStringLiteral("\U0001F600 \U0001F600\U0001F600"), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextBoundaries::wordCount(c.text), c.words) << c.text.toStdString();
}

TEST(TextBoundaries, WhiteSpaceIsCategoryZAndTheControlLineBreaks)
{
    for (char32_t c :
         {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', char32_t(0x85), char32_t(0xA0), char32_t(0x1680), char32_t(0x2000),
          char32_t(0x200A), char32_t(0x2028), char32_t(0x2029), char32_t(0x202F), char32_t(0x205F), char32_t(0x3000)})
        EXPECT_TRUE(TextBoundaries::isWhitespaceOrNewline(c)) << std::hex << quint32(c);
    // None of these is in category Z: the zero-width space and U+FEFF, for instance, are format
    // characters, and U+001C is a control character that is not among the line breaks.
    for (char32_t c :
         {U'a', U'-', char32_t(0x1C), char32_t(0x180E), char32_t(0x200B), char32_t(0xFEFF), char32_t(0x1F600)})
        EXPECT_FALSE(TextBoundaries::isWhitespaceOrNewline(c)) << std::hex << quint32(c);
}
