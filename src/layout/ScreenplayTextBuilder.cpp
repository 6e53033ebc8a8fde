#include "layout/ScreenplayTextBuilder.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElement.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <optional>

namespace {

// The element's own properties on its paragraph's format: its id and type, and whether it starts a page.
void identify(QTextBlockFormat& format, const ScreenplayElement& element)
{
    ScreenplayParagraph::setElementId(format, element.id());
    ScreenplayParagraph::setElementType(format, element.typeName());
    ScreenplayParagraph::setPageBreakBefore(format, element.pageBreakBefore() == true);
}

} // namespace

namespace ScreenplayTextBuilder {

void fill(QTextDocument& document, const QList<ScreenplayElement>& elements, bool printable)
{
    document.setDefaultFont(ScreenplayFormatting::font());
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // A script has a handful of types: each type's text format, and the paragraph style of its elements
    // without geometry of their own, are made once per fill, not per element.
    std::array<std::optional<QTextCharFormat>, elementTypeCount> formats[2];
    std::array<std::optional<QTextBlockFormat>, elementTypeCount> styles;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        const bool omitted = element.omitted() == true;
        std::optional<QTextCharFormat>& known = formats[omitted][size_t(element.type())];
        const bool made = !known;
        if (made)
            known = ScreenplayFormatting::textFormat(element.type(), omitted, printable);
        const QTextCharFormat format = *known;
        QTextBlockFormat paragraph;
        if (element.indentLeft() || element.elementWidth() || element.firstLineIndent()) {
            paragraph = blockFormat(element);
        } else {
            std::optional<QTextBlockFormat>& style = styles[size_t(element.type())];
            if (!style)
                style = ScreenplayFormatting::paragraphStyle(element, false).blockFormat();
            paragraph = *style;
            identify(paragraph, element);
        }
        if (i == 0) {
            cursor.setBlockFormat(paragraph);
            cursor.setBlockCharFormat(format);
        } else {
            cursor.insertBlock(paragraph, format);
        }
        cursor.insertText(paragraphText(element.text()), format);
        // The document keeps a copy of each new format of its own, which it compares property by property
        // with every format inserted after; its own copy compares at once.
        if (made)
            *known = cursor.block().charFormat();
    }
    cursor.endEditBlock();
}

QTextBlockFormat blockFormat(const ScreenplayElement& element)
{
    QTextBlockFormat format = ScreenplayFormatting::paragraphStyle(element, false).blockFormat();
    identify(format, element);
    return format;
}

QString paragraphText(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : result) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    return result;
}

} // namespace ScreenplayTextBuilder
