#include "SharedHarnessWordPaints.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <chrono>

SharedHarnessWordPaints::SharedHarnessWordPaints(QTextEdit* view, const QRegularExpression& pattern)
    : QObject(view)
    , m_view(view)
    , m_pattern(pattern)
{
    view->viewport()->installEventFilter(this);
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
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QString& read = m_readTexts[block.blockNumber()];
        if (read == text)
            continue;
        read = text;
        for (auto match = m_pattern.globalMatch(text); match.hasNext();) {
            const QString word = match.next().captured();
            if (!m_stamps.contains(word)) {
                m_stamps.insert(word, stamp);
                m_order.append(word);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
