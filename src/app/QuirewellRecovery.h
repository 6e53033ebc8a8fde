#pragma once

#include "app/QuirewellServices.h"
#include "recovery/ScreenplayStores.h"

#include <QPointer>

#include <functional>
#include <memory>

class PeriodicAutosaveScheduler;
class QuirewellAccount;
class QuirewellDocuments;
class QObject;
class RecoveryDocumentOpening;
class ScreenplayDocumentController;
class ScreenplayRecoveryCoordinator;

// The shell's recovery service over the recovery area: the offer of interrupted work at launch (once the
// account restore has finished), "Restore Unsaved Changes…", the Earlier Versions window of a script,
// draining the stores at quit, and the open scripts that the periodic autosave asks. The document
// controller is looked up at each use, so a controller made afresh is followed. Main thread only.
class QuirewellRecovery final : public RecoveryService {
public:
    using ControllerLookup = std::function<ScreenplayDocumentController*()>;

    struct Services {
        ScreenplayStores stores;
        ScreenplayRecoveryCoordinator* coordinator = nullptr;
        // Given the application's open scripts to autosave; none leaves the autosave alone.
        PeriodicAutosaveScheduler* scheduler = nullptr;
        ControllerLookup controller;
        // The account restore the offer waits for: an object with a Boolean "hasCompletedInitialRestore"
        // property. None while there is no account to restore: the offer then comes at the next turn of
        // the event loop.
        QPointer<QObject> access;
        // Keeps the library window from coming up by itself and orders it out while work is restored.
        std::function<void()> keepLibraryAway;
    };

    // The application's: the shared stores, the assembly's coordinator and periodic autosave, over the
    // application's document controller; the library keeps away through `launchSession`.
    static Services application(const ScreenplayStores& stores, QuirewellDocuments& documents,
                                QuirewellAccount& account, ScreenplayRecoveryCoordinator& coordinator,
                                PeriodicAutosaveScheduler& scheduler, NativeLaunchSession& launchSession);

    explicit QuirewellRecovery(Services services);
    ~QuirewellRecovery() override;

    // The stores the application's documents write their recovery copies and versions to.
    const ScreenplayStores& stores() const { return m_services.stores; }

    void startCoordinator() override;
    void flushRecoveryStore() override;
    void flushVersionStore() override;
    void showFromMenu() override;
    // None for a shared script.
    void showEarlierVersions(ScreenplayDocument& document) override;
    // Found by the file's name in the versions' records, off the main thread.
    QCoro::Task<std::function<void()>> earlierVersionsOfFile(QString path) override;

private:
    Services m_services;
    std::shared_ptr<RecoveryDocumentOpening> m_opening;
};
