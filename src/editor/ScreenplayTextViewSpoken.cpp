// The read-aloud highlight of the text view: the element being spoken, lit as an extra selection.
#include "editor/ScreenplayTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace {

constexpr int spokenProperty = QTextFormat::UserProperty + 0x5370; // marks our extra selection

QString textIn(QTextDocument& document, const ScreenplayTextRange& range)
{
    QTextCursor cursor(&document);
    cursor.setPosition(int(std::min<qsizetype>(range.location, document.characterCount() - 1)));
    cursor.setPosition(int(std::min<qsizetype>(range.end(), document.characterCount() - 1)), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

} // namespace

QColor ScreenplayTextView::spokenColor(const QPalette& palette)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return QColor::fromRgbF(0.94f, 0.75f, 0.24f, dark ? 0.26f : 0.32f);
}

void ScreenplayTextView::applySpokenHighlight()
{
    QList<QTextEdit::ExtraSelection> selections = extraSelections();
    selections.removeIf([](const QTextEdit::ExtraSelection& s) { return s.format.hasProperty(spokenProperty); });
    if (m_spokenRange && m_spokenRange->end() <= textLength() + 1) {
        QTextEdit::ExtraSelection spoken;
        spoken.cursor = QTextCursor(document());
        spoken.cursor.setPosition(int(m_spokenRange->location));
        spoken.cursor.setPosition(int(m_spokenRange->end()), QTextCursor::KeepAnchor);
        spoken.format.setBackground(spokenColor(palette()));
        spoken.format.setProperty(spokenProperty, true);
        spoken.format.setProperty(QTextFormat::FullWidthSelection, false);
        selections.append(spoken);
    }
    setExtraSelections(selections);
    viewport()->update();
}

void ScreenplayTextView::followEditForSpoken(qsizetype position, qsizetype removed, qsizetype added)
{
    if (!m_spokenRange)
        return;
    if (position + removed <= m_spokenRange->location) {
        if (added != removed) {
            m_spokenRange->location += added - removed;
            applySpokenHighlight();
        }
        return;
    }
    if (position >= m_spokenRange->end())
        return;
    // Over the lit words: a change of format alone (spelling marks, a restyle) reports its stretch as
    // removed and added again; only a change of the words themselves takes the highlight away, since
    // they are no longer the words being read (the writer typed into them while Listen was paused).
    const QString now = textIn(*document(), *m_spokenRange);
    if (added == removed && now == m_spokenText)
        return;
    m_spokenRange.reset();
    applySpokenHighlight();
}

void ScreenplayTextView::markSpokenElement(std::optional<qint64> id)
{
    // A remembered range the text no longer holds is forgotten.
    m_spokenRange.reset();
    if (!id || textLength() == 0) {
        applySpokenHighlight();
        return;
    }
    std::optional<ScreenplayTextRange> range = rangeForElement(*id);
    if (range) {
        // The paragraph's text, without its paragraph end.
        range->length = std::max<qsizetype>(0, std::min(range->end(), textLength()) - range->location);
    }
    if (!range || range->length == 0) {
        applySpokenHighlight();
        return;
    }
    m_spokenRange = range;
    m_spokenText = textIn(*document(), *range);
    applySpokenHighlight();

    QScrollArea* scrollView = nullptr;
    for (QWidget* up = parentWidget(); up && !scrollView; up = up->parentWidget())
        scrollView = qobject_cast<QScrollArea*>(up);
    if (!scrollView || !scrollView->widget())
        return;
    // The element's rectangle in the scroll view's content, from its paragraphs' layout.
    QRectF element;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->findBlock(int(range->location));
         block.isValid() && block.position() < range->end(); block = block.next())
        element = element.united(layout->blockBoundingRect(block));
    if (element.isEmpty())
        return;
    const qreal scale = this->scale();
    const QPointF origin = mapTo(scrollView->widget(), QPoint(0, 0)) - QPointF(0, verticalScrollBar()->value());
    // The text sits inside the page by the container's origin.
    const QRectF inContent(origin + (QPointF(m_inset) + element.topLeft()) * scale, element.size() * scale);
    const QRectF visible(scrollView->horizontalScrollBar()->value(), scrollView->verticalScrollBar()->value(),
                         scrollView->viewport()->width(), scrollView->viewport()->height());
    const qreal margin = 60 * scale;
    const QRectF central = visible.adjusted(0, margin, 0, -margin);
    if (central.contains(inContent))
        return;
    const qreal top = std::max<qreal>(inContent.center().y() - visible.height() / 2, 0);
    scrollView->verticalScrollBar()->setValue(int(std::round(top)));
}

void ScreenplayTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_spokenRange)
        applySpokenHighlight();
}
