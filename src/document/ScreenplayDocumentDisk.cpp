// The script's file on disk: noticing a change another program made to it (when the window comes forward,
// when the file's watcher fires, before every save), taking the file's version or asking the writer, and
// watching the file while the script has a window.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileReader.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPromise>
#include <QUndoStack>


void ScreenplayDocument::checkFileOnDisk(bool mayAsk)
{
    // A cloud or shared script has no file of its own; a save under way looks for itself before it writes.
    if (m_closed || m_filePath.isEmpty() || !m_scriptStorage->ownsFile())
        return;
    if (m_savesRunning > 0 || m_diskQuestion)
        return;
    // An edited script only ever asks: without asking there is nothing to do until the window comes forward.
    if (!mayAsk && isEdited() && !m_reviewingDisk)
        return;
    if (m_reviewingDisk) {
        // The watcher's look is under way as the window comes forward: that look asks.
        m_reviewMayAsk = m_reviewMayAsk || mayAsk;
        return;
    }
    if (!m_onDisk->statMoved())
        return;
    m_reviewMayAsk = mayAsk;
    reviewFileOnDisk();
}

QCoro::Task<void> ScreenplayDocument::reviewFileOnDisk()
{
    QPointer<ScreenplayDocument> self(this);
    std::shared_ptr<ScriptFileOnDisk> onDisk = m_onDisk;
    const QString path = m_filePath;
    const quint64 notes = onDisk->notes();
    const std::optional<ScriptFileStamp> noted = onDisk->known();
    m_reviewingDisk = true;
    auto reading = ScriptFileReader::readVersionOnDisk(path, noted ? noted->digest : QByteArray());
    auto version = co_await reading;
    if (!self)
        co_return;
    m_reviewingDisk = false;
    // A save, a read or another look noted the file meanwhile: this reading may be older than the file.
    if (m_closed || path != m_filePath || m_savesRunning > 0 || onDisk->notes() != notes)
        co_return;
    if (!version) {
        // Perhaps half written by the other program: the next look reads it again.
        qCInfo(lcDocument) << "a script file changed on disk could not be read:" << version.error().detail;
        co_return;
    }
    if (!version->model) {
        onDisk->note(path, version->stamp); // only its stat moved
        co_return;
    }
    if (!isEdited()) {
        showVersionOnDisk(std::move(*version->model), version->stamp, version->modified);
        co_return;
    }
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    if (!m_reviewMayAsk || !prompts || m_diskQuestion || !onDisk->askOnce(version->stamp))
        co_return;
    const auto answer = co_await askAboutDisk();
    if (!self)
        co_return;
    // Whatever changed while the writer read the question is looked at again the next time.
    if (m_closed || path != m_filePath || onDisk->notes() != notes)
        co_return;
    switch (answer) {
    case ScreenplayDocumentPrompts::DiskAnswer::KeepMine: {
        onDisk->overwriteChange(version->stamp);
        // The answer says the window's version goes over the file: it does now, not at some later save, so
        // the other program (or instance) reads the writer's version from here on.
        auto saving = saveDocument(SaveOperation::Save);
        co_await saving;
        break;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::TakeDisk: {
        if (ScriptFileStamp::of(path).value_or(ScriptFileStamp{}).sameStat(version->stamp)) {
            showVersionOnDisk(std::move(*version->model), version->stamp, version->modified);
            break;
        }
        // Changed again while the writer read the question: what is there now.
        auto taken = co_await takeVersionOnDisk();
        if (self && !taken)
            prompts->presentError(this, taken.error());
        break;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::Cancel:
        break;
    }
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>>
ScreenplayDocument::settleChangeOnDisk(QString path, QString typeName, SaveOperation operation)
{
    const auto refused = std::unexpected(ScreenplayDocumentError::changedOnDisk(path));
    QPointer<ScreenplayDocument> self(this);
    if (!isEdited()) {
        // Nothing here that the file lacks: the window shows the other program's version instead.
        auto taking = takeVersionOnDisk();
        co_await taking;
        co_return refused;
    }
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    if (!prompts)
        co_return refused;
    // An autosave asks about a change once, and never beside an open question: until the writer saves, the
    // recovery copy keeps their words.
    const bool firstAsked = m_onDisk->askOnce();
    if (operation == SaveOperation::AutosaveInPlace && (!firstAsked || m_diskQuestion))
        co_return refused;
    // A question already open (the window came forward just before) is this save's question too.
    const auto answer = co_await askAboutDisk();
    if (!self)
        co_return refused;
    switch (answer) {
    case ScreenplayDocumentPrompts::DiskAnswer::KeepMine:
        m_onDisk->overwriteChange();
        co_return co_await save(std::move(path), std::move(typeName), operation);
    case ScreenplayDocumentPrompts::DiskAnswer::TakeDisk: {
        auto taken = co_await takeVersionOnDisk();
        if (!self)
            co_return refused;
        if (!taken && prompts)
            prompts->presentError(this, taken.error());
        co_return refused;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::Cancel:
        break;
    }
    co_return refused;
}

QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> ScreenplayDocument::askAboutDisk()
{
    using DiskAnswer = ScreenplayDocumentPrompts::DiskAnswer;
    if (std::shared_ptr<QPromise<DiskAnswer>> open = m_diskQuestion) {
        QFuture<DiskAnswer> answered = open->future();
        co_await answered;
        co_return answered.resultCount() > 0 ? answered.result() : DiskAnswer::Cancel;
    }
    std::shared_ptr<ScreenplayDocumentPrompts> prompts = m_services.prompts;
    if (!prompts)
        co_return DiskAnswer::Cancel;
    QPointer<ScreenplayDocument> self(this);
    auto question = std::make_shared<QPromise<DiskAnswer>>();
    question->start();
    m_diskQuestion = question;
    const DiskAnswer answer = co_await prompts->askAboutChangeOnDisk(*this);
    if (self)
        m_diskQuestion.reset();
    question->addResult(answer);
    question->finish();
    co_return answer;
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScreenplayDocument::takeVersionOnDisk()
{
    QPointer<ScreenplayDocument> self(this);
    const QString path = m_filePath;
    auto reading = ScriptFileReader::readVersionOnDisk(path, {});
    auto version = co_await reading;
    if (!self)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the document closed")));
    if (!version)
        co_return std::unexpected(version.error());
    if (m_closed || path != m_filePath)
        co_return {};
    showVersionOnDisk(std::move(*version->model), version->stamp, version->modified);
    co_return {};
}

void ScreenplayDocument::showVersionOnDisk(QuirewellDocumentModel model, const ScriptFileStamp& stamp,
                                           std::optional<QDateTime> modified)
{
    // The writer's words stay within reach: the version they had is kept before the file's replaces it.
    if (isEdited())
        recordVersion(m_model, ScreenplayVersionKind::BeforeRestoring, versionTitle(), m_filePath, std::nullopt);
    std::optional<ScriptChange> change;
    during(QLatin1StringView("document_open"), [&] {
        m_history.undoStack()->clear();
        change = replaceModel(std::move(model), ScriptChange::Origin::FileOnDisk);
        m_lastSuccessfulSaveAt = modified;
    });
    m_onDisk->note(m_filePath, stamp);
    m_history.startNewState();
    applySavedState(m_history.state());
    if (ScreenplayRecoveryRecording* recorder = recovery())
        recorder->discard();
    recordVersion(m_model, ScreenplayVersionKind::Opened, versionTitle(), m_filePath, std::nullopt);
    publish(change.value_or(ScriptChange{}));
    // The file's save time came with it.
    Q_EMIT changed();
}

void ScreenplayDocument::watchFile()
{
    const bool ownFile = !m_filePath.isEmpty() && m_scriptStorage->ownsFile();
    if (!ownFile || !m_windowControllersMade) {
        delete std::exchange(m_fileWatcher, nullptr);
        return;
    }
    if (!m_fileWatcher) {
        m_fileWatcher = new QFileSystemWatcher(this);
        connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, [this] {
            // A file renamed over the watched one ends its watch: the new file is watched from here on.
            watchFile();
            checkFileOnDisk(false);
        });
    }
    const QStringList watched = m_fileWatcher->files();
    if (watched == QStringList{m_filePath})
        return;
    if (!watched.isEmpty())
        m_fileWatcher->removePaths(watched);
    if (QFileInfo::exists(m_filePath))
        m_fileWatcher->addPath(m_filePath);
}
