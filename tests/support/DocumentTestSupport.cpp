/*
 * Wires a document controller to recording doubles, so that a test can drive documents and then
 * read what they asked of their services. The controller is built on first use, and both opened
 * and untitled documents come from it. Script builders make models that are written to disk,
 * decoded again or swapped in from outside. Where timing matters the test holds work back:
 * semaphores stop the save queue and background page counts, and a promise keeps a question about
 * the file open.
 */
#include "support/DocumentTestSupport.h"

#include "platform/MainThread.h"

#include <QCoro/QCoroFuture>
#include <QFile>

#include <cstdio>

// GoogleTest picks this up for QString in failure messages; otherwise it would print the string as
// a container of characters.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

SaveQueueGate::SaveQueueGate(SerialExecutor& queue)
    : m_semaphore(std::make_shared<QSemaphore>())
{
    // This job blocks the serial queue, so jobs posted after it wait while those posted earlier
    // still run. It holds its own share of the semaphore, which therefore outlives the gate if the
    // job is still waiting.
    queue.post([semaphore = m_semaphore] { semaphore->acquire(); });
}

SaveQueueGate::~SaveQueueGate()
{
    // A test that returns early still frees the queue, which would otherwise stay blocked on the
    // semaphore.
    release();
}

void SaveQueueGate::release()
{
    // Only the first call releases, so an explicit release() followed by the destructor adds one
    // permit, not two.
    if (!std::exchange(m_released, true))
        m_semaphore->release();
}

void VersionRequestLog::record(Request request, Completion done)
{
    {
        QMutexLocker lock(&mutex);
        recorded.append(request);
    }
    // The completion runs outside the lock: the mutex is not recursive, so a completion that calls
    // requests() would otherwise deadlock.
    if (done)
        done(answer.value_or(ScreenplayVersionOutcome{}));
}

QList<ScreenplayVersionRecording::Request> VersionRequestLog::requests() const
{
    QMutexLocker lock(&mutex);
    return recorded;
}

// Every recorder writes into the one log it was made from, so the log must outlive its recorders,
// and calls of several documents mix in one list.
struct RecoveryLog::Recorder : ScreenplayRecoveryRecording {
    explicit Recorder(RecoveryLog& log)
        : log(log)
    {}
    void documentChanged(const QDateTime&) override { log.calls.append(u"changed"_s); }
    void recordNow() override { log.calls.append(u"recordNow"_s); }
    void discard() override { log.calls.append(u"discard"_s); }
    RecoveryLog& log;
};

std::unique_ptr<ScreenplayRecoveryRecording> RecoveryLog::makeRecorder(const QUuid&, double quiet, double longest,
                                                                       ScreenplayRecoverySnapshotProvider provider,
                                                                       ScreenplayRecoveryOutcome)
{
    // These hold the arguments of the latest recorder only; making another overwrites them.
    quietDelay = quiet;
    longestDelay = longest;
    snapshot = std::move(provider);
    return std::make_unique<Recorder>(*this);
}

QCoro::Task<ScreenplayDocumentPrompts::SaveAnswer> ScriptedPrompts::askToSaveChanges(ScreenplayDocument&)
{
    ++saveQuestions;
    co_return saveAnswer;
}

QCoro::Task<bool> ScriptedPrompts::askToCloseAnyway(ScreenplayDocument&)
{
    ++closeQuestions;
    co_return closeAnyway;
}

QCoro::Task<std::optional<QString>> ScriptedPrompts::chooseSaveLocation(ScreenplayDocument&)
{
    co_return saveLocation;
}

QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> ScriptedPrompts::askAboutChangeOnDisk(ScreenplayDocument&)
{
    ++diskQuestions;
    DiskAnswer answer = diskAnswer;
    if (holdDiskQuestion) {
        auto open = std::make_shared<QPromise<DiskAnswer>>();
        // The promise is shared between this coroutine and the member, so it stays alive while the
        // question is open, even after answerDiskQuestion() has emptied the member.
        open->start();
        m_openDiskQuestion = open;
        QFuture<DiskAnswer> answered = open->future();
        co_await answered;
        answer = answered.result();
    }
    // Counted only once the answer is in, so while a question is held diskQuestions is one ahead
    // of diskAnswers.
    ++diskAnswers;
    co_return answer;
}

void ScriptedPrompts::answerDiskQuestion(DiskAnswer answer)
{
    ASSERT_TRUE(m_openDiskQuestion) << "no question about the file is open";
    // The member is emptied before the promise finishes, so a follow-up question can store its own
    // promise without having it cleared here.
    std::shared_ptr<QPromise<DiskAnswer>> open = std::exchange(m_openDiskQuestion, nullptr);
    open->addResult(answer);
    open->finish();
}

QuirewellStats CountingMeasure::stats(const QList<ScreenplayElement>& elements)
{
    // Counts on the main thread never wait, since that is the thread the test needs to release
    // proceed.
    if (!MainThread::isCurrent()) {
        ++state->backgroundCounts;
        if (state->hold) {
            // A test acquires entered to know that a count has begun, then releases proceed once
            // for each count it lets go.
            state->entered.release();
            state->proceed.acquire();
        }
    }
    return measure.stats(elements);
}

DocumentTest::DocumentTest()
    : m_defaults(std::make_unique<Defaults>(m_folder.filePath(u"defaults.ini"_s)))
{}

