#pragma once

#include "shared_adapters/presence/NativePresenceEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

#include "shared_adapters/presence/NativePresenceSession.h"

class NativeScheduled;
class NativeSharedClock;

// The collaborators on the board of a shared script: rebuilt from the session's roster and members on
// every state change (hopping to the main thread first), every 5 s (so a collaborator who fell silent
// drops out) and on an appearance change. The list is replaced, and changed() emitted, only when a
// collaborator's id, name, colour or board presence differs, so an idle board is not redrawn. Main thread.
class NativeBoardPresenceModel final : public QObject {
    Q_OBJECT

public:
    static constexpr double refreshInterval = 5;

    NativeBoardPresenceModel(NativePresenceSession* session, std::shared_ptr<NativeSharedClock> clock,
                             QObject* parent = nullptr);
    ~NativeBoardPresenceModel() override;

    const QList<NativePresenceEntry>& entries() const { return m_entries; }
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    // Reads the session now.
    void show();

Q_SIGNALS:
    void changed();

private:
    void scheduleRefresh();

    QPointer<NativePresenceSession> m_session;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<NativeScheduled> m_refresh;
    QList<NativePresenceEntry> m_entries;
    bool m_dark = false;
};
