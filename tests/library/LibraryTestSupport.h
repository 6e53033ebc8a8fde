#pragma once

#include "library/LocalDocumentLibrary.h"
#include "library/LocalDocumentOpening.h"
#include "library/LocalLibraryDesktop.h"
#include "library/LocalLibraryError.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/Defaults.h"
#include "platform/QtPrinters.h" // readable QString and QDateTime in failures

#include <QDateTime>
#include <QObject>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Records what the library asks of the document controller, and answers opens with `failure` when set.
class RecordingOpening : public QObject, public LocalDocumentOpening {
    Q_OBJECT

public:
    QStringList opened;
    QList<std::pair<QString, QuirewellDocumentModel>> created;
    QStringList noted;
    QStringList controllerRecents;
    std::optional<LocalLibraryError> failure;

    QCoro::Task<std::expected<void, LocalLibraryError>> open(QString path) override;
    void showCreated(const QString& path, const QuirewellDocumentModel& model) override;
    QStringList recentDocumentPaths() const override { return controllerRecents; }
    void noteRecentDocument(const QString& path) override { noted.append(path); }

Q_SIGNALS:
    void didShowCreated();
};

// Records alerts and file-manager requests; the open panel answers with `chosenFile`.
class RecordingDesktop : public QObject, public LocalLibraryDesktop {
    Q_OBJECT

public:
    QList<LocalLibraryError> errors;
    std::optional<QString> chosenFile;
    int panelsShown = 0;
    QStringList openedFolders;
    QStringList revealedFiles;

    void showError(const LocalLibraryError& error) override;
    std::optional<QString> chooseScriptFile() override;
    void openFolder(const QString& path) override { openedFolders.append(path); }
    void revealFile(const QString& path) override { revealedFiles.append(path); }

Q_SIGNALS:
    void didShowError();
};

// Scans that run and arrive only when a test says so, in the order it chooses.
class ManualScans {
public:
    LocalDocumentLibrary::ScanRunner runner();

    int pendingCount() const { return int(m_scans.size()); }
    // Runs the scan numbered `index` (in order of starting) now, keeping its result back.
    void run(int index);
    // Hands the result of scan `index` (run first if it has not been) to the library.
    void deliver(int index);

private:
    struct Scan {
        LocalDocumentLibrary::ScanJob job;
        std::shared_ptr<QPromise<LocalDocumentLibrary::ScanResult>> promise;
        std::optional<LocalDocumentLibrary::ScanResult> result;
    };
    std::vector<Scan> m_scans;
};

// Scans on the calling thread, so a refresh has published before refresh() returns.
LocalDocumentLibrary::ScanRunner immediateScans();

// Lets queued deliveries (finished futures, posted calls) run.
void drainEvents();

// Whether the spied signal has come, waiting for it when it has not yet: work that finishes on another
// thread before its caller awaits it reports at once.
bool arrived(QSignalSpy& spy);

// A writer's home for one test: a Documents folder, a folder elsewhere, and defaults of its own.
class LibraryHome {
public:
    LibraryHome();

    QString documents() const { return m_root.filePath(QStringLiteral("Documents")); }
    QString screenplays() const { return documents() + QStringLiteral("/Quirewell"); }
    QString elsewhere() const { return m_root.filePath(QStringLiteral("Elsewhere")); }
    Defaults& defaults() { return *m_defaults; }

    // Writes a file (its folder made when missing) modified at `modifiedAt`; returns its path.
    QString writeFile(const QString& path, const QDateTime& modifiedAt, const QByteArray& contents = "x");
    // A script file holding a blank script titled after the file.
    QString writeScript(const QString& path, const QDateTime& modifiedAt);

    LocalDocumentLibrary::Services services(RecordingOpening& opening, RecordingDesktop& desktop,
                                            LocalDocumentLibrary::ScanRunner runScan);

private:
    QTemporaryDir m_root;
    std::unique_ptr<Defaults> m_defaults;
};

// A fixed moment for modification times.
QDateTime at(int minutesAfterBase);
