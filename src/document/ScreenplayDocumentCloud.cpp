// The document's side of a cloud script: the seal timer, handing the model to the sync object, switching
// between the cloud and a file, and what the sync object asks of its host.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScriptFileOnDisk.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/PlatformWords.h"

#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace {

constexpr qint64 quietSeal = 2000;   // ms after the last change
constexpr qint64 longestSeal = 5000; // ms after the first change not yet sealed
constexpr double autosavedVersionInterval = 600;

} // namespace

ScreenplayDocument* DocumentCloudBinding::host() const
{
    return static_cast<ScreenplayDocument*>(m_host.data());
}

void DocumentCloudBinding::setHost(ScreenplayDocument* host)
{
    if (m_host == host)
        return;
    m_host = host;
    hostChanged();
}

void ScreenplayDocument::stopCloudSealTimer()
{
    ++m_cloudSealGeneration;
    if (m_cloudSealTimer)
        std::exchange(m_cloudSealTimer, nullptr)->cancel();
}

void ScreenplayDocument::cloudDocumentChanged(const QDateTime& at)
{
    if (m_storage != NativeScriptStorage::Cloud || !isEdited())
        return;
    if (m_cloudSync)
        m_cloudSync->countLocalChange();
    armCloudSeal(at);
}

void ScreenplayDocument::armCloudSeal(const QDateTime& at)
{
    if (m_storage != NativeScriptStorage::Cloud)
        return;
    if (!m_firstUnsealedChange)
        m_firstUnsealedChange = at;
    const QDateTime fireAt = std::min(at.addMSecs(quietSeal), m_firstUnsealedChange->addMSecs(longestSeal));

    stopCloudSealTimer();
    const quint64 generation = m_cloudSealGeneration;
    const double delay = std::max(0.0, double(now().msecsTo(fireAt)) / 1000.0);
    const QPointer<ScreenplayDocument> self(this);
    if (!m_services.clock) {
        // Released from inside its own timeout when the seal stops it: deleted on a later turn.
        const std::shared_ptr<QTimer> timer(new QTimer, [](QTimer* t) { t->deleteLater(); });
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, this, [self, generation] {
            if (self)
                self->cloudSealTimerFired(generation);
        });
        timer->start(int(delay * 1000));
        m_cloudSealTimer = std::make_shared<NativeScheduled>([timer] { timer->stop(); });
        return;
    }
    m_cloudSealTimer = m_services.clock->after(delay, [self, generation] {
        auto fire = [self, generation] {
            if (self)
                self->cloudSealTimerFired(generation);
        };
        if (MainThread::isCurrent())
            fire();
        else
            MainThread::post(std::move(fire));
    });
}

void ScreenplayDocument::cloudSealTimerFired(quint64 generation)
{
    // A timer stopped or replaced after its action had already left the clock's thread.
    if (generation != m_cloudSealGeneration || !m_cloudSealTimer)
        return;
    sealCloudChanges();
}

void ScreenplayDocument::sealCloudChanges(std::function<void()> then)
{
    // Before the timer stops: the change a held edit makes restarts it.
    if (m_storage == NativeScriptStorage::Cloud)
        writePendingEdits();
    stopCloudSealTimer();
    m_firstUnsealedChange.reset();
    if (m_storage != NativeScriptStorage::Cloud || !isEdited() || !m_cloudSync) {
        if (then)
            then();
        return;
    }

    const qint64 changesAtSealing = m_cloudSync->localChanges();
    if (displayName() != m_model.meta.title)
        setDisplayName(m_model.meta.title);
    recordVersion(m_model, ScreenplayVersionKind::Autosaved, m_model.meta.title, {}, autosavedVersionInterval);

    const QPointer<ScreenplayDocument> self(this);
    const std::weak_ptr<DocumentCloudBinding> weakSync = m_cloudSync;
    m_cloudSync->submit(m_model, [self, weakSync, changesAtSealing, then = std::move(then)](bool sealed) {
        const std::shared_ptr<DocumentCloudBinding> sync = weakSync.lock();
        // A change made while the seal was in flight keeps the document edited for the next timer.
        if (sealed && self && sync && sync->localChanges() == changesAtSealing && self->isEdited())
            self->updateChangeCount(ChangeKind::Cleared);
        if (then)
            then();
    });
}

