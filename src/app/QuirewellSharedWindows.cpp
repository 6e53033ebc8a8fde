/*
 * Connects the shared windows to the application: it fills the hooks they are given, the window
 * services that build their views and the parts the sign-out run works with. Installing comes
 * first, since that is what hands the sign-out run its parts; a sign-out is then started by user
 * id. Most callbacks hold their objects weakly and look at them when called, and the destructor
 * clears those that don't.
 */
#include "app/QuirewellSharedWindows.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellSharedLibrary.h"
#include "shared_library/NativeSharedLibrary.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellShareSheets.h"
#include "app/QuirewellSharedWindowParts.h"
#include "app/QuirewellSharedSessions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "library/LibraryNotifications.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_window/NativeSharedSignOutRun.h"
#include "shared_window/NativeSharedWindow.h"
#include "shared_window/NativeSharedWindowHooks.h"
#include "shared_window/NativeSharedWindowViews.h"
#include "window/ScreenplayWindowServices.h"

namespace {

// Taken by value, so the guarded pointer lives in the coroutine's frame. A library already
// destroyed when sign-out reaches it counts as done.
QCoro::Task<void> librarySignedOut(QPointer<QuirewellSharedLibrary> library)
{
    if (library)
        co_await library->library().signedOut();
}

} // namespace

QuirewellSharedWindows::QuirewellSharedWindows()
    : m_hooks(std::make_shared<NativeSharedWindowHooks>())
    , m_signOut(std::make_shared<NativeSharedSignOutRun>())
{}

QuirewellSharedWindows::~QuirewellSharedWindows()
{
    // The hooks and services are shared and can outlive this object, so the callbacks reaching
    // into the assembly are emptied here. Without an install there is nothing to undo.
    if (m_installed) {
        m_hooks->checkForUpdates = {};
        // The share button and progress panel hold the assembly's coordinator and safety codes.
        if (m_windowServices) {
            m_windowServices->shareButton = {};
            m_windowServices->shareProgress = {};
        }
    }
}

void QuirewellSharedWindows::installWindowViews(ScreenplayWindowServices& services, NativeSharedWindowHooks& hooks)
{
    // Plain functions that capture no object, which is why the destructor can leave them set.
    services.sharedView = &NativeSharedWindowViews::make;
    services.changesButton = &NativeSharedWindowViews::changesButton;
    // The sealed summary every open shared script publishes, and the Listen and Analysis tools of its window.
    QuirewellSharedWindowParts::install(services, hooks);
}

void QuirewellSharedWindows::install(const QuirewellServices& services, const Objects& objects)
{
    NativeSharedWindowHooks& hooks = *m_hooks;
    UpdateService* updates = services.updates;
    AnalyticsService* analytics = services.analytics;
    // Holds both services as raw pointers, so it must not be called once they are gone; the
    // destructor resets it.
    hooks.checkForUpdates = [updates, analytics] { checkForUpdatesAsked(updates, analytics); };
    m_installed = true;
    // Held weakly so that the hook doesn't keep the window services alive; after they are gone, or
    // with no library callback set, the call does nothing.
    hooks.showLibrary = [held = std::weak_ptr<ScreenplayWindowServices>(objects.windowServices)] {
        if (const std::shared_ptr<ScreenplayWindowServices> services = held.lock(); services && services->showLibrary)
            services->showLibrary();
    };
    hooks.askToSignIn = [notifications = QPointer<LibraryNotifications>(objects.libraryNotifications)] {
        if (notifications)
            notifications->post(QString::fromLatin1(LibraryNotifications::signInRequested));
    };

    m_windowServices = objects.windowServices;
    // Window services are optional: without them no views or share sheets are installed, but the
    // sign-out is still set up. The coordinator is needed either way.
    if (m_windowServices) {
        installWindowViews(*m_windowServices, hooks);
        QuirewellShareSheets::install(m_windowServices, *objects.coordinator, *objects.encryption, objects.safetyCodes,
                                      objects.shareSheets);
    }
    NativeCloudSyncCoordinator& coordinator = *objects.coordinator;

    const QPointer<NativeCloudSyncCoordinator> held(&coordinator);
    const QPointer<NativeAccessController> accessHeld(objects.access);
    const QPointer<QuirewellSharedLibrary> sharedLibrary(objects.sharedLibrary);

    NativeSharedSignOutRun::Parts app;
    // Collected anew at each call, so windows opened after the install are included. Windows of
    // another kind are skipped, and the shared pointers keep the listed ones alive while the
    // caller holds the list.
    app.windows = [held] {
        QList<std::shared_ptr<NativeSharedWindow>> windows;
        if (!held)
            return windows;
        for (DocumentSharedWindow* window : held->sharedWindows()) {
            if (auto* own = dynamic_cast<NativeSharedWindow*>(window))
                windows.append(own->shared_from_this());
        }
        return windows;
    };
    // The coordinator knows its registry only by an abstract type; one of another type gives null
    // here.
    app.engines = coordinator.dependencies().sharedEngines
        ? std::dynamic_pointer_cast<NativeSharedEngines>(coordinator.dependencies().sharedEngines)
        : nullptr;
    // Read at the time of the call, so it follows account changes. A signed-in id needs both the
    // account state and an account; otherwise it is nullopt.
    app.signedInUser = [accessHeld]() -> std::optional<QString> {
        if (!accessHeld || accessHeld->state().kind != NativeAccessState::Kind::account
            || !accessHeld->signedInAccount())
            return std::nullopt;
        return accessHeld->signedInAccount()->userId;
    };
    app.credentials = objects.credentials;
    app.api = std::make_shared<const NativeCloudAPIClient>(
        NativeCloudAPIClient::defaultBaseURL(), nullptr,
        NativeCloudAPIClient::Reports{objects.supportLog, objects.notifications});
    // The sign-out's limits run on the clock of the cloud sync it signs out of (the application's edge).
    app.clock =
        coordinator.dependencies().clock ? coordinator.dependencies().clock : std::make_shared<NativeSystemClock>();
    app.supportLog = objects.supportLog;
    app.librarySignedOut = [sharedLibrary] { return librarySignedOut(sharedLibrary); };
    // Captures its own reference to the invites, and drops only those of the user id passed in.
    app.forgetUnrecordedInvites = [invites = objects.unrecordedInvites](const QString& userId) {
        if (invites)
            invites->forget(userId);
    };
    app.keyDirectories = objects.keyDirectories;
    app.signedOutNotice = objects.signedOutNotice;
    // Handed over last, once every part is filled, because the parts are moved from here.
    m_signOut->setParts(std::move(app));
}

QFuture<void> QuirewellSharedWindows::beginSignOut(const QString& userId)
{
    return m_signOut->begin(userId);
}
