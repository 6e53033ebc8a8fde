#include "layout/ScreenplayTextBuilder.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElement.h"

#include <QHash>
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
    // A script has a handful of types: each type's text format is made once per fill, not per element.
    QHash<QString, QTextCharFormat> formats[2];
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        const bool omitted = element.omitted() == true;
        auto known = formats[omitted].constFind(element.type());
        if (known == formats[omitted].cend())
            known = formats[omitted].insert(element.type(),
                                            ScreenplayFormatting::textFormat(element.type(), omitted, printable));
        const QTextCharFormat& format = *known;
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
