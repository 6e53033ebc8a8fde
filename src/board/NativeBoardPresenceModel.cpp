/*
 * Maintains the list of collaborators on the board and reports when it changes. Construction,
 * session state changes, appearance changes and a repeating timer all end in show(), which
 * rebuilds the list, filters it and compares it with the previous one. The session and timer
 * callbacks post to the main thread before they touch the model.
 */
#include "board/NativeBoardPresenceModel.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared_adapters/presence/NativePresenceSession.h"

#include <QPointer>

namespace {

bool sameForBoard(const QList<NativePresenceEntry>& a, const QList<NativePresenceEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The comparison goes by position, so a changed order counts as a difference. The view
        // needs no test, as both lists hold beat board entries alone.
        if (a[i].userId != b[i].userId || a[i].name != b[i].name || a[i].color != b[i].color
            || a[i].board != b[i].board)
            return false;
    }
    return true;
}

} // namespace

NativeBoardPresenceModel::NativeBoardPresenceModel(NativePresenceSession* session,
                                                   std::shared_ptr<NativeSharedClock> clock, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_clock(std::move(clock))
{
    if (m_session) {
        // State may be published off the main thread; the model reads it on its next main-thread turn.
        connect(
            m_session.data(), &NativePresenceSession::stateChanged, this,
            [self = QPointer(this)] {
                // The direct connection runs this on the thread that emitted the signal, so it
                // does nothing but post. The pointer is tested inside the posted call, because the
                // model may be gone by then.
                MainThread::post([self] {
                    if (self)
                        self->show();
                });
            },
            Qt::DirectConnection);
    }
    scheduleRefresh();
    show();
}

NativeBoardPresenceModel::~NativeBoardPresenceModel()
{
    // Cancelling does not take back a call that was already posted; that one finds its QPointer
    // null and returns.
    if (m_refresh)
        m_refresh->cancel();
}

void NativeBoardPresenceModel::scheduleRefresh()
{
    // Without a clock there is no periodic refresh, and show() passes no current time to the
    // entries.
    if (!m_clock)
        return;
    // Each firing arms the next one after it has refreshed, so the timer repeats until the
    // destructor cancels it.
    m_refresh = m_clock->after(refreshInterval, [self = QPointer(this)] {
        MainThread::post([self] {
            if (!self)
                return;
            self->show();
            self->scheduleRefresh();
        });
    });
}

void NativeBoardPresenceModel::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    // The flag is an input to the entries, so it must be set before they are rebuilt.
    m_dark = dark;
    show();
}

void NativeBoardPresenceModel::show()
{
    if (!m_session)
        return;
    const std::optional<QDateTime> now = m_clock ? std::optional(m_clock->now()) : std::nullopt;
    const QList<NativePresenceEntry> all =
        NativePresenceEntries::entries(m_session->peers(), m_session->members(), m_session->userId(), m_dark, now);
    QList<NativePresenceEntry> kept;
    for (const NativePresenceEntry& entry : all) {
        if (entry.view == NativePresence::View::beatBoard && entry.board)
            kept.append(entry);
    }
    if (sameForBoard(kept, m_entries))
        return;
    // The list is replaced before the signal, so a slot that calls entries() reads the new one.
    m_entries = std::move(kept);
    Q_EMIT changed();
}
