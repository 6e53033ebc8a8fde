#include "SharedHarnessWordPaints.h"

#include "editor/ScreenplayTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>

SharedHarnessWordPaints::SharedHarnessWordPaints(QTextEdit* view, const QRegularExpression& pattern)
    : QObject(view)
    , m_view(view)
    , m_pattern(pattern)
{
    view->viewport()->installEventFilter(this);
    watch(view->document());
}

void SharedHarnessWordPaints::watch(QTextDocument* document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    // A new document is read whole at the next paint.
    m_changedFrom = 0;
    m_changedTo = WholeDocument;
    if (!document)
        return;
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (m_changedFrom > m_changedTo) {
            m_changedFrom = position;
            m_changedTo = position + added;
            return;
        }
        // What was changed before and lies past this change moves with it.
        const qint64 shifted = m_changedTo >= position + removed ? m_changedTo - removed + added : m_changedTo;
        m_changedFrom = std::min<qint64>(m_changedFrom, position);
        m_changedTo = std::max<qint64>(shifted, position + added);
    });
}

QString SharedHarnessWordPaints::painted() const
{
    QStringList pairs;
    pairs.reserve(m_order.size());
    for (const QString& word : m_order)
        pairs.append(word + u'=' + QString::number(m_stamps.value(word)));
    return pairs.join(u' ');
}

bool SharedHarnessWordPaints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    // Stamped as the paint begins, as the harness's single awaited paint is.
    const qint64 stamp
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_view->document() != m_document)
        watch(m_view->document());
    if (!m_document || m_changedFrom > m_changedTo)
        return QObject::eventFilter(watched, event);
    QTextBlock block = m_document->findBlock(int(m_changedFrom));
    const QTextBlock last = m_document->findBlock(int(std::min<qint64>(m_changedTo, m_document->characterCount() - 1)));
    m_changedFrom = 1;
    m_changedTo = 0;

    // A word is shown by the paint that draws its line, or at once when its line is out of the window's sight
    // (scrolled away: no paint will draw it until the writer scrolls). A changed line in sight that this
    // paint leaves out waits for the paint that draws it.
    const QRegion painted = static_cast<QPaintEvent*>(event)->region();
    const QRegion inSight = m_view->viewport()->visibleRegion();
    const auto* text = qobject_cast<const ScreenplayTextView*>(m_view.data());
    const qreal scale = text ? text->scale() : 1.0;
    const QPointF inset = text ? text->textContainerInset() : QPointF();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    for (; block.isValid(); block = block.next()) {
        const QRectF area = layout->blockBoundingRect(block).translated(inset);
        const QRect drawn = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
        if (!painted.intersects(drawn) && inSight.intersects(drawn)) {
            m_changedFrom = std::min<qint64>(m_changedFrom > m_changedTo ? block.position() : m_changedFrom, block.position());
            m_changedTo = block.position() + block.length() - 1;
        } else {
            const QString line = block.text();
            for (auto match = m_pattern.globalMatch(line); match.hasNext();) {
                const QString word = match.next().captured();
                if (!m_stamps.contains(word)) {
                    m_stamps.insert(word, stamp);
                    m_order.append(word);
                }
            }
        }
        if (block == last)
            break;
    }
    return QObject::eventFilter(watched, event);
}
