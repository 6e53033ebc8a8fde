#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// A stretch of text between two word boundaries, in UTF-16 code units.
struct TextSegment {
    qsizetype start = 0;
    qsizetype end = 0;
    // ICU's rule status for the stretch: below 100 for spaces and punctuation, 100 to 199 for
    // numbers, 200 to 299 for letters, 300 to 399 for kana, 400 to 499 for ideographs.
    int ruleStatus = 0;

    qsizetype length() const { return end - start; }
    bool isWordLike() const { return ruleStatus >= 100; }
    friend bool operator==(const TextSegment&, const TextSegment&) = default;
};

// Boundaries of user-perceived characters (extended grapheme clusters) and words, through ICU.
namespace TextBoundaries {

// Every grapheme boundary in ascending order, from 0 to the text's length (just [0] when empty).
QList<qsizetype> graphemeBoundaries(QStringView text);
// The number of user-perceived characters.
qsizetype graphemeCount(QStringView text);

// The text cut at every word boundary, spaces and punctuation included; keep the isWordLike()
// ones for words. The locale is an ICU locale id; empty means the root locale.
QList<TextSegment> wordSegments(QStringView text, const QByteArray& locale = {});

// The number of maximal runs of characters that are not white space or line breaks: the word
// count shown for scripts, which splits at white space only (so "don't" and "--" are words).
qsizetype wordCount(QStringView text);
// White space and line breaks: general category Z, U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
// The text without white space and line breaks at both ends (the text itself when there are none).
QString trimmedWhitespace(const QString& text);

} // namespace TextBoundaries
