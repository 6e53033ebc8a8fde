#include "library/LocalDocumentTimestampLabel.h"

#include "library/LocalDocumentTimestampFormatter.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QPointer>

LocalDocumentTimestampLabel::LocalDocumentTimestampLabel(const QDateTime& modifiedAt,
                                                         std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QLabel(parent)
    , m_clock(std::move(clock))
    , m_modifiedAt(modifiedAt)
    , m_referenceDate(m_clock->now())
{
    render();
}

LocalDocumentTimestampLabel::~LocalDocumentTimestampLabel()
{
    cancel();
}

void LocalDocumentTimestampLabel::setModifiedAt(const QDateTime& modifiedAt)
{
    if (modifiedAt == m_modifiedAt)
        return;
    m_modifiedAt = modifiedAt;
    const std::optional<QDateTime> before = m_nextRefresh;
    render();
    if (isVisible() && m_nextRefresh != before)
        schedule();
}

bool LocalDocumentTimestampLabel::isWaiting() const
{
    return m_pending && !m_pending->isCancelled();
}

void LocalDocumentTimestampLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    schedule();
}

void LocalDocumentTimestampLabel::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    cancel();
}

void LocalDocumentTimestampLabel::render()
{
    const LocalDocumentTimestampPresentation presentation =
        LocalDocumentTimestampFormatter::presentation(m_modifiedAt, m_referenceDate);
    m_nextRefresh = presentation.nextRefresh;
    setText(presentation.text);
}

void LocalDocumentTimestampLabel::schedule()
{
    cancel();
    if (!m_nextRefresh)
        return;
    // A moment already past (the computer slept meanwhile) wakes the label at once.
    const double seconds = std::max<qint64>(0, m_clock->now().msecsTo(*m_nextRefresh)) / 1000.0;
    const quint64 generation = m_generation;
    QPointer<LocalDocumentTimestampLabel> self(this);
    m_pending = m_clock->after(seconds, [self, generation] {
        MainThread::post([self, generation] {
            if (self)
                self->wake(generation);
        });
    });
}

void LocalDocumentTimestampLabel::cancel()
{
    ++m_generation;
    if (m_pending) {
        m_pending->cancel();
        m_pending.reset();
    }
}

void LocalDocumentTimestampLabel::wake(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_pending.reset();
    m_referenceDate = m_clock->now();
    render();
    schedule();
}
