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
#include <utility>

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
    m_changed = {Stretch{0, WholeDocument}};
    if (!document)
        return;
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        // What was changed before moves with this change: past it by its growth, inside it to its new text.
        const qint64 end = qint64(position) + removed;
        const qint64 growth = qint64(added) - removed;
        for (Stretch& stretch : m_changed) {
            if (stretch.from >= end)
                stretch.from += growth;
            else if (stretch.from > position)
                stretch.from = position;
            if (stretch.to >= end)
                stretch.to += growth;
            else if (stretch.to >= position)
                stretch.to = position + added;
        }
        noteChanged({position, qint64(position) + added});
        lookOutOfSightSoon();
    });
}

void SharedHarnessWordPaints::noteChanged(Stretch stretch)
{
    // Kept in order and apart; a stretch that meets others takes them in.
    qsizetype i = 0;
    while (i < m_changed.size() && m_changed.at(i).to < stretch.from)
        ++i;
    qsizetype j = i;
    while (j < m_changed.size() && m_changed.at(j).from <= stretch.to) {
        stretch.from = std::min(stretch.from, m_changed.at(j).from);
        stretch.to = std::max(stretch.to, m_changed.at(j).to);
        ++j;
    }
    m_changed.remove(i, j - i);
    m_changed.insert(i, stretch);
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
    if (!m_document || m_changed.isEmpty())
        return;
    const QList<Stretch> changed = std::exchange(m_changed, {});

    // A word is shown by the paint that draws its line, or once its line is placed out of the window's sight.
    // A changed line in sight that is not drawn yet waits for the paint that draws it.
    const QRegion inSight = m_view->viewport()->visibleRegion();
    const auto* text = qobject_cast<const ScreenplayTextView*>(m_view.data());
    const qreal scale = text ? text->scale() : 1.0;
    const QPointF inset = text ? text->textContainerInset() : QPointF();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    const qint64 lastPosition = m_document->characterCount() - 1;
    qint64 readTo = -1; // two stretches in one line read it once
    for (const Stretch& stretch : changed) {
        if (stretch.from > lastPosition)
            break;
        QTextBlock block = m_document->findBlock(int(std::max(stretch.from, readTo + 1)));
        const QTextBlock last = m_document->findBlock(int(std::min(stretch.to, lastPosition)));
        if (!block.isValid() || block.position() <= readTo)
            continue;
        for (; block.isValid(); block = block.next()) {
            readTo = block.position() + block.length() - 1;
            const QRectF area = layout->blockBoundingRect(block).translated(inset);
            const QRect drawn = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
            const bool shown =
                painted ? painted->intersects(drawn) || !inSight.intersects(drawn) : !inSight.intersects(drawn);
            if (!shown) {
                noteChanged({block.position(), readTo});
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
}
