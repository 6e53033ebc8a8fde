/*
 * Joins the library window to the application's cloud objects. attach gathers pointers and
 * callbacks into one Cloud value, hands it to the window's LocalLibraryView, and answers that
 * view's requests for account setup by bringing up the settings window and leaving a SignInAsk to
 * wait for the outcome. While a coordinator is given, its saves also lead to reloads of the
 * library. followReadableCounts stands apart and feeds the encryption notices from the same
 * library's change signals.
 */
#include "app/QuirewellLibraryCloud.h"

#include "app/QuirewellServices.h"
#include "app/QuirewellSharedLibrary.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "crypto_screens/CloudEncryptionNotices.h"
#include "crypto_screens/NotEncryptedYetLabel.h"
#include "crypto_screens/SupportCodeLine.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "service/NativeAccessController.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// One ask for the sign-in: it ends once, when the writer is signed in or the settings window goes.
class SignInAsk : public QObject {
public:
    // The view is the parent, so an ask still waiting is deleted with it.
    SignInAsk(LocalLibraryView& view, QWidget& settings)
        : QObject(&view)
        , m_view(&view)
    {
        settings.installEventFilter(this);
        // Covers a settings window that is destroyed without hiding first.
        connect(&settings, &QObject::destroyed, this, &SignInAsk::finish);
    }

    void finish()
    {
        // Signing in, hiding and destruction can all arrive for one ask, and deleteLater leaves
        // the object alive for a while; the flag lets only the first of them through.
        if (m_done)
            return;
        m_done = true;
        // The view may have left its setup page, or be gone, by the time the ask ends. Closing the
        // window without signing in reaches this call too.
        if (m_view && m_view->showsAccessSetup())
            m_view->accessSetupCompleted();
        // Deletion is deferred because finish can be running inside this object's own event
        // filter.
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Minimizing can also send a Hide event, but Qt still counts a minimized window as
        // visible, so the ask goes on waiting.
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible())
            finish();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<LocalLibraryView> m_view;
    bool m_done = false;
};

// The writer's own saves change what the listing says of a script (its counts, its time): the library lists
// again after each, one load at a time, and once more when a save landed while a load ran.
void followOwnSaves(NativeCloudSyncCoordinator& coordinator, CloudDocumentLibrary& library)
{
    // Both handlers below share this flag, so three saves during one load set it three times yet
    // lead to a single further load.
    auto pending = std::make_shared<bool>(false);
    QPointer<CloudDocumentLibrary> held(&library);
    const auto reload = [held, pending] {
        // A save is passed over unless the library is in its loaded state. If that happens on
        // loadFinished, the flag stays set and the next finished load tries again.
        if (!held || held->state().kind != CloudLibraryState::Kind::loaded)
            return;
        if (held->isRefreshing()) {
            *pending = true;
            return;
        }
        *pending = false;
        // The flag is cleared before the load starts, so that a save landing during this load can
        // set it again.
        held->refresh();
    };
    QObject::connect(&coordinator, &NativeCloudSyncCoordinator::cloudScriptSaved, &library, reload);
    QObject::connect(&library, &CloudDocumentLibrary::loadFinished, &library, [reload, pending] {
        if (*pending)
            reload();
    });
}

} // namespace

namespace QuirewellLibraryCloud {

void attach(LibraryWindow& window, CloudDocumentLibrary* library, NativeAccessController* access,
            NativeEncryptionController* encryption, SharedWithYouSource* shared,
            NativeCloudSyncCoordinator* coordinator, UpdateService* updates, NativeAnalytics* analytics,
            NativeCloudNotifications* notifications, std::function<QWidget*()> showSignIn)
{
    if (!library)
        return;
    LocalLibraryView::Cloud cloud;
    cloud.library = library;
    cloud.access = access;
    cloud.encryption = encryption;
    cloud.shared = shared;
    cloud.notifications = notifications;
    // This assigns the whole coordination value, so it has to come before the callbacks set on it
    // below.
    cloud.coordination = CloudLibraryCoordination::of(coordinator);
    cloud.coordination.canCheckForUpdates = [updates] { return updates && updates->canCheckForUpdates(); };
    cloud.coordination.checkForUpdates = [updates] {
        if (updates)
            updates->checkForUpdates();
    };
    cloud.coordination.capture = [analytics](const QString& event, const QString& property, const QString& member) {
        if (analytics)
            analytics->capture(event, {{property, NativeAnalyticsValue::member(member)}});
    };
    cloud.parts.supportCodeLine = [](const std::optional<QString>& code, Qt::Alignment alignment, QWidget* parent) {
        auto* line = new SupportCodeLine(parent);
        line->setCode(code, alignment);
        return line;
    };
    cloud.parts.notEncryptedYetLabel = [](QWidget* parent) { return new NotEncryptedYetLabel(parent); };
    if (coordinator)
        followOwnSaves(*coordinator, *library);
    LocalLibraryView* view = &window.view();
    view->setCloud(std::move(cloud));
    // The sign-in sheet is the Account tab of the settings window here: the ask holds until the writer has
    // signed in there, or closes the window without.
    QObject::connect(view, &LocalLibraryView::accessSetupChanged, view, [view, access, showSignIn](bool shows) {
        if (!shows)
            return;
        QWidget* settings = showSignIn ? showSignIn() : nullptr;
        const auto signedIn = [access] { return access && access->state().kind == NativeAccessState::Kind::account; };
        // With no window to close, or an account already there, no later event could be counted on
        // to end an ask, so setup completes at once.
        if (!settings || signedIn()) {
            view->accessSetupCompleted();
            return;
        }
        auto* ask = new SignInAsk(*view, *settings);
        // The ask is the connection's context, so it stops listening once deleted. Without a
        // controller, only the settings window going away ends the ask.
        if (access)
            QObject::connect(access, &NativeAccessController::stateChanged, ask, [ask, signedIn] {
                if (signedIn())
                    ask->finish();
            });
    });
}

void followReadableCounts(CloudEncryptionNotices& notices, CloudDocumentLibrary* library)
{
    if (!library)
        return;
    QPointer<CloudDocumentLibrary> weak(library);
    // The library is held weakly, while notices can be a plain pointer because it is the context
    // of both connections.
    const auto count = [weak, notices = &notices] {
        if (weak)
            notices->setReadable(CloudLibraryView::readableDocuments(weak->documents()),
                                 CloudLibraryView::readableFolders(weak->folders()));
    };
    QObject::connect(library, &CloudDocumentLibrary::documentsChanged, &notices, count);
    QObject::connect(library, &CloudDocumentLibrary::foldersChanged, &notices, count);
    // The signals tell only of later changes, so the first counts are set here.
    count();
}

} // namespace QuirewellLibraryCloud
