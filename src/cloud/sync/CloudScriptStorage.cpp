#include "cloud/sync/CloudScriptStorage.h"

#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "document/ScriptMove.h"
#include "model/QuirewellDocumentModel.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace {

constexpr double quietSeal = 2;   // seconds after the last change
constexpr double longestSeal = 5; // seconds after the first change not yet sealed

} // namespace

CloudScriptStorage::CloudScriptStorage(ScriptStorageHost& host, std::shared_ptr<NativeCloudScriptBinding> sync)
    : ScriptStorage(host)
    , m_sync(std::move(sync))
    , m_seal(quietSeal, longestSeal, host.storageClock(), [this] { keepNow(); })
{}

void CloudScriptStorage::moveIn(ScreenplayDocument& document, std::shared_ptr<NativeCloudScriptBinding> sync)
{
    // Already a cloud script: the storage it has takes up the new sync object as the move attaches it.
    if (auto* kept = dynamic_cast<CloudScriptStorage*>(&document.scriptStorage())) {
        kept->m_sync = std::move(sync);
        document.moveStorage(ScriptMove::keepingStorage());
        return;
    }
    document.moveStorage(
        ScriptMove::toStorage(std::make_unique<CloudScriptStorage>(document.storageHost(), std::move(sync))));
}

NativeCloudScriptBinding* CloudScriptStorage::bindingOf(const ScreenplayDocument& document)
{
    const auto* storage = dynamic_cast<const CloudScriptStorage*>(&document.scriptStorage());
    return storage ? storage->m_sync.get() : nullptr;
}

NativeCloudScriptSync* CloudScriptStorage::syncOf(const ScreenplayDocument& document)
{
    return dynamic_cast<NativeCloudScriptSync*>(bindingOf(document));
}

CloudScriptStorage::~CloudScriptStorage()
{
    m_seal.stop();
    releaseServed();
}

void CloudScriptStorage::changeCounted(const QDateTime& at)
{
    if (!m_host.hasUnkeptChanges())
        return;
    if (m_sync)
        m_sync->countLocalChange();
    arm(at);
}

void CloudScriptStorage::arm(const QDateTime& at)
{
    m_seal.changed(at, m_host.storageNow());
}

void CloudScriptStorage::keepNow(std::function<void()> then)
{
    // Before the timer stops: the change a held edit makes restarts it.
    m_host.writeHeldEdits();
    m_seal.stop();
    const std::shared_ptr<NativeCloudScriptBinding> sync = m_sync;
    if (!m_host.hasUnkeptChanges() || !sync) {
        if (then)
            then();
        return;
    }

    const qint64 changesAtSealing = sync->localChanges();
    const QPointer<QObject> document(m_host.storageContext());
    ScriptStorageHost* host = &m_host;
    const std::weak_ptr<NativeCloudScriptBinding> weakSync = sync;
    m_host.sealModel([&](const QuirewellDocumentModel& model) {
        sync->submit(model, [document, host, weakSync, changesAtSealing, then = std::move(then)](bool sealed) {
            const std::shared_ptr<NativeCloudScriptBinding> sync = weakSync.lock();
            // A change made while the seal was in flight keeps the document edited for the next timer.
            if (sealed && document && sync && sync->localChanges() == changesAtSealing && host->hasUnkeptChanges())
                host->changesKept();
            if (then)
                then();
        });
    });
}

QCoro::Task<void> CloudScriptStorage::drained()
{
    const std::shared_ptr<NativeCloudScriptBinding> sync = m_sync;
    if (!sync)
        co_return;
    co_await sync->drained();
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> CloudScriptStorage::autosave()
{
    keepNow();
    co_return {};
}

std::optional<QString> CloudScriptStorage::statusLabel() const
{
    return m_sync ? m_sync->statusLabel() : std::nullopt;
}

QCoro::Task<bool> CloudScriptStorage::prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway)
{
    Q_UNUSED(askToCloseAnyway);
    // The last edits are sealed for upload before the writer is asked anything.
    const QPointer<QObject> document(m_host.storageContext());
    auto sealed = std::make_shared<QPromise<void>>();
    sealed->start();
    QFuture<void> done = sealed->future();
    keepNow([sealed] { sealed->finish(); });
    co_await done;
    // The storage may have gone with its document meanwhile: nothing of it is read after the wait.
    co_return bool(document);
}

void CloudScriptStorage::attach()
{
    if (m_served.lock() != m_sync)
        releaseServed();
    m_served = m_sync;
    if (m_sync)
        m_sync->setHost(this);
}

void CloudScriptStorage::detach()
{
    m_seal.stop();
    releaseServed();
}

void CloudScriptStorage::releaseServed()
{
    // A sync object already handed to another document keeps that host.
    if (const std::shared_ptr<NativeCloudScriptBinding> served = std::exchange(m_served, {}).lock();
        served && served->host() == this)
        served->setHost(nullptr);
}

void CloudScriptStorage::applyCloudModel(const QuirewellDocumentModel& model)
{
    m_host.runWatched(QLatin1StringView("cloud_apply"), [&] {
        // A model from the cloud never changes the script's id.
        QuirewellDocumentModel next = model;
        next.id = m_host.scriptModel().id;
        if (next == m_host.scriptModel())
            return;
        m_host.takeModelFromElsewhere(std::move(next), ScriptChange::Origin::Cloud);
    });
}

void CloudScriptStorage::cloudCopyWasRemoved()
{
    // The move lets go of this storage: nothing of it is read after it.
    m_host.moveStorage(ScriptMove::stranded(QStringLiteral(
        "This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this computer.")));
}
