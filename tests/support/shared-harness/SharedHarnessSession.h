#pragma once

// One writer's open shared script as the application opens it: the writer's account (its account key
// and session token), the registry of open sessions over the application's opener (identity key, store,
// key directory, member key ring, relay), the session it opens, and a real document window made that
// session's shared window, offscreen. The harness reaches every part through the session and the window.

#include "shared_relay/NativeRelayState.h"
#include "platform/Defaults.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared_keys/NativeKeyDirectories.h"
#include "shared_keys/NativeWrapHoldLog.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_window/NativeSharedWindowHooks.h"
#include "shared_relay/presence/NativePresence.h"
#include "service/NativeSharedLibraryRow.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <expected>
#include <memory>
#include <optional>

class E2EEAccountKey;
class InMemoryCredentials;
class ManualClock;
class NativeSharedClock;
class NativeSharedDocumentEngine;
class NativeSharedEditorBinding;
class NativeSharedEngines;
class NativeSharedFileStore;
class NativeSharedPresenceDriver;
class NativeSharedSession;
class NativeSharedWindow;
class ScreenplayDocument;
class ScreenplayTextView;
class SharedHarnessLink;

struct SharedHarnessOptions {
    QUrl service;
    QString token;
    QString userId;
    QString documentId;
    // Seed of the writer's account key (the same seed and user: the same key).
    quint32 keySeed = 0;
    // Timers on a clock the driver steps ("clock" command) instead of the system's.
    bool manualClock = true;
    // With --share: the script's lines, a JSON array of [type, text] pairs (none: the harbour scene).
    QString scriptFile;
};

class SharedHarnessSession final : public QObject, public std::enable_shared_from_this<SharedHarnessSession> {
    Q_OBJECT

public:
    explicit SharedHarnessSession(SharedHarnessOptions options);
    ~SharedHarnessSession() override;

    // The writer's account key, made from the seed.
    static std::shared_ptr<const E2EEAccountKey> accountKey(const SharedHarnessOptions& options);

    // Reads the script's row (an invitee joins with it), opens the session through the registry and
    // makes the window; the window shows the script or, while the writer waits for its key, the card.
    QCoro::Task<std::expected<void, QString>> begin();
    // Closes the window (which closes the session) and the document.
    QCoro::Task<void> close();

    // ---- what the commands reach
    const std::shared_ptr<NativeSharedSession>& session() const { return m_session; }
    const std::shared_ptr<NativeSharedEngines>& registry() const { return m_registry; }
    NativeSharedWindow* sharedWindow() const;
    std::shared_ptr<NativeSharedDocumentEngine> engine() const;
    NativeSharedClock& clock() const { return *m_clock; }
    ManualClock* manualClock() const { return m_manual.get(); }
    NativeRelayState relayState() const;
    ScreenplayDocument* document() const { return m_document.get(); }
    ScreenplayDocumentWindow* window() const { return m_window; }
    ScreenplayTextView* textView() const;
    // The window's binding, once it has bound (none while the script's key is awaited).
    NativeSharedEditorBinding* binding() const;
    // The overlay's driver of the editor's text view, once the editor attached it.
    NativeSharedPresenceDriver* presenceDriver() const;
    // The notice the window shows over the editor, if any.
    std::optional<QString> notice() const;
    // The newest presence the session's channel heard from that writer, before its reports are paced.
    std::optional<NativePresence> heardFrom(const QString& userId) const;
    // Waits until the binding's send is through, then seals and uploads what the engine holds.
    QCoro::Task<void> flush();
    // A store over the writer's shared folder, for reading what this computer keeps.
    std::shared_ptr<NativeSharedFileStore> store() const;
    // Makes the service unreachable for this writer (every request fails as offline) or reachable again.
    void setOffline(bool offline);
    bool isOffline() const { return m_offline; }
    // The failures this writer's session and editor kept.
    const NativeSupportLog& supportLog() const { return m_supportLog; }

private:
    const SharedHarnessOptions m_options;
    std::shared_ptr<ManualClock> m_manual;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<InMemoryCredentials> m_credentials;
    // This writer's invites not recorded yet, as the application keeps one list for the run.
    std::shared_ptr<NativeUnrecordedInvites> m_invites = std::make_shared<NativeUnrecordedInvites>();
    // The support log over the standard defaults and the log of held key wraps over it, as the
    // application's assembly keeps them.
    NativeSupportLog m_supportLog{&Defaults::standard()};
    std::shared_ptr<NativeWrapHoldLog> m_holdLog = std::make_shared<NativeWrapHoldLog>(m_supportLog);
    // The writer's key directory, kept for the run as the application's assembly keeps it.
    NativeKeyDirectories m_keyDirectories;
    // What this writer's window is handed: the application's shared views over this writer's edges.
    std::shared_ptr<ScreenplayWindowServices> m_windowServices = std::make_shared<ScreenplayWindowServices>();
    // This writer's shared windows' hooks (the application's summary uploader).
    std::shared_ptr<NativeSharedWindowHooks> m_windowHooks = std::make_shared<NativeSharedWindowHooks>();
    std::shared_ptr<NativeSharedEngines> m_registry;
    std::shared_ptr<NativeSharedSession> m_session;
    NativeSharedLibraryRow m_row;
    std::unique_ptr<ScreenplayDocument> m_document;
    QPointer<ScreenplayDocumentWindow> m_window;
    std::unique_ptr<SharedHarnessLink> m_link;
    bool m_offline = false;
    bool m_closed = false;
};
