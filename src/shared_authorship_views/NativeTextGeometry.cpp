/*
 * Turns ranges of character positions into rectangles in the viewport. fragments() walks the
 * paragraphs and their laid-out lines, works in unscaled coordinates and applies the zoom last;
 * bounds() joins its rectangles into one.
 */
#include "shared_authorship_views/NativeTextGeometry.h"

#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace NativeTextGeometry {

QPointF origin(const ScreenplayTextView& view)
{
    return view.textContainerOrigin() * view.scale();
}

double containerWidth(const ScreenplayTextView& view)
{
    const ScreenplayLayoutManager* layout = view.layoutManager();
    return layout ? layout->textContainer().width() * view.scale() : 0;
}

std::optional<QList<QRectF>> fragments(const ScreenplayTextView& view, qsizetype from, qsizetype to)
{
    const ScreenplayLayoutManager* manager = view.layoutManager();
    const QTextDocument* document = view.document();
    if (!manager || !document || from >= to)
        return std::nullopt;
    const QPointF inset = view.textContainerOrigin();
    const qreal scale = view.scale();
    QList<QRectF> found;
    // Starts at the paragraph that holds `from` and goes on while paragraphs begin before `to`.
    for (QTextBlock block = document->findBlock(int(from)); block.isValid() && block.position() < to;
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Gives up on the whole range, since leaving this paragraph out would pass a partial
        // answer off as a full one.
        if (!layout || layout->lineCount() == 0)
            return std::nullopt;
        const qsizetype blockStart = block.position();
        // A paragraph's separator belongs to its last line.
        const qsizetype blockEnd = blockStart + block.length();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qsizetype lineStart = blockStart + line.textStart();
            // The last line reaches over the separator, so a range that covers just the separator,
            // as in an empty paragraph, still touches a line.
            const qsizetype lineEnd = i + 1 < layout->lineCount() ? lineStart + line.textLength() : blockEnd;
            if (lineEnd <= from || lineStart >= to)
                continue;
            const qsizetype a = std::max(from, lineStart) - blockStart;
            // The separator has no position within the line, so the end stops before it. For a
            // paragraph at 10 with 5 characters and the range [12, 16), a is 2 and b is 5.
            const qsizetype b = std::min({to, lineEnd, blockStart + block.length() - 1}) - blockStart;
            const qreal left = line.cursorToX(int(a));
            // Nothing but the separator touched gives a rectangle of zero width that keeps the
            // line's height.
            const qreal right = b > a ? line.cursorToX(int(b)) : left;
            const QRectF band = manager->lineRect(block, i);
            const QRectF content(inset.x() + left, inset.y() + band.top(), std::max<qreal>(right - left, 0),
                                 band.height());
            found.append(QRectF(content.topLeft() * scale, content.size() * scale));
        }
    }
    return found;
}

std::optional<QRectF> bounds(const ScreenplayTextView& view, qsizetype from, qsizetype to)
{
    const auto all = fragments(view, from, to);
    if (!all || all->isEmpty())
        return std::nullopt;
    QRectF united = all->first();
    for (const QRectF& r : *all)
        united = united.united(r);
    return united;
}

} // namespace NativeTextGeometry
