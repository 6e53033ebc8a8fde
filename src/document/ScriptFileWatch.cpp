#include "document/ScriptFileWatch.h"

#include "document/DocumentLogging.h"
#include "document/ScriptFileOnDisk.h"
#include "document/ScriptFileReader.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QPromise>

#include <utility>

ScriptFileWatch::ScriptFileWatch(ScriptStorageHost& host)
    : m_host(host)
{}

ScriptFileWatch::~ScriptFileWatch() = default;

void ScriptFileWatch::check(bool mayAsk)
{
    // An untitled script has no file to look at; a save under way looks for itself before it writes.
    if (m_host.documentClosed() || m_host.scriptFilePath().isEmpty())
        return;
    if (m_host.saveRunning() || m_question)
        return;
    // An edited script only ever asks: without asking there is nothing to do until the window comes forward.
    if (!mayAsk && m_host.hasUnkeptChanges() && !m_reviewing)
        return;
    if (m_reviewing) {
        // The watcher's look is under way as the window comes forward: that look asks.
        m_reviewMayAsk = m_reviewMayAsk || mayAsk;
        return;
    }
    if (!m_host.fileOnDisk()->statMoved())
        return;
    m_reviewMayAsk = mayAsk;
    review();
}

QCoro::Task<void> ScriptFileWatch::review()
{
    QPointer<ScriptFileWatch> self(this);
    std::shared_ptr<ScriptFileOnDisk> onDisk = m_host.fileOnDisk();
    const QString path = m_host.scriptFilePath();
    const quint64 notes = onDisk->notes();
    const std::optional<ScriptFileStamp> noted = onDisk->known();
    m_reviewing = true;
    auto reading = ScriptFileReader::readVersionOnDisk(path, noted ? noted->digest : QByteArray());
    auto version = co_await reading;
    if (!self)
        co_return;
    m_reviewing = false;
    // A save, a read or another look noted the file meanwhile: this reading may be older than the file.
    if (m_host.documentClosed() || path != m_host.scriptFilePath() || m_host.saveRunning() || onDisk->notes() != notes)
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
    if (!m_host.hasUnkeptChanges()) {
        showVersion(std::move(*version));
        co_return;
    }
    if (!m_reviewMayAsk || !m_host.canAskWriter() || m_question || !onDisk->askOnce(version->stamp))
        co_return;
    const auto answer = co_await ask();
    if (!self)
        co_return;
    // Whatever changed while the writer read the question is looked at again the next time.
    if (m_host.documentClosed() || path != m_host.scriptFilePath() || onDisk->notes() != notes)
        co_return;
    switch (answer) {
    case ScreenplayDocumentPrompts::DiskAnswer::KeepMine: {
        onDisk->overwriteChange(version->stamp);
        // The answer says the window's version goes over the file: it does now, not at some later save, so
        // the other program (or instance) reads the writer's version from here on.
        auto saving = m_host.saveCommand();
        co_await saving;
        break;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::TakeDisk: {
        if (ScriptFileStamp::of(path).value_or(ScriptFileStamp{}).sameStat(version->stamp)) {
            showVersion(std::move(*version));
            break;
        }
        // Changed again while the writer read the question: what is there now.
        auto taken = co_await takeVersionOnDisk();
        if (self && !taken)
            m_host.presentError(taken.error());
        break;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::Cancel:
        break;
    }
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>>
ScriptFileWatch::settleChangeOnDisk(QString path, bool autosave, ScriptStorage::SaveAgain saveAgain)
{
    const auto refused = std::unexpected(ScreenplayDocumentError::changedOnDisk(path));
    QPointer<ScriptFileWatch> self(this);
    if (!m_host.hasUnkeptChanges()) {
        // Nothing here that the file lacks: the window shows the other program's version instead.
        auto taking = takeVersionOnDisk();
        co_await taking;
        co_return refused;
    }
    if (!m_host.canAskWriter())
        co_return refused;
    // An autosave asks about a change once, and never beside an open question: until the writer saves, the
    // recovery copy keeps their words.
    const bool firstAsked = m_host.fileOnDisk()->askOnce();
    if (autosave && (!firstAsked || m_question))
        co_return refused;
    // A question already open (the window came forward just before) is this save's question too.
    const auto answer = co_await ask();
    if (!self)
        co_return refused;
    switch (answer) {
    case ScreenplayDocumentPrompts::DiskAnswer::KeepMine: {
        m_host.fileOnDisk()->overwriteChange();
        auto saving = saveAgain();
        co_return co_await saving;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::TakeDisk: {
        auto taken = co_await takeVersionOnDisk();
        if (!self)
            co_return refused;
        if (!taken)
            m_host.presentError(taken.error());
        co_return refused;
    }
    case ScreenplayDocumentPrompts::DiskAnswer::Cancel:
        break;
    }
    co_return refused;
}

QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> ScriptFileWatch::ask()
{
    using DiskAnswer = ScreenplayDocumentPrompts::DiskAnswer;
    if (std::shared_ptr<QPromise<DiskAnswer>> open = m_question) {
        QFuture<DiskAnswer> answered = open->future();
        co_await answered;
        co_return answered.resultCount() > 0 ? answered.result() : DiskAnswer::Cancel;
    }
    if (!m_host.canAskWriter())
        co_return DiskAnswer::Cancel;
    QPointer<ScriptFileWatch> self(this);
    // Whoever waits on the open question hears its answer even when the watch has gone meanwhile.
    auto question = std::make_shared<QPromise<DiskAnswer>>();
    question->start();
    m_question = question;
    auto asking = m_host.askAboutChangeOnDisk();
    const DiskAnswer answer = co_await asking;
    if (self)
        m_question.reset();
    question->addResult(answer);
    question->finish();
    co_return answer;
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> ScriptFileWatch::takeVersionOnDisk()
{
    QPointer<ScriptFileWatch> self(this);
    const QString path = m_host.scriptFilePath();
    auto reading = ScriptFileReader::readVersionOnDisk(path, {});
    auto version = co_await reading;
    if (!self)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("the document closed")));
    if (!version)
        co_return std::unexpected(version.error());
    if (m_host.documentClosed() || path != m_host.scriptFilePath())
        co_return {};
    showVersion(std::move(*version));
    co_return {};
}

void ScriptFileWatch::showVersion(ScriptFileVersion version)
{
    // Noted before the document shows it: a save that a view starts on the change compares with this file.
    m_host.fileOnDisk()->note(m_host.scriptFilePath(), version.stamp);
    m_host.showVersionOnDisk(std::move(*version.model), version.modified);
}

void ScriptFileWatch::follow()
{
    if (m_host.scriptFilePath().isEmpty() || !m_host.windowMade()) {
        delete std::exchange(m_watcher, nullptr);
        return;
    }
    const QString path = m_host.scriptFilePath();
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
            // A file renamed over the watched one ends its watch: the new file is watched from here on.
            follow();
            check(false);
        });
    }
    const QStringList watched = m_watcher->files();
    if (watched == QStringList{path})
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (QFileInfo::exists(path))
        m_watcher->addPath(path);
}
