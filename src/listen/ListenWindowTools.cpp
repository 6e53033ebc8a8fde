/*
 * Connects Listen to the script windows by filling three members of their services: the opt-in, a
 * model maker and a panel maker. install stores closures, so models and panels are made later,
 * when the makers are called; uninstall empties the same three. The two makers belong together,
 * since the panel maker accepts only the kind of model the other one builds.
 */
#include "listen/ListenWindowTools.h"

#include "listen/cache/NativeListenAudioCache.h"
#include "listen/model/NativeListenModel.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/views/NativeListenPanel.h"

#include "document/DocumentIdentityServices.h"
#include "editor/ScreenplayEditorSession.h"
#include "platform/Defaults.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudCredentialStore.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayWindowServices.h"

#include <QPointer>

namespace {

// The window's view of the opt-in.
class WindowSwitch final : public ListenAndAnalysisSwitch {
public:
    explicit WindowSwitch(NativeListenAndAnalysisPreferences& preferences)
        : m_preferences(preferences)
    {
        // Signal to signal: a change of the preferences is passed on as the switch's own, so
        // listeners need to know only the interface.
        connect(&preferences, &NativeListenAndAnalysisPreferences::changed, this, &ListenAndAnalysisSwitch::changed);
    }

    // Both answers are read through at each call; no copy is kept that could go stale after a
    // change.
    bool isOnThisComputer() const override { return m_preferences.isOnThisComputer(); }
    std::optional<bool> accountEnabled() const override { return m_preferences.accountEnabled(); }

private:
    NativeListenAndAnalysisPreferences& m_preferences;
};

class SettingsMover final : public ListenSettingsMoving {
public:
    void moveSaved(const QString& from, const QString& to) override
    {
        NativeListenModel::moveSaved(from, to, Defaults::standard());
    }
};

} // namespace

namespace ListenWindowTools {

std::unique_ptr<ListenAndAnalysisSwitch> windowSwitch(NativeListenAndAnalysisPreferences& preferences)
{
    return std::make_unique<WindowSwitch>(preferences);
}

void install(ScreenplayWindowServices& services, ListenAndAnalysisSwitch& optIn,
             NativeListenAndAnalysisPreferences& preferences, NativeAccessController* access,
             NativeAnalytics* analytics, NativeListenAudioCache& cache, NativeCloudAPIClient::Reports reports,
             NativeCloudCredentialStoring& credentials, NativeListenPlannerSource& planner)
{
    services.listenAndAnalysis = &optIn;
    // The captures take addresses because capturing a reference by name would copy the object. The
    // maker may run long after install returns, so the objects behind these pointers must still be
    // there then.
    services.makeListenModel = [analytics, preferences = &preferences, cache = &cache, reports,
                                credentials = &credentials,
                                planner = &planner](const QString& documentID) -> std::unique_ptr<DocumentListenModel> {
        NativeListenModel::Dependencies dependencies;
        // Each model gets a client of its own, while cache, credentials, preferences and planner
        // are shared by all of them.
        dependencies.client = NativeCloudAPIClient(reports);
        dependencies.player.cache = cache;
        dependencies.documentID = documentID;
        dependencies.credentials = credentials;
        dependencies.analytics = analytics;
        dependencies.preferences = preferences;
        dependencies.planner = planner;
        return std::make_unique<NativeListenModel>(std::move(dependencies));
    };
    // Guarded, so a panel made after the controller is gone gets null, the same as when none was
    // handed in.
    QPointer<NativeAccessController> following = access;
    services.listenPanel = [following](ScreenplayDocumentView& view, QWidget* parent) -> QWidget* {
        // A view with another kind of listen model, or without a document, gets no panel.
        auto* model = dynamic_cast<NativeListenModel*>(&view.listenModel());
        if (!model || !view.document())
            return nullptr;
        // The panel asks for the selection later, perhaps after the session is gone; it then hears
        // that no element is selected.
        QPointer<ScreenplayEditorSession> session = &view.editorSession();
        return new NativeListenPanel(
            *model, *view.document(),
            [session]() -> std::optional<qint64> { return session ? session->selectedElementID() : std::nullopt; },
            following.data(), parent);
    };
}

void uninstall(ScreenplayWindowServices& services)
{
    // Only the services are cleared; models and panels already made are not touched.
    services.listenAndAnalysis = nullptr;
    services.makeListenModel = {};
    services.listenPanel = {};
}

std::shared_ptr<ListenSettingsMoving> settingsMover()
{
    return std::make_shared<SettingsMover>();
}

void clearAudio(NativeListenAudioCache& cache)
{
    // The result is not waited for, so a caller can't take the cache to be empty on return.
    auto clearing = cache.removeAll();
    Q_UNUSED(clearing);
}

} // namespace ListenWindowTools
