#pragma once

#include "shared_adapters/presence/NativePresenceOverlay.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "editor/ScreenplayTextView.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class NativePresenceSession;
class NativeScheduled;
class NativeSharedClock;

// Ties one editor text view of a shared script to presence: sends the writer's caret, selection and
// typing to the session, and keeps the overlay over the text view supplied with the elements and the
// collaborators (at creation, on every session state, every 5 s, on an appearance change and when the
// editor applies new elements). The editor calls send() on every selection change, typed() after it has
// taken a text change into the document and show() after it applied a new element list. Main thread.
class NativeSharedPresenceDriver : public QObject, public ScreenplaySharedPresence {
    Q_OBJECT

public:
    static constexpr double RefreshInterval = 5;
    // A keystroke counts as typing while younger than this; the typing-end send follows it by as much.
    static constexpr double TypingWindow = 1.5;

    NativeSharedPresenceDriver(ScreenplayTextView* textView, ScreenplayDocument* document,
                               std::shared_ptr<NativePresenceSession> session, std::shared_ptr<NativeSharedClock> clock,
                               QObject* parent = nullptr);
    ~NativeSharedPresenceDriver() override;

    const std::shared_ptr<NativePresenceSession>& session() const { return m_session; }
    NativePresenceOverlay* overlay() const { return m_overlay; }

    void show() override;
    void send() override;
    void typed() override;
    // Timers, subscription and overlay go; nothing more is sent.
    void stop() override;

private:
    void scheduleRefresh();

    QPointer<ScreenplayTextView> m_textView;
    QPointer<ScreenplayDocument> m_document;
    const std::shared_ptr<NativePresenceSession> m_session;
    const std::shared_ptr<NativeSharedClock> m_clock;
    QPointer<NativePresenceOverlay> m_overlay;
    QMetaObject::Connection m_watch;
    std::shared_ptr<NativeScheduled> m_refresh;
    std::shared_ptr<NativeScheduled> m_typingEnds;
    std::optional<QDateTime> m_lastKeystroke;
    bool m_stopped = false;
};
