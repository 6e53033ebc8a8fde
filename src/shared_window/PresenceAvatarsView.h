#pragma once

#include "shared_adapters/presence/NativePresenceEntry.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <memory>

class NativePresenceSession;
class NativeSharedClock;
class QTimer;

// Who else has the shared script open: up to four round avatars with initials, then "+n" for the rest,
// each with the person's name as its tooltip. Who counts as present is re-evaluated every 5 s (a peer
// silent for more than 30 s drops out), whenever the session publishes, and when the appearance changes.
// Main thread.
class PresenceAvatarsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int shown = 4;
    static constexpr int refreshMs = 5000;

    // `clock` tells the time peers are measured against (the session's clock).
    PresenceAvatarsView(std::shared_ptr<NativePresenceSession> session, std::shared_ptr<NativeSharedClock> clock,
                        QWidget* parent = nullptr);

    // Follows another session from now on (the window's session after a reopen).
    void setSession(std::shared_ptr<NativePresenceSession> session, std::shared_ptr<NativeSharedClock> clock);
    const std::shared_ptr<NativePresenceSession>& session() const { return m_session; }

    // The entries to show, against `tick`.
    QList<NativePresenceEntry> entries() const;
    const QDateTime& tick() const { return m_tick; }
    // What the refresh timer does: `tick` becomes the session clock's time now.
    void refresh();
    // The tooltips and texts of the items drawn, in order (for the avatars and the overflow item).
    QStringList itemTips() const;
    QStringList itemTexts() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool dark() const;
    QRect itemRect(int index) const;

    std::shared_ptr<NativePresenceSession> m_session;
    std::shared_ptr<NativeSharedClock> m_clock;
    QMetaObject::Connection m_watch;
    QDateTime m_tick;
    QTimer* m_refresh = nullptr;
};
