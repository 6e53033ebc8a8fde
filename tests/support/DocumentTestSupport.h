#pragma once

// Test doubles of the services an open document calls, and a fixture that wires them to a document
// controller with a manual clock, a real save queue and the real page measure.
#include "layout/ScreenplayMeasure.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScreenplayDocumentServices.h"
#include "model/NativeDocumentLineage.h"
#include "platform/Defaults.h"
#include "platform/SerialExecutor.h"
#include "shared_adapters/storage/SharedScriptBindings.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QMutex>
#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out);

// Runs a task to its end on a nested event loop.
template<typename T> T await(QCoro::Task<T> task)
{
    return waitForTask(std::move(task));
}

// Processes events until `condition` holds; fails the test after a generous limit.
template<typename Condition> void waitUntil(Condition condition)
{
    EXPECT_TRUE(QTest::qWaitFor(condition, 10'000));
}

// The jobs of the save queue wait until released, so a test can act while saves are in flight.
class SaveQueueGate {
public:
    explicit SaveQueueGate(SerialExecutor& queue);
    ~SaveQueueGate();
    void release();

private:
    std::shared_ptr<QSemaphore> m_semaphore;
    bool m_released = false;
};

struct VersionRequestLog : ScreenplayVersionRecording {
    void record(Request request, Completion done) override;
    void moveVersions(const QString& from, const QString& to) override
    {
        QMutexLocker lock(&mutex);
        moves.append({from, to});
    }
    void flush() override {}
    QList<Request> requests() const;

    mutable QMutex mutex;
    QList<Request> recorded;
    QList<std::pair<QString, QString>> moves;
    std::optional<ScreenplayVersionOutcome> answer; // what `done` receives; Recorded when unset
};

struct RecoveryLog : ScreenplayRecoveryRecorders {
    struct Recorder;
    std::unique_ptr<ScreenplayRecoveryRecording> makeRecorder(const QUuid&, double quietDelay, double longestDelay,
                                                              ScreenplayRecoverySnapshotProvider snapshot,
                                                              ScreenplayRecoveryOutcome outcome) override;
    void flush() override {}

    QStringList calls; // "changed", "recordNow", "discard"
    double quietDelay = 0;
    double longestDelay = 0;
    ScreenplayRecoverySnapshotProvider snapshot;
};

struct WritingStatsLog : WritingStatsRecording {
    struct Entry {
        QString documentID;
        qint64 words;
        qint64 pages;
        int timeoutMinutes;
    };
    void record(const QString& documentID, qint64 words, qint64 pages, const QDateTime&, int timeoutMinutes) override
    {
        entries.append({documentID, words, pages, timeoutMinutes});
    }
    QList<Entry> entries;
};

struct SupportLogEntries : SupportLogRecording {
    void record(const QString& errorName, const QDateTime&) override
    {
        QMutexLocker lock(&mutex);
        names.append(errorName);
    }
    QStringList recordedNames() const
    {
        QMutexLocker lock(&mutex);
        return names;
    }
    mutable QMutex mutex;
    QStringList names;
};

struct OperationLog : MainOperationWatch {
    void during(QLatin1StringView operation, const std::function<void()>& work) override
    {
        operations.append(QString(operation));
        work();
    }
    QStringList operations;
};

struct AnalyticsLog : AnalyticsCapture {
    void capture(const QString& event, const QMap<QString, QString>& properties) override
    {
        events.append({event, properties});
    }
    QList<std::pair<QString, QMap<QString, QString>>> events;
};

struct RecentFilesLog : RecentScreenplayRecording {
    void record(const QString& path) override { paths.append(path); }
    QStringList paths;
};

// Windows are plain objects here; the document owns them.
struct WindowLog : ScreenplayDocumentWindows {
    QObject* makeWindow(ScreenplayDocument&, const std::optional<QString>& importedName) override
    {
        importedNames.append(importedName);
        auto* window = new QObject();
        window->setObjectName(u"window"_s);
        return window;
    }
    QList<std::optional<QString>> importedNames;
};

// Answers the document's questions as a test sets them, and counts them.
struct ScriptedPrompts : ScreenplayDocumentPrompts {
    QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument&) override;
    QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument&) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(ScreenplayDocument&) override;
    void presentError(ScreenplayDocument*, const ScreenplayDocumentError& error) override
    {
        errors.append(error.message);
    }
    // Answers `diskAnswer`; with `holdDiskQuestion` the question stays open until answerDiskQuestion().
    QCoro::Task<DiskAnswer> askAboutChangeOnDisk(ScreenplayDocument&) override;
    void answerDiskQuestion(DiskAnswer answer);

    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    bool closeAnyway = false;
    std::optional<QString> saveLocation;
    int saveQuestions = 0;
    int closeQuestions = 0;
    QStringList errors;
    DiskAnswer diskAnswer = DiskAnswer::Cancel;
    bool holdDiskQuestion = false;
    int diskQuestions = 0;
    int diskAnswers = 0; // questions whose answer went back to the document

private:
    std::shared_ptr<QPromise<DiskAnswer>> m_openDiskQuestion;
};

