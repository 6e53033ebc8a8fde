/*
 * Shows a modification time and rewrites it when its wording expires. render() derives both the
 * text and the next refresh from the two stored dates, and the wake helper calls wake(), which
 * moves the reference date on, renders and schedules again. Waiting is limited to the time between
 * showEvent() and hideEvent().
 */
#include "library/LocalDocumentTimestampLabel.h"

#include "library/LocalDocumentTimestampFormatter.h"
#include "platform/NativeSharedClock.h"

LocalDocumentTimestampLabel::LocalDocumentTimestampLabel(const QDateTime& modifiedAt,
                                                         std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QLabel(parent)
    , m_wake(std::move(clock), [this] { wake(); })
    , m_modifiedAt(modifiedAt)
    , m_referenceDate(m_wake.clock().now())
{
    render();
}

LocalDocumentTimestampLabel::~LocalDocumentTimestampLabel() = default;

void LocalDocumentTimestampLabel::setModifiedAt(const QDateTime& modifiedAt)
{
    if (modifiedAt == m_modifiedAt)
        return;
    m_modifiedAt = modifiedAt;
    const std::optional<QDateTime> before = m_nextRefresh;
    render();
    // While hidden nothing is scheduled here, since showEvent() will do it with the m_nextRefresh
    // just stored.
    if (isVisible() && m_nextRefresh != before)
        m_wake.schedule(m_nextRefresh);
}

bool LocalDocumentTimestampLabel::isWaiting() const
{
    return m_wake.isWaiting();
}

void LocalDocumentTimestampLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // A moment that passed while the label was hidden wakes it at once, which brings a stale text
    // up to date.
    m_wake.schedule(m_nextRefresh);
}

void LocalDocumentTimestampLabel::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    m_wake.cancel();
}

void LocalDocumentTimestampLabel::render()
{
    const LocalDocumentTimestampPresentation presentation =
        LocalDocumentTimestampFormatter::presentation(m_modifiedAt, m_referenceDate);
    m_nextRefresh = presentation.nextRefresh;
    setText(presentation.text);
}

void LocalDocumentTimestampLabel::wake()
{
    m_referenceDate = m_wake.clock().now();
    render();
    m_wake.schedule(m_nextRefresh);
}
