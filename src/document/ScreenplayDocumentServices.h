#pragma once

#include "document/DocumentIdentityServices.h"
#include "platform/MainOperationWatch.h"
#include "reporting/support/SupportLogRecording.h"
#include "model/QuirewellDocumentModel.h"
#include "document/ScreenplayDocumentStores.h"
#include "document/ScriptMeasure.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QMap>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

// The application-wide services an open document calls. Each is a small interface that a higher area
// implements (writing stats, the support log, the watchdog, analytics, the importers, the local library,
// the document window), so the document never depends on those areas. The application fills one
// ScreenplayDocumentServices and hands it to the document controller; a service left empty is one that
// is not available, and the document goes without it.

class Defaults;
class NativeSharedClock;
class QObject;
class ScreenplayDocument;
class ScreenplayDocumentPrompts;
class SerialExecutor;
struct ScreenplayDocumentError;

// Adds the words and pages written since the previous record of a script to its writing history.
class WritingStatsRecording {
public:
    virtual ~WritingStatsRecording() = default;
    virtual void record(const QString& documentID, qint64 words, qint64 pages, const QDateTime& date,
                        int timeoutMinutes) = 0;
};

// Records a usage event with its properties; dropped unless the writer consented.
class AnalyticsCapture {
public:
    virtual ~AnalyticsCapture() = default;
    virtual void capture(const QString& event, const QMap<QString, QString>& properties) = 0;
};

// The readers of other script formats. Each runs off the main thread and may be slow.
class ScriptImporting {
public:
    struct Imported {
        QuirewellDocumentModel model;
        QString notice; // what the import did, for the writer
    };
    // How far a long import has come: pages done of pages in all. Called on the importing thread.
    using Progress = std::function<void(int done, int total)>;

    virtual ~ScriptImporting() = default;
    virtual std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fdx(const QByteArray& data,
                                                                               const QString& path) = 0;
    virtual std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fountain(const QByteArray& data,
                                                                                    const QString& path) = 0;
    // A Word ("docx") or PDF file; `progress` may be empty.
    virtual std::expected<Imported, ScreenplayDocumentError> fileImport(const QString& path,
                                                                        const Progress& progress) = 0;
};

// The local library's list of recent scripts.
class RecentScreenplayRecording {
public:
    virtual ~RecentScreenplayRecording() = default;
    virtual void record(const QString& path) = 0;
};

// Makes the window of an open document. The window belongs to the document and closes with it.
class ScreenplayDocumentWindows {
public:
    virtual ~ScreenplayDocumentWindows() = default;
    // `importedName` is the name of the file an import was read from, without its extension.
    virtual QObject* makeWindow(ScreenplayDocument& document, const std::optional<QString>& importedName) = 0;
};

struct ScreenplayDocumentServices {
    // Copied into every document; the layout area's measure in the application.
    ScriptMeasure measure;
    // The current time and later actions.
    std::shared_ptr<NativeSharedClock> clock;
    // Where script files are written, one at a time, in the order saves began.
    std::shared_ptr<SerialExecutor> saveQueue;
    // The writer's defaults (writing-stats timeout).
    Defaults* defaults = nullptr;
    // Whether open scripts are saved in place automatically.
    std::function<bool()> autosavesInPlace;

    ScreenplayDocumentStores stores;
    std::shared_ptr<WritingStatsRecording> writingStats;
    std::shared_ptr<SupportLogRecording> supportLog;
    std::shared_ptr<MainOperationWatch> watchdog;
    std::shared_ptr<AnalyticsCapture> analytics;
    std::shared_ptr<ScriptImporting> importers;
    std::shared_ptr<RecentScreenplayRecording> recentFiles;
    std::shared_ptr<ScreenplayDocumentWindows> windows;
    std::shared_ptr<ScreenplayDocumentPrompts> prompts;
    // The lineage lookup and the stores a new script id moves.
    DocumentIdentityServices identity;
    // The open script whose file is at `path`, if any: a save never writes over another open script's file.
    // Given by the controller to the documents it makes.
    std::function<const ScreenplayDocument*(const QString& path)> openScriptAt;
};