struct FakeSharedWindow : DocumentSharedWindow {
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return label; }
    void observe(QObject* window) override { observed.append(window); }
    QCoro::Task<bool> asksBeforeClosing() override
    {
        ++asked;
        co_return atRisk;
    }
    QCoro::Task<void> close() override
    {
        ++closes;
        co_return;
    }
    DocumentSharedBoard* beatBoard() const override { return boardSide; }

    NativeSharedPolicyReading reading;
    DocumentSharedBoard* boardSide = nullptr;
    QString label = u"Shared"_s;
    bool atRisk = false;
    int asked = 0;
    int closes = 0;
    QList<QObject*> observed;
};

struct FakeSharedEditor : SharedTextBinding {
    struct Change {
        std::optional<EditedRange> range;
        QList<ScreenplayElement> previous;
        QList<ScreenplayElement> next;
    };
    void localChange(std::optional<EditedRange> range, const ScreenplayElementList& previous,
                     const ScreenplayElementList& next) override
    {
        changes.append({range, previous, next});
    }
    QList<Change> changes;
};

struct FakeSharedFields : SharedFieldBinding {
    void localChange() override { ++changes; }
    int changes = 0;
};

// The lineage lookup, answering as a test sets it and noting the ids it was asked about.
struct FakeLineage : NativeDocumentLineage {
    Resolution resolve(const QString& id) const override
    {
        asked.append(id);
        return answer;
    }
    Resolution answer = Resolution::keep();
    mutable QStringList asked;
};

// The moves of what the writing history and the Listen settings keep under a script's id.
struct MoveLog : WritingHistoryMoving, ListenSettingsMoving {
    void moveHistory(const QString& from, const QString& to) override { history.append({from, to}); }
    void moveSaved(const QString& from, const QString& to) override { listen.append({from, to}); }
    QList<std::pair<QString, QString>> history;
    QList<std::pair<QString, QString>> listen;
};

// Lineage entries from tags and revisions.
QList<QuirewellLineageEntry> lineageEntries(std::initializer_list<std::pair<const char*, qint64>> list);

// The real page measure, counting the measurements made off the main thread; with `hold` set, each of
// those waits until the test lets it go.
struct CountingMeasure {
    struct State {
        std::atomic<int> backgroundCounts = 0;
        std::atomic<bool> hold = false;
        QSemaphore entered;
        QSemaphore proceed;
    };

    QuirewellStats stats(const QList<ScreenplayElement>& elements);

    std::shared_ptr<State> state = std::make_shared<State>();
    ScreenplayMeasure measure;
};

// A controller over the doubles above, in a temporary folder.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest();
    ~DocumentTest() override;

    ScreenplayDocumentServices services();
    ScreenplayDocumentController& controller();

    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Writes `model` as a script file and answers its path.
    QString writeScript(const QString& name, const QuirewellDocumentModel& model);
    // Opens a file through the controller; fails the test when it can't be read.
    ScreenplayDocument* open(const QString& filePath);
    // A new untitled document holding `model`, not edited.
    ScreenplayDocument* untitled(const QuirewellDocumentModel& model);
    static QuirewellDocumentModel script(const QStringList& texts);
    // A feature-length script: scenes of action and dialogue, `count` elements in all.
    static QuirewellDocumentModel longScript(int count);
    static QList<ScreenplayElement> elements(const QStringList& texts);
    static std::expected<QuirewellDocumentModel, ScriptFileError> readBack(const QString& filePath);
    // Another program writes `model` beside the script's file and renames it over the file.
    static void changeElsewhere(const QString& filePath, const QuirewellDocumentModel& model);
    // The versions the document asked the version store to keep, of `kind`.
    QList<ScreenplayVersionRecording::Request> versionsOf(ScreenplayVersionKind kind) const;

    // A way for a script to stop being a file of its own (`away`) and to become one again (`back`, given
    // its file).
    struct FileRoundTrip {
        const char* name;
        std::function<void(ScreenplayDocument&)> away;
        std::function<void(ScreenplayDocument&, const QString&)> back;
    };
    // Opens `opened` from a file of its own, which is watched; takes it away, when nothing is watched;
    // brings it back, watched again: another program's `theirs` then reaches the unedited script.
    void expectTheFileWatchedAgain(const FileRoundTrip& trip, const QuirewellDocumentModel& opened,
                                   const QuirewellDocumentModel& theirs);

    QTemporaryDir m_folder;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<SerialExecutor> m_saveQueue = std::make_shared<SerialExecutor>(u"test saves"_s);
    std::unique_ptr<Defaults> m_defaults;
    bool m_autosavesInPlace = true;
    ScriptMeasure m_measure{ScreenplayMeasure()};
    std::shared_ptr<VersionRequestLog> m_versions = std::make_shared<VersionRequestLog>();
    std::shared_ptr<RecoveryLog> m_recovery = std::make_shared<RecoveryLog>();
    std::shared_ptr<WritingStatsLog> m_writingStats = std::make_shared<WritingStatsLog>();
    std::shared_ptr<SupportLogEntries> m_supportLog = std::make_shared<SupportLogEntries>();
    std::shared_ptr<AnalyticsLog> m_analytics = std::make_shared<AnalyticsLog>();
    std::shared_ptr<OperationLog> m_watchdog = std::make_shared<OperationLog>();
    std::shared_ptr<RecentFilesLog> m_recentFiles = std::make_shared<RecentFilesLog>();
    std::shared_ptr<WindowLog> m_windows = std::make_shared<WindowLog>();
    std::shared_ptr<ScriptedPrompts> m_prompts = std::make_shared<ScriptedPrompts>();
    std::shared_ptr<ScriptImporting> m_importers;
    DocumentIdentityServices m_identity;

private:
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};
