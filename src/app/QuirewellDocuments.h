#pragma once

#include "app/QuirewellServices.h"
#include "document/ScreenplayDocumentServices.h"
#include "recovery/ScreenplayStores.h"

#include <QObject>

#include <functional>
#include <memory>

class NativeDocumentLineage;
class QMainWindow;
class NativeSupportLog;
class QuirewellAnalytics;
class ScreenplayDocument;
class ScreenplayDocumentController;
class WritingStatsStore;
struct ScreenplayWindowServices;

// The application's open scripts: the document service of the shell over the document controller.
// Files handed to the application open as script windows, shown, made key and noted among the
// controller's recent documents. Each new script window is handed to the window preparer (the menu
// bar's) before it shows. Main thread only.
class QuirewellDocuments final : public QObject, public DocumentService {
    Q_OBJECT

public:
    using WindowPreparer = std::function<void(QMainWindow& window)>;

    // What the application's documents record into: the recovery copies and versions, every edit's
    // writing history and the usage events; and the cloud library's lineage index they ask about a script
    // id that is not random (none keeps it).
    struct Recorders {
        ScreenplayStores stores;
        WritingStatsStore* writingStats = nullptr;
        QuirewellAnalytics* analytics = nullptr;
        // Where the documents keep their failures; none: nowhere.
        std::shared_ptr<NativeSupportLog> supportLog;
        std::shared_ptr<NativeDocumentLineage> lineage;
    };

    // What an open document calls in the running application: the page measure, the clock, the
    // defaults, the support log, the watchdog, the readers of other formats, the script windows and
    // their questions, and the recorders (those given).
    ScreenplayDocumentServices applicationServices();

    // The application's document services over `recorders` (none: no recorders), whose windows are handed
    // `windowServices` (none: an empty value); the controller is made on first use.
    QuirewellDocuments();
    explicit QuirewellDocuments(Recorders recorders,
                                std::shared_ptr<const ScreenplayWindowServices> windowServices = {},
                                QObject* parent = nullptr);
    // `services` in place of the application's.
    explicit QuirewellDocuments(ScreenplayDocumentServices services, QObject* parent = nullptr);
    ~QuirewellDocuments() override;

    ScreenplayDocumentController& controller();
    // The controller when one is made, without making it.
    ScreenplayDocumentController* madeController() const { return m_controller.get(); }
    void setWindowPreparer(WindowPreparer preparer) { m_preparer = std::move(preparer); }

    void open(const QString& path, Opened done) override;
    void sealCloudChanges() override;
    // Ends every open script's session and waits for the script saves under way.
    void endSessions() override;
    bool hasOpenDocuments() const override;
    QCoro::Task<bool> closeAll() override;

    // Lets every open script and its windows go without asking (the application is ending); the
    // controller is made afresh on next use.
    void release();

Q_SIGNALS:
    // A controller was made, the first or one after release().
    void controllerMade(ScreenplayDocumentController* controller);

private:
    class Windows;

    QCoro::Task<void> openAndShow(QString path, Opened done);
    void prepare(QMainWindow& window);

    Recorders m_recorders;
    std::shared_ptr<const ScreenplayWindowServices> m_windowServices;
    std::optional<ScreenplayDocumentServices> m_services;
    std::unique_ptr<ScreenplayDocumentController> m_controller;
    WindowPreparer m_preparer;
};
