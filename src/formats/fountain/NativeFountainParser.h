#pragma once

#include "formats/FormatError.h"
#include "model/QuirewellDocumentModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// Reads Fountain, the plain-text screenplay format: the title page at the top, the body cut into
// elements, and the script notes that the Fountain writer keeps in a final comment block. Plain-text
// files are read by the same rules. Every function is a function of its arguments and may run on any
// thread.
namespace NativeFountainParser {

// The opening of the comment block that carries the script's notes.
inline constexpr QStringView scriptNotesPrefix = u"/* QUIREWELL-SCRIPTNOTES:";

// Where the text comes from, which decides what leading "Key: value" lines are.
enum class Source {
    Paste,         // text pasted into the editor: never a title page, every line is body text
    FountainFile,  // a Fountain file: a leading paragraph of key lines is its title page
    PlainTextFile, // a plain-text file: only lines with title-page keys count; other key lines stay in the body
};

// The elements of a text whose lines are separated by "\n" (callers have turned "\r\n", "\r" and no-break
// spaces into "\n" and spaces), with ids from `startingID` on. Empty when no paragraph makes an element.
QList<ScreenplayElement> parseElements(const QString& text, qint64 startingID, Source source = Source::Paste);

// A whole file: its bytes decoded as UTF-8, else Windows-1252, else ISO Latin-1. `sourcePath` names the
// file (its base name is the fallback title; the extension "txt" reads it as plain text) and may be empty.
std::expected<QuirewellDocumentModel, FormatError> parse(const QByteArray& bytes, const QString& sourcePath,
                                                         const QDateTime& now = QDateTime::currentDateTimeUtc());
// The same for a text already decoded.
QuirewellDocumentModel parse(const QString& text, const QString& sourcePath,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());

// The notes of the first well-formed script-notes block of a text, or nothing. A note without a creation
// time was made at `now`.
std::optional<QList<ScreenplayScriptNote>> scriptNotes(const QString& text,
                                                       const QDateTime& now = QDateTime::currentDateTimeUtc());

// The title-page fields of the text's leading paragraph by field key ("title", "authors", "draftDate",
// ...); empty when the text does not begin with a title page.
QMap<QString, QString> titlePageFields(const QStringList& lines, Source source = Source::FountainFile);

// The text without Fountain emphasis: backslash escapes undone (of "\\", "*", "_", "`", and ":", which the
// writer escapes in a value line that would read as a key), "*", "**", "***" and "_" pairs removed,
// trimmed.
QString stripInlineMarkup(const QString& text);

} // namespace NativeFountainParser
