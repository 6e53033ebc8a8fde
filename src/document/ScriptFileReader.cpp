#include "document/ScriptFileReader.h"

#include "document/ScreenplayDocumentServices.h"
#include "model/ScriptFileLimits.h"
#include "platform/Async.h"
#include "platform/BoundedFileRead.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QMutex>

namespace {

// Progress reports of an import, handed from the importer's thread to the main thread in order.
class ImportProgressReports {
public:
    void add(int done, int total)
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append({done, total});
    }
    QList<std::pair<int, int>> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_pending, {});
    }

private:
    QMutex m_mutex;
    QList<std::pair<int, int>> m_pending;
};

struct FileContents {
    QByteArray data;
    std::optional<QDateTime> modified;
    std::optional<ScriptFileStamp> stamp; // the file as read, for noticing a later change by another program
    QString error;                        // empty when read
    bool refused = false;                 // too large, or no regular file: not a script, whatever it holds
};

FileContents readWholeFile(const QString& path)
{
    expectOffMainThread("reading a script file");
    FileContents contents;
    // Stamped before the read, so that a write landing during it is noticed later rather than missed.
    contents.stamp = ScriptFileStamp::of(path);
    auto bytes = readBoundedFile(path, maximumScriptFileBytes);
    if (!bytes) {
        contents.error = bytes.error().detail;
        contents.refused = bytes.error().kind != BoundedReadError::Kind::Unreadable;
        return contents;
    }
    contents.data = std::move(*bytes);
    if (contents.stamp)
        contents.stamp->digest = ScriptFileStamp::digestOf(contents.data);
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    if (modified.isValid())
        contents.modified = modified.toUTC();
    return contents;
}

QString outOfMemory()
{
    return QStringLiteral("not enough memory to read it");
}

std::optional<ScreenplayDocumentError> readFailure(const QString& path, const FileContents& contents)
{
    if (contents.error.isEmpty())
        return std::nullopt;
    if (contents.refused) {
        ScriptFileError error = ScriptFileError::corruptFile();
        error.detail = contents.error;
        return ScreenplayDocumentError::notAScript(error, path);
    }
    return ScreenplayDocumentError::unreadable(path, contents.error);
}

QCoro::Task<std::expected<ScriptFileRead, ScreenplayDocumentError>> readNative(QString path)
{
    // Reading and decoding touch only their own values, so both run off the main thread.
    struct Read {
        FileContents contents;
        std::optional<std::expected<QuirewellDocumentModel::Decoded, ScriptFileError>> decoded;
    };
    auto job = [path] {
        Read read{readWholeFile(path), std::nullopt};
        if (read.contents.error.isEmpty()) {
            try {
                read.decoded = QuirewellDocumentModel::decodeReportingRepairs(read.contents.data);
            } catch (const std::bad_alloc&) {
                read.contents.error = outOfMemory();
            }
            read.contents.data.clear();
        }
        return read;
    };
    // Jobs are named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto reading = runInBackground(std::move(job));
    Read result = co_await reading;
    if (auto failure = readFailure(path, result.contents))
        co_return std::unexpected(*failure);
    if (!*result.decoded)
        co_return std::unexpected(ScreenplayDocumentError::notAScript(result.decoded->error(), path));
    ScriptFileRead read;
    read.model = std::move(result.decoded->value().model);
    read.repairedBeatIDs = result.decoded->value().repairedBeatIDs;
    read.stamp = result.contents.stamp;
    read.modified = result.contents.modified;
    co_return read;
}

