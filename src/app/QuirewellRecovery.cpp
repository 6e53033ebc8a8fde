/*
 * Connects the recovery coordinator, the autosave scheduler and the recovery and version stores to
 * the application's document controller. Construction hands the coordinator and the scheduler
 * their access to documents, so both have it before startCoordinator() runs. The same opening
 * object then serves the coordinator and the windows of earlier versions. Coordinator, scheduler
 * and stores may each be null, and the calls that need them then do nothing.
 */
#include "app/QuirewellRecovery.h"

#include "app/AppLog.h"
#include "app/NativeLaunchSession.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellAutosaveDocuments.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellWindowActions.h"
#include "document/ScreenplayDocumentController.h"
#include "recovery/DocumentControllerOpening.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/NativeAccessController.h"
#include "platform/Async.h"

#include <QFileInfo>

#include <QWidget>

namespace {

// The document controller as the recovery area opens scripts with it, found afresh at each call.
class ControllerOpening final : public RecoveryDocumentOpening {
public:
    // Keeps the lookup instead of a controller pointer, so a controller that is created or
    // replaced later is still found.
    explicit ControllerOpening(QuirewellRecovery::ControllerLookup controller)
        : m_controller(std::move(controller))
    {}

    void openFile(const QString& path, Opened done) override
    {
        DocumentControllerOpening(current()).openFile(path, std::move(done));
    }

    std::shared_ptr<RecoveryDocument> openUntitled(const QuirewellDocumentModel& model,
                                                   const QString& displayName) override
    {
        return DocumentControllerOpening(current()).openUntitled(model, displayName);
    }

private:
    // Null when there is no lookup, or when the lookup itself finds no controller.
    ScreenplayDocumentController* current() const { return m_controller ? m_controller() : nullptr; }

    QuirewellRecovery::ControllerLookup m_controller;
};

} // namespace

QuirewellRecovery::Services QuirewellRecovery::application(const ScreenplayStores& stores,
                                                           QuirewellDocuments& documents, QuirewellAccount& account,
                                                           ScreenplayRecoveryCoordinator& coordinator,
                                                           PeriodicAutosaveScheduler& scheduler,
                                                           NativeLaunchSession& launchSession)
{
    // The initialisers are positional and must follow the order of the fields in Services. The
    // closures hold a plain pointer and a reference, so `documents` and `launchSession` must
    // outlive every copy of the result. The document controller is asked for at each call, whereas
    // the account's controller is fetched here, once.
    return Services{
        stores,
        &coordinator,
        &scheduler,
        [documents = &documents] { return &documents->controller(); },
        &account.controller(),
        [&launchSession] {
            // The flag is set first, then a library window that already exists is hidden; without
            // one, the flag is all that changes.
            launchSession.setSuppressesAutomaticLibrary(true);
            if (QWidget* library = QuirewellWindowActions::libraryWindow())
                library->hide();
        },
    };
}

// The opening object is built from m_services, not from the parameter, which has been moved from
// by then. Members initialise in declaration order, so m_services must stay declared before
// m_opening.
QuirewellRecovery::QuirewellRecovery(Services services)
    : m_services(std::move(services))
    , m_opening(std::make_shared<ControllerOpening>(m_services.controller))
{
    if (m_services.coordinator) {
        m_services.coordinator->setDocuments(m_opening);
        m_services.coordinator->setKeepLibraryAway(m_services.keepLibraryAway);
    }
    if (m_services.scheduler)
        m_services.scheduler->setDocuments(std::make_shared<QuirewellAutosaveDocuments>(m_services.controller));
}

QuirewellRecovery::~QuirewellRecovery()
{
    // The scheduler is held by plain pointer and gets its documents taken away here, so it must
    // still exist when this object is destroyed.
    if (m_services.scheduler)
        m_services.scheduler->setDocuments(nullptr);
}

void QuirewellRecovery::startCoordinator()
{
    ScreenplayRecoveryCoordinator* coordinator = m_services.coordinator;
    if (!coordinator)
        return;
    // With an access controller the coordinator is started on it; without one, only the offer is
    // queued.
    if (m_services.access) {
        coordinator->start(m_services.access);
        return;
    }
    // Nothing to restore first: the offer comes at the next turn, as it would after a finished restore.
    QMetaObject::invokeMethod(coordinator, &ScreenplayRecoveryCoordinator::offerIfNeeded, Qt::QueuedConnection);
}

void QuirewellRecovery::flushRecoveryStore()
{
    if (m_services.stores.recovery)
        m_services.stores.recovery->flush();
}

void QuirewellRecovery::flushVersionStore()
{
    if (m_services.stores.versions)
        m_services.stores.versions->flush();
}

void QuirewellRecovery::showFromMenu()
{
    if (m_services.coordinator)
        m_services.coordinator->showFromMenu();
}

void QuirewellRecovery::showEarlierVersions(ScreenplayDocument& document)
{
    if (!EarlierVersionsWindow::showFor(&document, m_services.stores.versions, m_opening))
        qCInfo(lcApp) << "a shared script keeps no earlier versions here";
}

// Looks up the newest stored version in the background and returns a closure that opens its
// window, or an empty function when there is no store or no version. Callers must test the result
// before calling it. `path` is taken by value because a reference could dangle once the coroutine
// suspends.
QCoro::Task<std::function<void()>> QuirewellRecovery::earlierVersionsOfFile(QString path)
{
    // Local copies keep the store and the opening object alive across the suspension, and nothing
    // after the co_await touches a member.
    const std::shared_ptr<ScreenplayVersionStore> store = m_services.stores.versions;
    const std::shared_ptr<RecoveryDocumentOpening> opening = m_opening;
    if (!store)
        co_return {};
    // The lookup goes by file name alone: for "/scripts/Draft.txt" it asks for "Draft.txt".
    const QString name = QFileInfo(path).fileName();
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto finding = runInBackground([store, name] { return store->newestVersionOfFile(name); });
    const std::optional<ScreenplayVersion> newest = co_await std::move(finding);
    if (!newest)
        co_return {};
    // The closure owns all it needs, so it can be called after this coroutine has finished. No
    // window appears until then.
    co_return [path, id = newest->documentID, store, opening] {
        EarlierVersionsWindow::showForFile(path, id, store, opening);
    };
}
