#pragma once

#include "model/ScreenplayElementType.h"

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;
class ScreenplayElement;

// The editor's text: one paragraph (text block) per element, in order. Each paragraph's block format
// carries its element's id, type and forced page break (ScreenplayParagraph) with the element's
// paragraph style, and its characters the text format of the type. Only id, type and page break travel
// in the text; every other field of an element is carried over by id when the text is read back.
//
// A line break inside an element (a line feed in the model, from an import or a paste, or Shift-Return)
// is one line separator (U+2028) in the text, and reads back as a line feed; only paragraph ends
// separate elements.
namespace ScreenplayEditorText {

// What a paragraph is made with: its block format and the format of its characters.
struct ParagraphFormats {
    QTextBlockFormat block;
    QTextCharFormat chars;
};

// A new or retyped paragraph of an element id and type: the type's own style, no forced page break.
// The type is stored as `typeName` gives it, so that a paragraph can take an Other's text.
ParagraphFormats typingFormats(qint64 id, const QString& typeName);
ParagraphFormats typingFormats(qint64 id, ElementType type);
// An element's paragraph: its own style (its indent and width when valid), its text format, omitted
// shown struck through, and its page break.
ParagraphFormats elementFormats(const ScreenplayElement& element);
// The text format of a type's characters, omitted ones struck through.
QTextCharFormat charFormat(ElementType type, bool omitted);

// An element's text as paragraph text, and back.
QString paragraphText(const QString& elementText);
QString elementText(QStringView paragraphText);

// Replaces the whole text with the elements' paragraphs, as one edit.
void fill(QTextDocument& document, const QList<ScreenplayElement>& elements);

// Inserts the paragraphs of `elements` at the cursor, which stands at the start of a paragraph (or in
// an empty text); the text after the cursor keeps `follower`'s formats and follows a paragraph end when
// `endsWithParagraphEnd`, else joins the last inserted paragraph.
void insertElements(QTextCursor& cursor, const QList<ScreenplayElement>& elements, bool endsWithParagraphEnd,
                    const ParagraphFormats& follower);

// Sets every paragraph's style and text format again from its type, and from its element in
// `elements` by id when it has one there (an unknown id is styled by its type and counts as not omitted).
void reapplyParagraphStyles(QTextDocument& document, const QList<ScreenplayElement>& elements);

} // namespace ScreenplayEditorText
