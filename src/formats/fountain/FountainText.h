#pragma once

#include <QString>
#include <QStringView>

// The character classes and line functions that the Fountain reader and writer share.
//
// "Spaces" are the Unicode space separators and the tab; "white space" adds line and paragraph
// separators, U+000A to U+000D and U+0085. The patterns of the format are ICU expressions; the ones that
// are plain prefixes, suffixes or runs are checked here in code that matches exactly what the pattern
// matches (ICU's "\s" is the tab, line feed, form feed, carriage return and the separators), so reading a
// long script does not pay for a regular-expression search on every line.
namespace FountainText {

bool isSpace(QChar c);
// A character of ICU's "\s".
bool isPatternSpace(QChar c);
// A character with the Unicode White_Space property.
bool isWhite(QChar c);

QStringView trimSpaces(QStringView text);
QStringView trimWhite(QStringView text);

// Every run of "\s" becomes one space, then white space is trimmed from both ends.
QString normalizeWhitespace(QStringView text);
// The same; the text itself, shared, when it is so already, as most lines are.
QString normalizeWhitespace(const QString& text);
// Backslash escapes of "\", "*", "_", "`" and "." undone, white space normalised. A leading "." stays:
// only the element rules know when it forces a scene heading.
QString cleanLine(QStringView text);
// Undoes the backslash escapes of "\", "*", "_", "`" (and "." when asked).
QString unescape(QStringView text, bool dots);

// Full Unicode upper-casing without a locale.
QString upper(const QString& text);
// User-perceived characters.
qsizetype characterCount(const QString& text);

// Whether the text begins with "INT", "EXT", "EST", "I/E", "INT/EXT", "INT./EXT" or "EXT./INT" followed by
// "." or a space.
bool matchesScenePattern(const QString& text);

// A scene heading split from a trailing "#number#".
struct SceneHeading {
    QString heading;
    QString number; // empty when there is none
};
SceneHeading sceneHeadingParts(const QString& text);

} // namespace FountainText
