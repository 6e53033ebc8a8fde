#pragma once

#include <QList>
#include <QString>

class QTextBlockFormat;
class QTextDocument;
class ScreenplayElement;

// Turns a script's elements into screenplay text: one paragraph per element, in order, each with its
// element's paragraph style (paginated spacing), the text format of its type, its id and type, and
// whether it must start a new page.
namespace ScreenplayTextBuilder {

// Replaces the content of `document` with the elements' text in one edit, and sets the screenplay font
// as its default. `printable` asks for the paper colours of the text formats.
void fill(QTextDocument& document, const QList<ScreenplayElement>& elements, bool printable);

// The block format of an element's paragraph.
QTextBlockFormat blockFormat(const ScreenplayElement& element);

// An element's text as the text of one paragraph: its line breaks (line feed, carriage return, both
// together, and the paragraph separator) become line separators, which break a line but not the
// paragraph.
QString paragraphText(const QString& text);

} // namespace ScreenplayTextBuilder
