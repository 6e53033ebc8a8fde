/*
 * Wraps the text with QTextLayout and, if a third line appears, elides everything from the second
 * line's start to one line's width.
 */
#include "window/TwoLineText.h"

#include <QFontMetrics>
#include <QList>
#include <QTextLayout>

QString TwoLineText::cut(const QString& text, const QFont& font, int width)
{
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
        if (lines.size() > 2)
            break;
    }
    layout.endLayout();
    if (lines.size() <= 2)
        return text;
    const int start = lines[1].textStart();
    const QFontMetrics metrics(font);
    // simplified() turns line breaks and runs of spaces into single spaces, so the rest elides as
    // one line.
    return text.left(start) + metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
}