DocumentTest::~DocumentTest()
{
    // The controller goes first, then the objects it left to deleteLater(), while the defaults,
    // the folder and the doubles they may still use exist.
    m_controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ScreenplayDocumentServices DocumentTest::services()
{
    ScreenplayDocumentServices services;
    services.measure = m_measure;
    services.clock = m_clock;
    services.saveQueue = m_saveQueue;
    services.defaults = m_defaults.get();
    // Read at each call, so a test can switch autosaving after the controller is made. The shared
    // pointers are copied here instead, and replacing such a member later does not reach services
    // already handed out.
    services.autosavesInPlace = [this] { return m_autosavesInPlace; };
    services.stores = {m_recovery, m_versions};
    services.writingStats = m_writingStats;
    services.supportLog = m_supportLog;
    services.analytics = m_analytics;
    services.watchdog = m_watchdog;
    services.importers = m_importers;
    services.recentFiles = m_recentFiles;
    services.windows = m_windows;
    services.prompts = m_prompts;
    services.identity = m_identity;
    return services;
}

ScreenplayDocumentController& DocumentTest::controller()
{
    // Made lazily so that a test can first set members such as m_importers or m_identity.
    if (!m_controller)
        m_controller = std::make_unique<ScreenplayDocumentController>(services());
    return *m_controller;
}

QString DocumentTest::writeScript(const QString& name, const QuirewellDocumentModel& model)
{
    const QString filePath = path(name);
    QFile file(filePath);
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. The file is
    // closed, and so flushed, when it leaves scope.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
    return filePath;
}

ScreenplayDocument* DocumentTest::open(const QString& filePath)
{
    auto opened = await(controller().openDocument(filePath));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().detail.toStdString());
    return opened ? opened->document : nullptr;
}

ScreenplayDocument* DocumentTest::untitled(const QuirewellDocumentModel& model)
{
    ScreenplayDocument* document = controller().makeDocument();
    document->setInitialModel(model);
    return document;
}

QList<ScreenplayElement> DocumentTest::elements(const QStringList& texts)
{
    QList<ScreenplayElement> list;
    // Ids count from 1 and only the first text becomes a heading: three texts give a scene with id
    // 1 and actions with ids 2 and 3.
    for (qsizetype i = 0; i < texts.size(); ++i)
        list.append(ScreenplayElement(i + 1, i == 0 ? u"scene"_s : u"action"_s, texts[i]));
    return list;
}

QuirewellDocumentModel DocumentTest::script(const QStringList& texts)
{
    // A fixed creation time, not the clock's, gives scripts built from the same texts the same
    // date.
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"A Test Script"_s, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    model.elements = elements(texts);
    return model;
}

QuirewellDocumentModel DocumentTest::longScript(int count)
{
    static const QString lines[] = {u"You said that last week."_s, u"Then it's still true."_s,
                                    u"Eleven went out. Nine came back. Count them again, slowly this time."_s};
    QuirewellDocumentModel model = script({});
    qint64 id = 1;
    // Each pass adds 22 elements: a heading, an action and ten pairs of character and dialogue. A
    // count of 50 takes three passes to 66 elements, and the resize then cuts the third scene
    // after its second dialogue.
    for (int scene = 1; model.elements.size() < count; ++scene) {
        model.elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT %1"_s.arg(scene)));
        model.elements.append(ScreenplayElement(
            id++, u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s));
        for (int turn = 0; turn < 10; ++turn) {
            model.elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            model.elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn) % 3]));
        }
    }
    model.elements.resize(count);
    return model;
}

std::expected<QuirewellDocumentModel, ScriptFileError> DocumentTest::readBack(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ScriptFileError{ScriptFileError::Kind::InvalidJSON, filePath, file.errorString()});
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    if (!decoded)
        return std::unexpected(decoded.error());
    // Only the model is handed back; a test that cares about the repairs must decode the file
    // itself.
    return decoded->model;
}

void DocumentTest::changeElsewhere(const QString& filePath, const QuirewellDocumentModel& model)
{
    const QString beside = filePath + u".other"_s;
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value()), 0);
    // Closing flushes the buffered bytes before the rename, so the script's path never shows a
    // half-written file.
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(filePath).constData()), 0);
}

QList<ScreenplayVersionRecording::Request> DocumentTest::versionsOf(ScreenplayVersionKind kind) const
{
    QList<ScreenplayVersionRecording::Request> found;
    for (const auto& request : m_versions->requests())
        if (request.kind == kind)
            found.append(request);
    return found;
}

QList<QuirewellLineageEntry> lineageEntries(std::initializer_list<std::pair<const char*, qint64>> list)
{
    QList<QuirewellLineageEntry> result;
    for (const auto& [tag, revision] : list)
        result.append({QString::fromLatin1(tag), revision});
    return result;
}

// The trip's name becomes the file name, so it must be valid as one. The document must survive
// `away`, since the same pointer is used afterwards, and `theirs` must differ in its elements from
// what the document shows after `back`, or the final wait ends at once and proves nothing.
void DocumentTest::expectTheFileWatchedAgain(const FileRoundTrip& trip, const QuirewellDocumentModel& opened,
                                             const QuirewellDocumentModel& theirs)
{
    SCOPED_TRACE(trip.name);
    const QString file = writeScript(QString::fromUtf8(trip.name) + u".qwg"_s, opened);
    ScreenplayDocument* document = open(file);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->fileWatch()) << "a script file of its own is looked at";

    trip.away(*document);
    EXPECT_EQ(document->fileWatch(), nullptr) << "a script without a file of its own looks at none";
    trip.back(*document, file);
    ASSERT_TRUE(document->fileWatch());
    changeElsewhere(file, theirs);

    // The file's watcher alone: the unedited script shows what the other program wrote.
    waitUntil([&] { return document->model().elements == theirs.elements; });
    EXPECT_FALSE(document->isEdited());
}
