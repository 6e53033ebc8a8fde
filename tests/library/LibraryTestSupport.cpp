/*
 * Stands in for what the library works with, so tests decide when scans end and what opening a
 * script or choosing a file answers. The recorders keep each call and then signal it, for a spy to
 * wait on with arrived(). Scans either finish at once or are held until a test delivers them by
 * index. LibraryHome writes dated files under its own root and hands out services over them.
 */
#include "LibraryTestSupport.h"

#include "layout/ScreenplayMeasure.h"

#include <QCoro/QCoroFuture>
#include <QFuture>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// The path is recorded even when the call fails, and failure stays set, so later calls fail too.
QCoro::Task<std::expected<void, LocalLibraryError>> RecordingOpening::open(QString path)
{
    opened.append(path);
    if (failure)
        co_return std::unexpected(*failure);
    co_return {};
}

void RecordingOpening::showCreated(const QString& path, const QuirewellDocumentModel& model)
{
    created.append({path, model});
    Q_EMIT didShowCreated();
}

void RecordingDesktop::showError(const LocalLibraryError& error)
{
    errors.append(error);
    Q_EMIT didShowError();
}

std::optional<QString> RecordingDesktop::chooseScriptFile()
{
    ++panelsShown;
    return chosenFile;
}

namespace {

QCoro::Task<LocalDocumentLibrary::ScanResult> awaitScan(QFuture<LocalDocumentLibrary::ScanResult> future)
{
    co_return co_await future;
}

QCoro::Task<LocalDocumentLibrary::ScanResult> finishedScan(LocalDocumentLibrary::ScanResult result)
{
    co_return result;
}

} // namespace

LocalDocumentLibrary::ScanRunner ManualScans::runner()
{
    return [this](LocalDocumentLibrary::ScanJob job) {
        auto promise = std::make_shared<QPromise<LocalDocumentLibrary::ScanResult>>();
        promise->start();
        QFuture<LocalDocumentLibrary::ScanResult> future = promise->future();
        // Keeps the promise alive: a QPromise destroyed unfinished cancels its future. The runner
        // captures this object, which must outlive it.
        m_scans.push_back({std::move(job), promise, std::nullopt});
        return awaitScan(future);
    };
}

void ManualScans::run(int index)
{
    Scan& scan = m_scans.at(size_t(index));
    // The job runs once, so run() followed by deliver() hands over the files as they were at
    // run().
    if (!scan.result)
        scan.result = scan.job();
}

void ManualScans::deliver(int index)
{
    run(index);
    Scan& scan = m_scans.at(size_t(index));
    scan.promise->addResult(*scan.result);
    scan.promise->finish();
    drainEvents();
}

LocalDocumentLibrary::ScanRunner immediateScans()
{
    return [](LocalDocumentLibrary::ScanJob job) { return finishedScan(job()); };
}

void drainEvents()
{
    // Work posted in one round is handled in the next. Deferred deletions need their own call
    // outside an event loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool arrived(QSignalSpy& spy)
{
    // wait() notices only signals that come after it is called.
    return !spy.isEmpty() || spy.wait();
}

LibraryHome::LibraryHome()
    : m_defaults(std::make_unique<Defaults>(m_root.filePath(QStringLiteral("defaults.ini"))))
{}

// Creates missing folders, replaces an existing file, and returns an empty path if it cannot be
// opened.
QString LibraryHome::writeFile(const QString& path, const QDateTime& modifiedAt, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(contents);
    file.flush(); // a later flush would set the time again
    file.setFileTime(modifiedAt, QFileDevice::FileModificationTime);
    file.close();
    return path;
}

// The title is the file name without its extension: Pilot.qwg gives Pilot.
QString LibraryHome::writeScript(const QString& path, const QDateTime& modifiedAt)
{
    const QuirewellDocumentModel model = QuirewellDocumentModel::blank(QFileInfo(path).completeBaseName(), modifiedAt);
    return writeFile(path, modifiedAt,
                     model.encoded(&ScreenplayMeasure::oneOffStats, modifiedAt).value_or(QByteArray()));
}

LocalDocumentLibrary::Services LibraryHome::services(RecordingOpening& opening, RecordingDesktop& desktop,
                                                     LocalDocumentLibrary::ScanRunner runScan)
{
    LocalDocumentLibrary::Services services;
    services.defaults = m_defaults.get();
    services.opening = &opening;
    services.desktop = &desktop;
    services.documentsFolder = documents();
    services.runScan = std::move(runScan);
    return services;
}

// at(10) is 09:10 and at(1440) is 09:00 the next day; negative minutes go back.
QDateTime at(int minutesAfterBase)
{
    return QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(minutesAfterBase) * 60);
}
