// The document's side of a cloud script: what its storage seals, switching between the cloud and a file,
// and what the sync object asks of its host. The seal timer is the cloud storage's (CloudScriptStorage).
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScriptFileOnDisk.h"
#include "platform/PlatformWords.h"

#include <QUndoStack>

namespace {

// Passed with the autosaved versions that sealModel() records; becomeLocal() passes std::nullopt
// for its saved version instead.
constexpr double autosavedVersionInterval = 600;

} // namespace

ScreenplayDocument* DocumentCloudBinding::host() const
{
    // The cast holds because setHost() accepts nothing but a ScreenplayDocument; with no host the
    // result is null.
    return static_cast<ScreenplayDocument*>(m_host.data());
}

void DocumentCloudBinding::setHost(ScreenplayDocument* host)
{
    if (m_host == host)
        return;
    // Set before hostChanged(), so that code run from there already gets the new host from host().
    m_host = host;
    hostChanged();
}

void ScreenplayDocument::cloudDocumentChanged(const QDateTime& at)
{
    m_scriptStorage->changeCounted(at);
}

void ScreenplayDocument::sealCloudChanges(std::function<void()> then)
{
    m_scriptStorage->keepNow(std::move(then));
}

// Hands `take` a reference to the live model, after the display name has followed the title and a
// version has been recorded. A `take` that needs the model later must copy it.
void ScreenplayDocument::sealModel(const std::function<void(const QuirewellDocumentModel&)>& take)
{
    if (displayName() != m_model.meta.title)
        setDisplayName(m_model.meta.title);
    recordVersion(m_model, ScreenplayVersionKind::Autosaved, m_model.meta.title, {}, autosavedVersionInterval);
    take(m_model);
}

QCoro::Task<void> ScreenplayDocument::flushCloudChanges()
{
    if (!m_cloudSync)
        co_return;
    // Sealing comes before the wait, so that changes still pending are among those drained() waits
    // for.
    m_scriptStorage->keepNow();
    auto draining = m_scriptStorage->drained();
    co_await draining;
}

void ScreenplayDocument::detachFromCloud()
{
    // Callers run this before they reset m_cloudSync and rebuild the storage: it needs the old
    // storage and the old sync object.
    m_scriptStorage->detach();
    // A sync object already handed to another document keeps that host.
    if (m_cloudSync && m_cloudSync->host() == this)
        m_cloudSync->setHost(nullptr);
}

void ScreenplayDocument::becomeCloudScript(std::shared_ptr<DocumentCloudBinding> sync)
{
    m_cloudSync = std::move(sync);
    rebuildStorage(NativeScriptStorage::Cloud);
    // The host is set only once the cloud storage is in place, since hostChanged() may turn to the
    // document at once.
    if (m_cloudSync)
        m_cloudSync->setHost(this);
    m_filePath.clear();
    m_onDisk->forget();
    // With the path now empty, this deletes the file watcher instead of moving it.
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
    // Rebuilt before watchFile() below, which asks the new storage whether the script owns its
    // file and needs m_filePath set too.
    rebuildStorage(NativeScriptStorage::ThisMac);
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
    // Copied before the id is overwritten: the stores below are told to move what they hold from
    // the old id to the new one. Each of them may be absent.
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
    // Compared after the id is put back, so a model that differs only in its id changes nothing
    // and leaves the undo steps alone.
    if (next == m_model)
        return;
    // The steps hold content from before this model; undoing one afterwards would put that older
    // content over what came from the cloud.
    m_history.undoStack()->clear();
    const ScriptChange change = replaceModel(std::move(next), ScriptChange::Origin::Cloud);
    if (displayName() != m_model.meta.title)
        m_displayName = m_model.meta.title;
    publish(change);
}

void ScreenplayDocument::cloudCopyWasRemoved()
{
    detachFromCloud();
    m_cloudSync.reset();
    rebuildStorage(NativeScriptStorage::ThisMac);
    m_storageNotice = withPlatformWords(QStringLiteral(
        "This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this Mac."));
    Q_EMIT changed();
    // Counted as an edit, so the script asks to be saved: becomeCloudScript() cleared its path,
    // and no file holds it.
    updateChangeCount(ChangeKind::Done);
}
