/*
 * Restores scripts from the trash and deletes local copies of scripts the user has lost.
 * `purgeRemoved` takes the ids a listing names as removed, while `sweepUnlisted` looks for held
 * copies the listing does not name and asks the service about each. Both first replace a locked id
 * set that running tasks read, then start a task whose finished ids `purgeFollowUp` records on the
 * library. Each task has a number in m_purges until then, which is what `purgesSettled` waits on.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared_library/NativeLockedIds.h"
#include "shared_session/SessionWithToken.h"

#include <QCoro/QCoroSignal>

namespace {

using IsOpen = std::function<QCoro::Task<bool>(QString userId, QString documentId)>;

// Any other failure, such as a different error type or a refusal without a code, gives false, and
// the sweep then keeps the copy.
bool isNotAMember(const NativeAnyError& error)
{
    const auto* refusal = error.as<NativeSharedSyncError>();
    return refusal && refusal->kind() == NativeSharedSyncError::Kind::refused && refusal->code()
        && *refusal->code() == NativeCollaborationCode::notAMember;
}

} // namespace

QCoro::Task<bool> NativeSharedLibrary::restore(QString documentId)
{
    const QPointer self(this);
    const std::shared_ptr<const NativeCollaborationAPI> api = m_dependencies.api;
    // The closure holds its own api and id, so it does not depend on the library while the request
    // runs.
    auto restoring = SessionWithToken::withToken<void>(m_dependencies.token, [api, documentId](const QString& token) {
        return api->setTrashed(documentId, false, token);
    });
    const auto restored = co_await restoring;
    if (!restored)
        co_return false;
    // The script is restored at the service even if the library is gone by now, so only the
    // refresh is skipped and the answer is still true.
    if (self)
        self->refresh();
    co_return true;
}

void NativeSharedLibrary::purgeRemoved(const QStringList& removed, const QStringList& listed, const QString& userId)
{
    // An id in both lists counts as listed. Taking it out of m_purged lets a later removal purge
    // it again.
    const QSet<QString> listedIds(listed.cbegin(), listed.cend());
    for (const QString& id : listedIds)
        m_purged.remove(id);
    QSet<QString> still(removed.cbegin(), removed.cend());
    still.subtract(listedIds);
    // Replaced before the early return below, so tasks already running see the newest listing even
    // when it starts no new purge.
    m_stillRemoved->replace(still);

    QList<QString> purging;
    for (const QString& id : removed) {
        // With removed as "a", "b", "b", "c", listed as "c", and "a" already being purged, only
        // "b" is taken, once.
        if (!m_purged.contains(id) && !listedIds.contains(id) && !m_purging.contains(id) && !purging.contains(id))
            purging.append(id);
    }
    if (purging.isEmpty())
        return;
    // Marked before the task starts, so the next listing does not hand the same ids to a second
    // one.
    for (const QString& id : std::as_const(purging))
        m_purging.insert(id);
    const NativeLibraryStore store = m_dependencies.store(userId);
    const quint64 number = ++m_purgeCount;
    m_purges.insert(number);
    auto task = purgeTask(purging, m_stillRemoved, m_dependencies.isOpen, userId, store);
    purgeFollowUp(QPointer(this), number, purging, std::move(task), true);
}

void NativeSharedLibrary::sweepUnlisted(const QStringList& listed, const QStringList& removed, const QString& userId)
{
    // Removed ids count as known because `purgeRemoved` deals with them. The running task gets
    // this set as a snapshot and m_knownNow for whatever later listings bring.
    QSet<QString> known(listed.cbegin(), listed.cend());
    known.unite(QSet<QString>(removed.cbegin(), removed.cend()));
    m_knownNow->replace(known);
    const NativeLibraryStore store = m_dependencies.store(userId);
    const quint64 number = ++m_purgeCount;
    m_purges.insert(number);
    auto task =
        sweepTask(store, known, m_dependencies.api, m_dependencies.token, m_knownNow, m_dependencies.isOpen, userId);
    purgeFollowUp(QPointer(this), number, {}, std::move(task), false);
}

// The background work reads the newest listing only through the locked id sets. It runs as a task of its
// own; the store's and the service's work never runs on the calling thread.
QCoro::Task<QStringList> NativeSharedLibrary::purgeTask(QList<QString> ids,
                                                        std::shared_ptr<NativeLockedIds> stillRemoved, IsOpen isOpen,
                                                        QString userId, NativeLibraryStore store)
{
    QStringList finished;
    for (const QString& id : std::as_const(ids)) {
        // Asked again for each id, since a newer listing may have brought the script back while
        // earlier ids were handled.
        if (!stillRemoved->contains(id))
            continue;
        auto asking = isOpen(userId, id);
        if (co_await asking)
            continue;
        // An id the store cannot hold counts as finished without a purge. One that is open, or
        // whose purge fails, is left out of the result and can be tried again.
        if (store.local->mayHold(id)) {
            auto purging = store.local->purge(id);
            if (!co_await purging)
                continue;
        }
        finished.append(id);
    }
    co_return finished;
}

QCoro::Task<QStringList> NativeSharedLibrary::sweepTask(NativeLibraryStore store, QSet<QString> known,
                                                        std::shared_ptr<const NativeCollaborationAPI> api,
                                                        NativeLibraryToken token,
                                                        std::shared_ptr<NativeLockedIds> knownNow, IsOpen isOpen,
                                                        QString userId)
{
    QStringList deleted;
    auto listing = store.local->heldDocumentIds();
    const auto held = co_await listing;
    // If the held ids cannot be read, nothing is deleted.
    if (!held)
        co_return deleted;
    for (const QString& id : *held) {
        if (known.contains(id))
            continue;
        // Deleted only when the service says the writer is no longer a member.
        std::optional<NativeAnyError> failure;
        // A failed token request and a failed fetch both end in `failure`. A row that arrives
        // leaves it empty, which means the copy stays.
        auto asking = token();
        const auto answer = co_await asking;
        if (!answer) {
            failure = answer.error();
        } else {
            auto fetching = api->sharedRow(id, *answer);
            const auto row = co_await fetching;
            if (!row)
                failure = row.error();
        }
        if (!failure || !isNotAMember(*failure))
            continue;
        // The snapshot was tested before the waits above; this asks the newest listing, which may
        // name the script by now.
        if (knownNow->contains(id))
            continue;
        auto opened = isOpen(userId, id);
        if (co_await opened)
            continue;
        auto purging = store.local->purge(id);
        if (co_await purging)
            deleted.append(id);
    }
    co_return deleted;
}

QCoro::Task<void> NativeSharedLibrary::purgeFollowUp(QPointer<NativeSharedLibrary> self, quint64 id,
                                                     QList<QString> handed, QCoro::Task<QStringList> task, bool isPurge)
{
    const QStringList finished = co_await task;
    if (!self)
        co_return;
    if (isPurge) {
        // Clears all the ids handed over, not just the finished ones, or a failed purge would
        // block its id from being tried again.
        for (const QString& handedId : std::as_const(handed))
            self->m_purging.remove(handedId);
    }
    self->m_purges.remove(id);
    for (const QString& done : finished) {
        // Swept ids are not recorded here; m_purged only keeps `purgeRemoved` from repeating its
        // own work.
        if (isPurge)
            self->m_purged.insert(done);
        self->m_kept.remove(done);
    }
    self->publish();
}

QCoro::Task<void> NativeSharedLibrary::purgesSettled()
{
    const QPointer self(this);
    // Tested again after each `changed`, because the signal does not say that the tasks are done
    // and a new one may have started.
    while (self && !self->m_purges.isEmpty())
        co_await qCoro(self.data(), &NativeSharedLibrary::changed);
}
