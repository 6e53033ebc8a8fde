// The caret's own moves and drawing: Page Up and Page Down move it a screen of the window at a time, and
// its blink repaints only the thin strip it is drawn in.
#include "editor/ScreenplayTextView.h"

#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The view is as tall as its pages: a screen is that of the scroll area it stands in.
QScrollArea* enclosingScrollArea(const QWidget& view)
{
    for (QWidget* up = view.parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    }
    return nullptr;
}

} // namespace

bool ScreenplayTextView::moveCaretByScreen(bool down, bool selecting)
{
    QScrollArea* area = enclosingScrollArea(*this);
    const int screen = area ? area->viewport()->height() : 0;
    if (screen <= 0)
        return false;
    const qreal step = screen / m_scale;
    const QRectF caret = selectedRangeRect();
    const QPointF goal(caret.center().x(), caret.center().y() + (down ? step : -step));
    // Past the last line the caret goes to the end, above the first to the start, as in any text view.
    const qsizetype length = textLength();
    int target = 0;
    if (down && goal.y() > caretRect(length).bottom())
        target = int(length);
    else if (!down && goal.y() < caretRect(0).top())
        target = 0;
    else
        target = std::clamp(positionAt(goal), 0, int(length));
    // The script scrolls by the same screen first, so the caret keeps its place in the window.
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (down ? screen : -screen));
    QTextCursor cursor = textCursor();
    cursor.setPosition(target, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    return true;
}

QRect ScreenplayTextView::caretStrip() const
{
    // The caret is a point wide; the strip takes in its edges and the direction mark of mixed text.
    QRectF caret = selectedRangeRect();
    // The caret is drawn by the line's own layout, over the line's full height, which can reach past the band
    // the page gives the line: the strip takes in both, or a blink would leave half a caret on the page.
    const int position = textCursor().position();
    const QTextBlock block = document()->findBlock(position);
    if (const QTextLayout* layout = block.isValid() ? block.layout() : nullptr) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid()) {
            const QRectF drawn = line.rect().translated(layout->position() + m_inset);
            caret.setTop(std::min(caret.top(), drawn.top()));
            caret.setBottom(std::max(caret.bottom(), drawn.bottom()));
        }
    }
    const int margin = int(std::ceil(3 * m_scale));
    return QRectF(caret.topLeft() * m_scale, caret.size() * m_scale).toAlignedRect().adjusted(-margin, -1, margin, 1);
}

void ScreenplayTextView::blinkCaret()
{
    m_caretShown = !m_caretShown;
    const QRect strip = caretStrip();
    viewport()->update(strip);
    // Where it was last drawn, should the line under it have been laid out anew since.
    if (!m_paintedCaret.isNull() && m_paintedCaret != strip)
        viewport()->update(m_paintedCaret);
}

void ScreenplayTextView::notePaintedCaret(const QPaintEvent& event)
{
    if (!hasFocus() || !m_caretShown || isReadOnly())
        return;
    const QRect strip = caretStrip();
    if (event.region().intersects(strip))
        m_paintedCaret = strip;
}
