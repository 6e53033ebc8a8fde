/*
 * Plugs analysis into a window by filling two factories of its services: one makes a document's
 * analysis model, the other builds the panel over that model. Both capture bare pointers,
 * including the addresses of the references given to install, so those objects have to stay alive
 * as long as the factories may be called. The panel reads the document, account and encryption
 * through closures in its environment, and signals connected to it say when to look again.
 * uninstall empties the factories and leaves models and panels already made alone.
 */
#include "app/QuirewellAnalysisTools.h"

#include "app/QuirewellServices.h"
#include "app/NativeMainThreadWatchdog.h"

#include "analysis/NativeAnalysisModel.h"
#include "analysis/panel/NativeAnalysisPanel.h"

#include "document/ScreenplayDocument.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudCredentialStore.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayWindowServices.h"

#include <QPointer>

namespace QuirewellAnalysisTools {

namespace {

// One clock for all models and panels, made at the first call and kept alive by the static.
std::shared_ptr<NativeSharedClock> clock()
{
    static const std::shared_ptr<NativeSharedClock> shared = std::make_shared<NativeSystemClock>();
    return shared;
}

} // namespace

void install(ScreenplayWindowServices& window, const QuirewellServices& services,
             NativeListenAndAnalysisPreferences& optIn, NativeIntelligencePreferences& intelligence,
             NativeSupportLog* supportLog, NativeCloudNotifications* notifications,
             NativeCloudCredentialStoring& credentials)
{
    // Either controller may be missing and is then null; the closures below answer without it.
    NativeEncryptionController* encryption =
        services.pairingNotices ? services.pairingNotices->encryptionController() : nullptr;
    NativeAccessController* access = services.account ? services.account->accessController() : nullptr;
    NativeAnalytics* analytics = services.analytics;

    window.makeAnalysisModel = [encryption, analytics, optIn = &optIn, supportLog, notifications,
                                credentials =
                                    &credentials](const QString& documentID) -> std::unique_ptr<DocumentAnalysisModel> {
        // Put together anew for each document. Without an encryption controller the model gets an
        // empty key provider.
        NativeAnalysisModel::Services made{NativeCloudAPIClient({supportLog, notifications}),
                                           credentials,
                                           encryption ? NativeAnalysisModel::keyProviderOf(*encryption)
                                                      : NativeAnalysisModel::KeyProvider(),
                                           analytics,
                                           optIn,
                                           clock(),
                                           notifications};
        return std::make_unique<NativeAnalysisModel>(documentID, std::move(made));
    };
    window.analysisPanel = [encryption, access, preferences = &intelligence](ScreenplayDocumentView& view,
                                                                             QWidget* parent) -> QWidget* {
        // The view hands out the base type. A model of another kind, or a view without a document,
        // gets no panel, so the caller has to expect null.
        auto* model = dynamic_cast<NativeAnalysisModel*>(&view.analysisModel());
        ScreenplayDocument* document = view.document();
        if (!model || !document)
            return nullptr;
        // Guarded, because the closures below may run after any of these objects is gone: they
        // then answer with no elements, not signed in, or inactive encryption.
        QPointer<ScreenplayDocument> source(document);
        QPointer<NativeEncryptionController> keys(encryption);
        QPointer<NativeAccessController> account(access);
        NativeAnalysisPanelEnvironment environment;
        environment.document = document;
        environment.commands = view.services().commands;
        environment.elements = [source] {
            return source ? source->model().elements.toList() : QList<ScreenplayElement>{};
        };
        environment.isSignedIn = [account] {
            return account && account->state().kind == NativeAccessState::Kind::account;
        };
        const QPointer<NativeIntelligencePreferences> insights(preferences);
        // Insights count as enabled once the preferences are gone.
        environment.insightsEnabled = [insights] { return !insights || insights->isEnabled(); };
        environment.encryptionStatus = [keys] {
            return keys ? keys->status().kind : NativeEncryptionController::Status::Kind::inactive;
        };
        environment.presentSetup = [keys] {
            if (keys)
                keys->presentSetup();
        };
        environment.presentUnlock = [keys] {
            if (keys)
                keys->presentUnlock();
        };
        // Holds the shared services and not the view, and looks showLibrary up at each call, so a
        // handler replaced later is the one that runs.
        environment.openLibrary = [held = view.sharedServices()] {
            if (const auto& show = held->showLibrary)
                show();
        };
        environment.clock = clock();
        // A long audit is blamed on the "analysis" operation if it stalls the main thread.
        environment.watch = [](const std::function<void()>& audit) {
            NativeMainThreadWatchdog::shared().during(NativeMainOperation::analysis, audit);
        };
        auto* panel = new NativeAnalysisPanel(*model, std::move(environment), parent);
        // Shared because followID is copied into two connections: both copies have to compare with
        // the same last id, or a change seen by one would be reported again by the other.
        auto shownID = std::make_shared<QString>(document->model().id);
        // The audit reads the elements: only a change of them asks it again. The script's id is not its
        // content: it comes as the document's state, or with a whole model (Part::Other).
        const auto followID = [panel, source, shownID] {
            if (!source)
                return;
            // Most changes leave the id as it was and stop here. The new id is stored before the
            // panel is told, so a signal raised meanwhile finds nothing left to report.
            if (source->model().id != *shownID) {
                *shownID = source->model().id;
                panel->documentIDChanged();
            }
        };
        // The panel is the context of each connection here, so they end with it; that is why the
        // lambdas may hold it as a bare pointer.
        QObject::connect(document, &ScreenplayDocument::contentChanged, panel,
                         [panel, followID](const ScriptChange& change) {
                             // The id goes first: when a whole new model changes both parts, the
                             // panel learns which script it shows before it is told of the new
                             // elements.
                             if (change.changes(ScriptChange::Part::Other))
                                 followID();
                             if (change.changes(ScriptChange::Part::Elements))
                                 panel->elementsChanged();
                         });
        QObject::connect(document, &ScreenplayDocument::changed, panel, followID);
        QObject::connect(preferences, &NativeIntelligencePreferences::enabledChanged, panel,
                         [panel] { panel->insightsChanged(); });
        // Without an account or encryption controller there is no such state to follow, and the
        // panel keeps the answers of the closures above.
        if (access)
            QObject::connect(access, &NativeAccessController::stateChanged, panel,
                             [panel] { panel->signedInChanged(); });
        if (encryption)
            QObject::connect(encryption, &NativeEncryptionController::statusChanged, panel,
                             [panel] { panel->encryptionStatusChanged(); });
        return panel;
    };
}

void uninstall(ScreenplayWindowServices& window)
{
    // Assigning an empty function also destroys the old one with its captures, so these factories
    // no longer hold the pointers install gave them.
    window.makeAnalysisModel = {};
    window.analysisPanel = {};
}

} // namespace QuirewellAnalysisTools
