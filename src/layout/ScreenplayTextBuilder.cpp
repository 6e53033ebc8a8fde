#include "layout/ScreenplayTextBuilder.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElement.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace ScreenplayTextBuilder {

void fill(QTextDocument& document, const QList<ScreenplayElement>& elements, bool printable)
{
    document.setDefaultFont(ScreenplayFormatting::font());
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        const QTextCharFormat format =
            ScreenplayFormatting::textFormat(element.type(), element.omitted() == true, printable);
        if (i == 0) {
            cursor.setBlockFormat(blockFormat(element));
            cursor.setBlockCharFormat(format);
        } else {
            cursor.insertBlock(blockFormat(element), format);
        }
        cursor.insertText(paragraphText(element.text()), format);
    }
    cursor.endEditBlock();
}

QTextBlockFormat blockFormat(const ScreenplayElement& element)
{
    QTextBlockFormat format = ScreenplayFormatting::paragraphStyle(element, false).blockFormat();
    ScreenplayParagraph::setElementId(format, element.id());
    ScreenplayParagraph::setElementType(format, element.type());
    ScreenplayParagraph::setPageBreakBefore(format, element.pageBreakBefore() == true);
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
