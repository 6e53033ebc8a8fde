#include "SharedHarnessWordPaints.h"

#include "editor/ScreenplayTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QTimer>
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
        lookOutOfSightSoon();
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

void SharedHarnessWordPaints::lookOutOfSightSoon()
{
    if (m_lookAsked)
        return;
    m_lookAsked = true;
    // Once the layout has placed the change: a line out of the window's sight is shown as soon as it is in
    // the text (no paint will draw it until the writer scrolls there).
    QTimer::singleShot(0, this, [this] {
        m_lookAsked = false;
        stampChanged(now(), std::nullopt);
    });
}

qint64 SharedHarnessWordPaints::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SharedHarnessWordPaints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    // Stamped as the paint begins, as the harness's single awaited paint is.
    stampChanged(now(), static_cast<QPaintEvent*>(event)->region());
    return QObject::eventFilter(watched, event);
}

void SharedHarnessWordPaints::stampChanged(qint64 stamp, const std::optional<QRegion>& painted)
{
    if (!m_view)
        return;
    if (m_view->document() != m_document)
        watch(m_view->document());
    if (!m_document || m_changedFrom > m_changedTo)
        return;
    QTextBlock block = m_document->findBlock(int(m_changedFrom));
    const QTextBlock last = m_document->findBlock(int(std::min<qint64>(m_changedTo, m_document->characterCount() - 1)));
    m_changedFrom = 1;
    m_changedTo = 0;

    // A word is shown by the paint that draws its line, or once its line is placed out of the window's sight.
    // A changed line in sight that is not drawn yet waits for the paint that draws it.
    const QRegion inSight = m_view->viewport()->visibleRegion();
    const auto* text = qobject_cast<const ScreenplayTextView*>(m_view.data());
    const qreal scale = text ? text->scale() : 1.0;
    const QPointF inset = text ? text->textContainerInset() : QPointF();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    for (; block.isValid(); block = block.next()) {
        const QRectF area = layout->blockBoundingRect(block).translated(inset);
        const QRect drawn = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
        const bool shown = painted ? painted->intersects(drawn) || !inSight.intersects(drawn) : !inSight.intersects(drawn);
        if (!shown) {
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
}
