/*
 * Converts between a list of elements and the blocks of a QTextDocument. The format functions join
 * a type's style with the id, type and page break that tie a block to its element; fill and
 * insertElements then write one block per element, and reapplyParagraphStyles goes the other way
 * and finds the element again through the id stored in the block. Line breaks inside an element go
 * through paragraphText on the way in and elementText on the way back, so that they do not become
 * new blocks.
 */
#include "editor/ScreenplayEditorText.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayParagraph.h"
#include "layout/ScreenplayTextBuilder.h"
#include "model/ScreenplayElement.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ScreenplayEditorText {

// The style's block format comes first and the id, type and page break are set on top of it. The
// name is resolved to a type just to choose the styles; the block keeps the string as given.
ParagraphFormats typingFormats(qint64 id, const QString& typeName)
{
    const ElementType type = elementTypeFromName(typeName);
    ParagraphFormats formats;
    formats.block = ScreenplayFormatting::paragraphStyle(type, false).blockFormat();
    ScreenplayParagraph::setElementId(formats.block, id);
    ScreenplayParagraph::setElementType(formats.block, typeName);
    ScreenplayParagraph::setPageBreakBefore(formats.block, false);
    formats.chars = charFormat(type, false);
    return formats;
}

ParagraphFormats typingFormats(qint64 id, ElementType type)
{
    return typingFormats(id, elementTypeName(type));
}

ParagraphFormats elementFormats(const ScreenplayElement& element)
{
    return {ScreenplayTextBuilder::blockFormat(element), charFormat(element.type(), element.omitted() == true)};
}

QTextCharFormat charFormat(ElementType type, bool omitted)
{
    return ScreenplayFormatting::textFormat(type, omitted, false);
}

QString paragraphText(const QString& elementText)
{
    // Unit for unit, so that positions in the text follow from the elements' lengths. A break other than
    // the line feed (a carriage return, a paragraph separator) reads back as a line feed.
    QString text = elementText;
    // A line feed left in place would make QTextCursor::insertText start a new block and so split
    // the element. Replacing unit by unit keeps the length: a, carriage return, line feed, b stays
    // four units, with two separators in the middle.
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    return text;
}

QString elementText(QStringView paragraphText)
{
    QString text = paragraphText.toString();
    for (QChar& c : text) {
        if (c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

void fill(QTextDocument& document, const QList<ScreenplayElement>& elements)
{
    document.setDefaultFont(ScreenplayFormatting::font());
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // A QTextDocument keeps at least one block, so an empty one remains here for the first element
    // or for the empty-list case.
    cursor.removeSelectedText();
    // With no elements the remaining block gets the Action style but no id, so that typing starts
    // in a styled paragraph.
    if (elements.isEmpty()) {
        cursor.setBlockFormat(ScreenplayFormatting::paragraphStyle(ElementType::Action).blockFormat());
        cursor.setBlockCharFormat(charFormat(ElementType::Action, false));
    }
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ParagraphFormats formats = elementFormats(elements[i]);
        // The first element takes over the remaining block; inserting one for it too would leave
        // an empty paragraph at the top.
        if (i == 0) {
            cursor.setBlockFormat(formats.block);
            cursor.setBlockCharFormat(formats.chars);
        } else {
            cursor.insertBlock(formats.block, formats.chars);
        }
        cursor.insertText(paragraphText(elements[i].text()), formats.chars);
    }
    cursor.endEditBlock();
}

// Each pass restyles the block the cursor stands in, then opens the next one. Two elements without
// a paragraph end open one new block, and the text after the cursor joins the second element; with
// a paragraph end they open two, and the cursor finishes at the start of the follower's paragraph.
// An empty list inserts nothing, whatever the flag says. Unlike fill, this opens no edit block of
// its own.
void insertElements(QTextCursor& cursor, const QList<ScreenplayElement>& elements, bool endsWithParagraphEnd,
                    const ParagraphFormats& follower)
{
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ParagraphFormats formats = elementFormats(elements[i]);
        cursor.setBlockFormat(formats.block);
        cursor.setBlockCharFormat(formats.chars);
        cursor.insertText(paragraphText(elements[i].text()), formats.chars);
        // A new paragraph takes the text after the cursor; it keeps the follower's formats.
        if (i + 1 < elements.size() || endsWithParagraphEnd)
            cursor.insertBlock(follower.block, follower.chars);
    }
}

void reapplyParagraphStyles(QTextDocument& document, const QList<ScreenplayElement>& elements)
{
    if (document.isEmpty())
        return;
    QHash<qint64, qsizetype> indexByID;
    indexByID.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        indexByID.insert(elements[i].id(), i); // a later element of an id wins, as its style does

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat old = block.blockFormat();
        // A block that carries no type is styled as Action.
        const ElementType type = old.hasProperty(ScreenplayParagraph::ElementTypeProperty)
            ? ScreenplayParagraph::elementType(block)
            : ElementType::Action;
        const std::optional<qint64> id = ScreenplayParagraph::elementId(block);
        const ScreenplayElement* element = nullptr;
        if (id) {
            if (const auto found = indexByID.constFind(*id); found != indexByID.cend())
                element = &elements[*found];
        }
        // This format is built from nothing and setBlockFormat replaces the old one, so a property
        // that must survive has to be copied over below.
        QTextBlockFormat format = element ? ScreenplayFormatting::paragraphStyle(*element, false).blockFormat()
                                          : ScreenplayFormatting::paragraphStyle(type, false).blockFormat();
        // The paragraph's own id, type and page break stay as they are.
        for (const int property :
             {int(ScreenplayParagraph::ElementIdProperty), int(ScreenplayParagraph::ElementTypeProperty),
              int(ScreenplayParagraph::PageBreakBeforeProperty)}) {
            if (old.hasProperty(property))
                format.setProperty(property, old.property(property));
        }
        const QTextCharFormat chars = charFormat(type, element && element->omitted() == true);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(chars);
        // A block's length counts its paragraph end, so the last unit is left out: a block at 10
        // with length 6 selects 10 to 15, its five characters.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(chars);
    }
    cursor.endEditBlock();
}

} // namespace ScreenplayEditorText