QCoro::Task<void> ScreenplayDocument::flushCloudChanges()
{
    if (m_storage != NativeScriptStorage::Cloud || !m_cloudSync)
        co_return;
    const std::shared_ptr<DocumentCloudBinding> sync = m_cloudSync;
    sealCloudChanges();
    co_await sync->drained();
}

void ScreenplayDocument::detachFromCloud()
{
    stopCloudSealTimer();
    m_firstUnsealedChange.reset();
    // A sync object already handed to another document keeps that host.
    if (m_cloudSync && m_cloudSync->host() == this)
        m_cloudSync->setHost(nullptr);
}

void ScreenplayDocument::becomeCloudScript(std::shared_ptr<DocumentCloudBinding> sync)
{
    m_storage = NativeScriptStorage::Cloud;
    m_cloudSync = std::move(sync);
    if (m_cloudSync)
        m_cloudSync->setHost(this);
    m_filePath.clear();
    m_onDisk->forget();
    watchFile();
    if (m_fileType.isEmpty())
        m_fileType = nativeTypeName();
    m_displayName = m_model.meta.title;
    Q_EMIT changed();
    updateChangeCount(ChangeKind::Cleared);
}

void ScreenplayDocument::becomeLocal(const QString& path, bool recordingRecent)
{
    detachFromCloud();
    m_cloudSync.reset();
    m_storage = NativeScriptStorage::ThisMac;
    m_fileType = nativeTypeName();
    m_filePath = path;
    m_displayName.clear();
    // Just written by the caller: a later change by another program is told from this stat.
    if (std::optional<ScriptFileStamp> written = ScriptFileStamp::of(path))
        m_onDisk->note(path, *written);
    watchFile();
    updateChangeCount(ChangeKind::Cleared);
    if (recordingRecent)
        recordRecentScreenplay(path);
    m_lastSuccessfulSaveAt = now();
    Q_EMIT changed();
    recordVersion(m_model, ScreenplayVersionKind::Saved, versionTitle(), path, std::nullopt);
}

void ScreenplayDocument::adoptNewIdentity(const QString& id)
{
    const QString oldID = m_model.id;
    if (id == oldID)
        return;
    m_model.id = id;
    Q_EMIT changed();
    if (const auto& versions = m_services.stores.versions)
        versions->moveVersions(oldID, id);
    if (const auto& history = m_services.identity.writingHistory)
        history->moveHistory(oldID, id);
    if (const auto& listen = m_services.identity.listenSettings)
        listen->moveSaved(oldID, id);
}

void ScreenplayDocument::applyCloudModel(const QuirewellDocumentModel& model)
{
    during(QLatin1StringView("cloud_apply"), [&] { applyCloudModelNow(model); });
}

void ScreenplayDocument::applyCloudModelNow(const QuirewellDocumentModel& model)
{
    // A model from the cloud never changes the script's id.
    QuirewellDocumentModel next = model;
    next.id = m_model.id;
    if (next == m_model)
        return;
    m_undoStack->clear();
    const ScriptChange change = replaceModel(std::move(next), ScriptChange::Origin::Cloud);
    if (displayName() != m_model.meta.title)
        m_displayName = m_model.meta.title;
    publish(change);
}

void ScreenplayDocument::cloudCopyWasRemoved()
{
    detachFromCloud();
    m_cloudSync.reset();
    m_storage = NativeScriptStorage::ThisMac;
    m_storageNotice = withPlatformWords(QStringLiteral(
        "This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this Mac."));
    Q_EMIT changed();
    updateChangeCount(ChangeKind::Done);
}
