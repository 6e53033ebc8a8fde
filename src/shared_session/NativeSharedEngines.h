#pragma once

#include "cloud/coordinator/CloudSharedEngines.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared_session/NativeSharedSession.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeIdentityRequests;
class NativeKeyDirectories;
class NativeSharedClock;
class NativeSupportLog;
class NativeUnrecordedInvites;

// The registry of open shared sessions: at most one per user and script. Concurrent opens of one script
// share one opening; a script being closed finishes closing before the same user opens it again. Main
// thread, no locks: the opening and the closing clean-up run as tasks of their own holding the registry
// weakly. Held through std::shared_ptr; there is no process-wide one: whoever makes a registry hands it to
// what opens and reads its sessions.
class NativeSharedEngines final : public CloudSharedEngines, public std::enable_shared_from_this<NativeSharedEngines> {
public:
    using Result = std::expected<NativeSharedSessionRef, NativeAnyError>;
    // Builds and begins one session.
    using Opener = std::function<QCoro::Task<Result>(NativeSharedLibraryRow row, QString userId)>;
    using TokenSource = NativeSharedSession::TokenSource;

    // What the application's opener uses of the application.
    struct App {
        // The signed-in account's user id, none while no account is signed in.
        std::function<std::optional<QString>()> signedInUser;
        // The encryption controller's unlocked account key and the user id it is in use for.
        std::function<std::shared_ptr<const E2EEAccountKey>()> accountKey;
        std::function<std::optional<QString>()> identityInUse;
        // The same controller's account refreshed, answering its account key (none while locked).
        std::function<QCoro::Task<std::shared_ptr<const E2EEAccountKey>>()> recheckAccount;
        // Where the session token is kept.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        // The identity key requests; none: requests of the registry's own.
        NativeIdentityRequests* identities = nullptr;
        // Makes a session's key ring from its wiring; empty: the member key ring.
        NativeSharedSession::KeyringMaker keyring;
        // The service's address; empty: the client's default.
        QUrl baseURL;
        // The folder holding every user's shared store; empty: the application's data folder.
        QString storeRoot;
        std::shared_ptr<NativeSharedClock> clock;
        NativeSharedSessionEnvironment environment;
        // Where the sessions and their clients keep failures; none: nowhere.
        NativeSupportLog* supportLog = nullptr;
        // Where their clients post what the service says of the account; none: nowhere.
        NativeCloudNotifications* notifications = nullptr;
        std::weak_ptr<NativeAnalytics> analytics;
        // The log of held key wraps the session hands its wrap runs.
        std::weak_ptr<NativeWrapHoldLog> holdLog;
        // The run queue of every session's key-wraps and the shared library's; none: each session its own.
        std::shared_ptr<NativeWrapRunQueue> wrapRuns;
        // The users' key directories, shared with the shared library; none: one for each session.
        NativeKeyDirectories* keyDirectories = nullptr;
        // The invites not recorded yet, kept for every session of the run; none: each session keeps its own.
        std::shared_ptr<NativeUnrecordedInvites> unrecordedInvites;
        // Shows the first page of a session still opening; none: nothing is shown before it has opened.
        NativeSharedSession::FirstPageReader firstPage;
    };

    static std::shared_ptr<NativeSharedEngines> make(Opener opener,
                                                     std::function<std::optional<QString>()> signedInUser = {});
    // A registry whose opener is openInApp over `app`.
    static std::shared_ptr<NativeSharedEngines> inApp(App app);

    // The open session of the user and the row's script, opened when needed; a held session is returned
    // as it is, whatever the row. Every caller waiting on one opening gets the same session or error.
    QCoro::Task<Result> openSession(NativeSharedLibraryRow row, QString userId);
    // The same, for the coordinator.
    QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>> open(const NativeSharedLibraryRow& row,
                                                                           const QString& userId) override;
    // Closes the session and drops it; returns after its close(), not after it finished closing.
    QCoro::Task<void> close(std::shared_ptr<NativeSharedSession> session);
    std::optional<QString> signedInUser() const override;
    // Makes the document the session's window through the installed binder; a session no window took
    // (none installed, or the binder refused) is closed, so nothing runs without a window.
    bool bind(ScreenplayDocument& document, const std::shared_ptr<CloudSharedSessionControl>& session,
              const NativeSharedLibraryRow& row, const std::optional<NativeSharedOpened>& opened) override;

    // The application goes: every held and closing session leaves it (NativeSharedSession::leaveApplication),
    // and so does a session whose opening ends later. Main thread; synchronous.
    void leaveApplication();
    bool hasLeftApplication() const { return m_left; }

    bool holds(const Key& key) const { return m_held.contains(key); }
    QList<std::shared_ptr<NativeSharedSession>> heldSessions() const;
    bool isOpening(const Key& key) const { return m_opening.contains(key); }
    bool isClosing(const Key& key) const { return m_closing.contains(key); }

    // The application's opener: account key and identity in use checked (encryptionOff otherwise, with
    // nothing made), then service client, token source, the user's store and key directory, relay
    // connector, identity and the session, begun.
    static QCoro::Task<Result> openInApp(App app, NativeSharedLibraryRow row, QString userId);
    // A function that answers the session token only while `userId` is the signed-in user, checked before
    // and after the read; any thread that runs an event loop may call it.
    static TokenSource tokenSource(QString userId, std::function<std::optional<QString>()> signedInUser,
                                   std::shared_ptr<NativeCloudCredentialStoring> credentials);
    // The user's shared store folder: `root` (the application's data folder when empty), "Shared", and the
    // user id's folder name (the id itself when plain, else its SHA-256 in hex).
    static QString storeDirectory(const QString& userId, const QString& root = {});

    // ---- windows: the shared window area installs how a document becomes a session's window
    using Binder =
        std::function<bool(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                           const NativeSharedLibraryRow& row, const std::optional<NativeSharedOpened>& opened)>;
    using SessionOf = std::function<std::shared_ptr<NativeSharedSession>(const ScreenplayDocument& document)>;
    void setWindows(Binder bind, SessionOf sessionOf);
    std::shared_ptr<CloudSharedSessionControl> session(const ScreenplayDocument& document) const override;

private:
    struct Opening;

    NativeSharedEngines(Opener opener, std::function<std::optional<QString>()> signedInUser);

    static QCoro::Task<void> run(std::weak_ptr<NativeSharedEngines> weak, std::shared_ptr<Opening> opening, Key key,
                                 NativeSharedLibraryRow row, QString userId, Opener opener);
    static QCoro::Task<void> forgetWhenClosed(std::weak_ptr<NativeSharedEngines> weak,
                                              std::shared_ptr<NativeSharedSession> session, Key key);

    struct KeyOrder {
        bool operator()(const Key& a, const Key& b) const
        {
            return a.userId != b.userId ? a.userId < b.userId : a.documentId < b.documentId;
        }
    };

    const Opener m_opener;
    const std::function<std::optional<QString>()> m_signedInUser;
    std::map<Key, std::shared_ptr<NativeSharedSession>, KeyOrder> m_held;
    std::map<Key, std::shared_ptr<Opening>, KeyOrder> m_opening;
    std::map<Key, std::shared_ptr<NativeSharedSession>, KeyOrder> m_closing;
    qint64 m_flights = 0;
    bool m_left = false;
    Binder m_bind;
    SessionOf m_sessionOf;
};