QCoro::Task<std::expected<ScriptFileRead, ScreenplayDocumentError>>
readImport(QString path, QString extension, QString type, std::shared_ptr<ScriptImporting> importers,
           ScriptFileReader::Progress progressed)
{
    if (!importers)
        co_return std::unexpected(ScreenplayDocumentError::unsupportedType(path));

    enum class Reader {
        Fdx,
        FileImport,
        Fountain
    };
    const Reader reader = extension == u"fdx" || (type.contains(u"final draft")) ? Reader::Fdx
        : extension == u"pdf" || extension == u"docx"                            ? Reader::FileImport
                                                                                 : Reader::Fountain;
    // The importer reports from its own thread; the reader's caller hears of it on the main thread, every
    // report before the import's end, even when the import ends before the main thread got to its reports.
    auto reports = std::make_shared<ImportProgressReports>();
    auto deliverReports = [reports, progressed] {
        for (const auto& [done, total] : reports->take())
            if (progressed)
                progressed(done, total);
    };
    ScriptImporting::Progress progress = [reports, deliverReports](int done, int total) {
        reports->add(done, total);
        MainThread::post(deliverReports);
    };
    auto job = [importers, path, reader,
                progress]() -> std::expected<ScriptImporting::Imported, ScreenplayDocumentError> {
        try {
            if (reader == Reader::FileImport)
                return importers->fileImport(path, progress);
            const FileContents contents = readWholeFile(path);
            if (auto failure = readFailure(path, contents))
                return std::unexpected(*failure);
            auto model =
                reader == Reader::Fdx ? importers->fdx(contents.data, path) : importers->fountain(contents.data, path);
            if (!model)
                return std::unexpected(model.error());
            return ScriptImporting::Imported{std::move(*model), QString()};
        } catch (const std::bad_alloc&) {
            return std::unexpected(ScreenplayDocumentError::unreadable(path, outOfMemory()));
        }
    };
    // A Word or PDF import may take a while: its progress shows from the start, before a page is done.
    if (reader == Reader::FileImport && progressed)
        progressed(0, 0);
    auto importing = runInBackground(std::move(job));
    auto imported = co_await importing;
    deliverReports();
    if (!imported)
        co_return std::unexpected(imported.error());
    ScriptFileRead read;
    read.model = std::move(imported->model);
    read.imported = true;
    if (reader == Reader::FileImport)
        read.importNotice = imported->notice;
    co_return read;
}

std::expected<ScriptFileVersion, ScreenplayDocumentError> readVersion(const QString& path, const QByteArray& noted)
{
    expectOffMainThread("reading a script file changed on disk");
    // Stamped before the read: a write that lands during it leaves a stamp older than the bytes, so the
    // next look reads the file again rather than missing that write.
    std::optional<ScriptFileStamp> stamp = ScriptFileStamp::of(path);
    if (!stamp)
        return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the file is gone")));
    auto bytes = readBoundedFile(path, maximumScriptFileBytes);
    if (!bytes) {
        if (bytes.error().kind == BoundedReadError::Kind::Unreadable)
            return std::unexpected(ScreenplayDocumentError::unreadable(path, bytes.error().detail));
        ScriptFileError refused = ScriptFileError::corruptFile();
        refused.detail = bytes.error().detail;
        return std::unexpected(ScreenplayDocumentError::notAScript(refused, path));
    }
    stamp->digest = ScriptFileStamp::digestOf(*bytes);
    ScriptFileVersion version{*stamp, std::nullopt,
                              QDateTime::fromMSecsSinceEpoch(stamp->modifiedNs / 1'000'000, Qt::UTC)};
    if (version.stamp.digest == noted)
        return version;
    try {
        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(*bytes);
        if (!decoded)
            return std::unexpected(ScreenplayDocumentError::notAScript(decoded.error(), path));
        version.model = std::move(decoded->model);
    } catch (const std::bad_alloc&) {
        return std::unexpected(
            ScreenplayDocumentError::unreadable(path, QStringLiteral("not enough memory to read it")));
    }
    return version;
}

} // namespace

QCoro::Task<std::expected<ScriptFileRead, ScreenplayDocumentError>>
ScriptFileReader::read(QString path, QString typeName, std::shared_ptr<ScriptImporting> importers, Progress progress)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const QString type = typeName.toLower();
    const bool native = extension != u"fdx" && !type.contains(u"final draft") && extension != u"pdf"
        && extension != u"docx" && extension != u"fountain" && extension != u"txt" && !type.contains(u"fountain");
    if (native) {
        auto reading = readNative(std::move(path));
        co_return co_await reading;
    }
    auto importing = readImport(std::move(path), extension, type, std::move(importers), std::move(progress));
    co_return co_await importing;
}

QCoro::Task<std::expected<ScriptFileVersion, ScreenplayDocumentError>>
ScriptFileReader::readVersionOnDisk(QString path, QByteArray noted)
{
    auto job = [path, noted] { return readVersion(path, noted); };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto reading = runInBackground(std::move(job));
    co_return co_await reading;
}
