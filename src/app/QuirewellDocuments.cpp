#include "app/QuirewellDocuments.h"

#include "listen/ListenWindowTools.h"

#include "library/LocalRecentScreenplayRecording.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayStores.h"

#include "app/AppLog.h"
#include "app/QuirewellAnalytics.h"
#include "app/NativeMainThreadWatchdog.h"
#include "reporting/support/NativeSupportLog.h"
#include "formats/NativeScriptImporters.h"
#include "layout/ScreenplayMeasure.h"
#include "model/NativeDocumentLineage.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "platform/Defaults.h"
#include "platform/NativeSystemClock.h"
#include "platform/WindowPlacement.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayOpeningProgress.h"
#include "stats/WritingStatsStore.h"

#include <QMainWindow>
#include <QPointer>

namespace {

// A shared pointer to an object owned elsewhere (the application's assembly), which outlives the documents.
template<typename Interface, typename Object> std::shared_ptr<Interface> unowned(Object& object)
{
    return std::shared_ptr<Interface>(std::shared_ptr<Interface>(), &object);
}

} // namespace

// Makes each script's window and lets the application prepare it (its menu bar) before it shows.
class QuirewellDocuments::Windows final : public ScreenplayDocumentWindows {
public:
    Windows(QuirewellDocuments& documents, std::shared_ptr<const ScreenplayWindowServices> services)
        : m_documents(&documents)
        , m_services(std::move(services))
    {}

    QObject* makeWindow(ScreenplayDocument& document, const std::optional<QString>& importedName) override
    {
        auto* window = new ScreenplayDocumentWindow(document, m_services, importedName);
        if (m_documents)
            m_documents->prepare(*window);
        return window;
    }

private:
    QPointer<QuirewellDocuments> m_documents;
    std::shared_ptr<const ScreenplayWindowServices> m_services;
};

QuirewellDocuments::QuirewellDocuments()
    : QuirewellDocuments(Recorders{ScreenplayStores::application(), nullptr, nullptr, nullptr, nullptr})
{}

QuirewellDocuments::QuirewellDocuments(Recorders recorders,
                                       std::shared_ptr<const ScreenplayWindowServices> windowServices, QObject* parent)
    : QObject(parent)
    , m_recorders(recorders)
    , m_windowServices(std::move(windowServices))
{}

QuirewellDocuments::QuirewellDocuments(ScreenplayDocumentServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

QuirewellDocuments::~QuirewellDocuments()
{
    release();
}

ScreenplayDocumentServices QuirewellDocuments::applicationServices()
{
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = clock;
    services.defaults = &Defaults::standard();
    services.supportLog = m_recorders.supportLog;
    services.watchdog = unowned<MainOperationWatch>(NativeMainThreadWatchdog::shared());
    services.autosavesInPlace = [] { return AutosaveInPlace::isEnabled(); };
    // Every script keeps its recovery copies and versions in the application's stores.
    services.stores = RecoveryRecorders::documentStores(m_recorders.stores, clock);
    services.recentFiles = std::make_shared<LocalRecentScreenplayRecording>();
    services.importers = std::make_shared<NativeScriptImporters>();
    services.windows = std::make_shared<Windows>(*this, m_windowServices);
    services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
    // Every edit adds to the script's writing history, which follows the script to a new id.
    if (WritingStatsStore* store = m_recorders.writingStats) {
        services.writingStats = unowned<WritingStatsRecording>(*store);
        services.identity.writingHistory = unowned<WritingHistoryMoving>(*store);
    }
    if (QuirewellAnalytics* analytics = m_recorders.analytics)
        services.analytics = unowned<AnalyticsCapture>(*analytics);
    // The cloud library's lineage index: until a listing is installed every id stays as it is.
    services.identity.lineage = m_recorders.lineage;
    services.identity.listenSettings = ListenWindowTools::settingsMover();
    return services;
}

ScreenplayDocumentController& QuirewellDocuments::controller()
{
    if (!m_controller) {
        m_controller = std::make_unique<ScreenplayDocumentController>(m_services ? *m_services : applicationServices());
        // Word and PDF imports show their progress while they read; the window goes with the controller.
        new ScreenplayOpeningProgress(*m_controller, std::chrono::milliseconds(400), m_controller.get());
        Q_EMIT controllerMade(m_controller.get());
    }
    return *m_controller;
}

void QuirewellDocuments::release()
{
    m_controller.reset();
}

void QuirewellDocuments::prepare(QMainWindow& window)
{
    if (m_preparer)
        m_preparer(window);
}

void QuirewellDocuments::open(const QString& path, Opened done)
{
    openAndShow(path, std::move(done));
}

QCoro::Task<void> QuirewellDocuments::openAndShow(QString path, Opened done)
{
    QPointer<QuirewellDocuments> self(this);
    QPointer<ScreenplayDocumentController> controller(&this->controller());
    auto opening = controller->openDocument(path, true);
    const auto opened = co_await opening;
    if (!self || !controller) {
        // Not the file's failure: no file named, so no earlier versions of it are offered.
        done(DocumentOpenFailure{QStringLiteral("The application closed while the script was opening."), {}, {}, {}});
        co_return;
    }
    if (!opened) {
        done(DocumentOpenFailure{opened.error().message, {}, path, {}});
        co_return;
    }
    controller->noteNewRecentDocument(path);
    // The first window of the script comes to the front and takes the keyboard.
    const QList<QObject*> windows = opened->document->windows().main();
    if (!windows.isEmpty()) {
        if (auto* window = qobject_cast<QWidget*>(windows.first())) {
            WindowPlacement::bringForward(*window);
        }
    }
    done(std::nullopt);
}

void QuirewellDocuments::sealCloudChanges()
{
    if (m_controller)
        m_controller->sealAllCloudChanges();
}

void QuirewellDocuments::endSessions()
{
    if (!m_controller)
        return;
    m_controller->endAllSessions();
    m_controller->flushSaves();
}

bool QuirewellDocuments::hasOpenDocuments() const
{
    return m_controller && !m_controller->documents().isEmpty();
}

QCoro::Task<bool> QuirewellDocuments::closeAll()
{
    if (!m_controller)
        co_return true;
    auto closing = m_controller->closeAllDocuments();
    co_return co_await closing;
}
