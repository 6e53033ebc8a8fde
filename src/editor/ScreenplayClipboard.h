#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

// The editor's clipboard rules that need no view: how copied elements are marked and how pasted text is
// read back into elements. A copy across elements puts plain text, one piece per element separated by a
// blank line, under text/plain and the same UTF-8 under `pasteboardType`. A paste reads its elements,
// marked or not, from parsing the plain text as Fountain in paste mode, which never takes leading
// "Key: value" lines for a title page.
namespace ScreenplayClipboard {

// The private type that marks a copy across elements.
inline constexpr char pasteboardType[] = "com.quirewell.screenplay-elements";

// No-break spaces made spaces and every line break a line feed, as the Fountain reader expects.
QString normalizedForParsing(const QString& text);
// Line breaks made line feeds; no-break spaces stay.
QString withLineFeeds(const QString& text);
// Whether two line feeds stand with only white space between them (a blank line).
bool hasBlankLine(const QString& text);
// The elements of a structured paste, ids from `firstID` on: none unless the text has a blank line and
// reads as at least two elements.
QList<ScreenplayElement> pastedElements(const QString& text, qint64 firstID);

} // namespace ScreenplayClipboard
