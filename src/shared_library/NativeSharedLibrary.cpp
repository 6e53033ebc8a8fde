/*
 * Runs the fetch cycle that keeps the shown state in step with the service. refresh() and resume()
 * lead to startCycle(), which starts runFetches() or asks the running one for another pass. Each
 * pass is one fetchOnce(), which stores rows and notices, and recompute() derives the shown
 * entries from them. The static coroutines hold the library by QPointer and test it after a wait
 * before touching it again; runsFor() then tells whether the account is still the same.
 * signedOut() ends all this until resume().
 */
#include "shared_library/NativeSharedLibrary.h"

#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeWrapRunQueue.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCollaborationAPI.h"
#include "shared_library/NativeLibraryMemberLists.h"
#include "shared_library/NativeLockedIds.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared_session/SessionWithToken.h"

#include <QCoro/QCoroFuture>
#include <QThread>

namespace {

constexpr int comingBackSeconds = 5;
constexpr int markedPerCall = 100;

} // namespace

NativeSharedLibrary::NativeSharedLibrary(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_stillRemoved(std::make_shared<NativeLockedIds>())
    , m_knownNow(std::make_shared<NativeLockedIds>())
    , m_dependencies(std::move(dependencies))
    , m_memberLists(std::make_shared<NativeLibraryMemberLists>())
{
    // Absent parts are filled in here, so later code can use them without a check; by default no
    // script counts as open.
    if (!m_dependencies.isOpen)
        m_dependencies.isOpen = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    if (!m_dependencies.wrapRuns)
        m_dependencies.wrapRuns = std::make_shared<NativeWrapRunQueue>();
    if (!m_dependencies.identities) {
        m_ownIdentities = std::make_unique<NativeIdentityRequests>();
        m_dependencies.identities = m_ownIdentities.get();
    }
    const NativeSharedLibraryEnvironment environment =
        m_dependencies.environment ? *m_dependencies.environment : NativeSharedLibraryEnvironment::system(nullptr);
    // Comes last because the listener receives this object, whose parts must be in place by then.
    if (environment.listen)
        m_stopListening = environment.listen(*this);
}

NativeSharedLibrary::~NativeSharedLibrary()
{
    if (m_stopListening)
        m_stopListening();
    // A run in progress keeps the scheduler alive beyond this object, so it is stopped and not
    // merely released.
    if (m_scheduler)
        m_scheduler->stop();
}

std::optional<NativeSharedLibraryRow> NativeSharedLibrary::row(const QString& documentId) const
{
    for (const NativeSharedLibraryRow& row : m_rows) {
        if (row.id == documentId && !row.deletedAt)
            return row;
    }
    return std::nullopt;
}

// False as soon as the library is stopped, has no account or belongs to another one. Without a
// userId function, m_account alone decides.
bool NativeSharedLibrary::runsFor(const QString& userId) const
{
    // The signed-in user is asked again too: a pass that outlived its user applies nothing.
    return !m_stopped && m_account && *m_account == userId
        && (!m_dependencies.userId || m_dependencies.userId() == userId);
}

void NativeSharedLibrary::publish()
{
    Q_EMIT changed();
}

// ---- the cycle

void NativeSharedLibrary::refresh()
{
    if (m_stopped)
        return;
    startCycle();
}

void NativeSharedLibrary::resume()
{
    m_stopped = false;
    startCycle();
}

void NativeSharedLibrary::startCycle()
{
    // A flag and not a counter: three requests during one pass cost one more pass, not three.
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    runFetches(QPointer(this));
}

QCoro::Task<void> NativeSharedLibrary::refreshNow()
{
    refresh();
    // A stopped library starts nothing, and a cycle that never had to wait has already ended; in
    // both cases nobody would be left to finish the waiter.
    if (!m_running)
        co_return;
    auto waiter = std::make_shared<QPromise<void>>();
    QFuture<void> ended = waiter->future();
    waiter->start();
    m_waiters.append(waiter);
    co_await ended;
}

QCoro::Task<void> NativeSharedLibrary::runFetches(QPointer<NativeSharedLibrary> self)
{
    do {
        // Cleared before the pass, not after it, so a request that arrives while the pass waits is
        // not lost.
        self->m_again = false;
        auto pass = fetchOnce(self);
        co_await pass;
        if (!self)
            co_return;
        ++self->m_fetches;
        self->publish();
    } while (self->m_again && !self->m_stopped);
    // The running flag falls and the list is emptied before any waiter is finished, so code that
    // goes on from there can start a new cycle, and new waiters join a fresh list instead of the
    // one being walked.
    self->m_running = false;
    const QList<std::shared_ptr<QPromise<void>>> waiters = std::exchange(self->m_waiters, {});
    for (const std::shared_ptr<QPromise<void>>& waiter : waiters)
        waiter->finish();
}

// One pass; an early return leaves what the steps before it applied. Failures are not reported to
// the caller: runFetches() counts and publishes the pass either way.
QCoro::Task<void> NativeSharedLibrary::fetchOnce(QPointer<NativeSharedLibrary> self)
{
    const Dependencies& deps = self->m_dependencies;
    const std::optional<QString> user = deps.userId ? deps.userId() : std::nullopt;
    if (!user) {
        self->clearShown();
        co_return;
    }
    const QString userId = *user;
    // Must come before m_account is set, since forgetAccount() resets it.
    if (self->m_account && *self->m_account != userId)
        self->forgetAccount();
    self->m_account = userId;

    // Copied because deps refers into the library, which may be gone after the first wait.
    const NativeLibraryToken token = deps.token;
    const std::shared_ptr<const NativeCollaborationAPI> api = deps.api;
    auto asking = token();
    const auto first = co_await asking;
    if (!self || !first)
        co_return;
    auto listing = api->sharedLibraryWithRemovals(*first);
    const auto listed = co_await listing;
    if (!self)
        co_return;
    if (!listed) {
        // Nothing listed yet (a launch while the service is down): the scripts this computer holds are
        // shown, each saying why it does not open now, rather than none at all.
        if (self->m_rows.isEmpty() && self->runsFor(userId)) {
            auto showing = showHeld(self, userId, listed.error());
            co_await showing;
        }
        co_return;
    }
    if (!self->runsFor(userId))
        co_return;
    // A listing has come, so the held scripts shown in its place give way, even when it has no
    // rows.
    self->m_held.clear();

    self->setStatus(listed->status);
    if (!listed->status.enabled) {
        self->clearShown();
        self->stopScheduler();
        co_return;
    }

    QStringList ids;
    for (const NativeSharedLibraryRow& row : listed->rows)
        ids.append(row.id);
    // Both are called before the next wait, so a failing token or notices fetch cannot hold them
    // back.
    self->purgeRemoved(listed->removed, ids, userId);
    self->sweepUnlisted(ids, listed->removed, userId);

    auto askingAgain = token();
    const auto second = co_await askingAgain;
    if (!self)
        co_return;
    // Notices are optional to the pass: without a token, or when their fetch fails, this stays
    // empty, the earlier notices remain and the rows are still applied.
    std::optional<QList<NativeSharedNotice>> notices;
    if (second) {
        auto fetching = api->notices(*second);
        auto fetched = co_await fetching;
        if (!self)
            co_return;
        if (fetched)
            notices = std::move(*fetched);
    }
    if (!self->runsFor(userId))
        co_return;
    if (notices) {
        self->m_notices = NativeSharedLibraryModel::sharedNotices(*notices);
        // A listing asked for before an opened script's notices were marked read may still hold them.
        self->m_notices.removeIf(
            [&](const NativeSharedNotice& notice) { return self->m_openedRead.contains(notice.id); });
        self->publish();
        auto reading = readAccessRequests(self, *notices);
        co_await reading;
        if (!self || !self->runsFor(userId))
            co_return;
    }

    // The rows are shown before their titles are opened, with whatever m_opened already holds, so
    // the list does not wait for the openings.
    self->m_rows = listed->rows;
    self->recompute();
    auto opening = openTitles(self, listed->rows, userId);
    co_await opening;
    if (!self)
        co_return;
    if (!self->m_stopped && self->m_scheduler)
        self->m_scheduler->trigger();
}

QCoro::Task<void> NativeSharedLibrary::showHeld(QPointer<NativeSharedLibrary> self, QString userId, NativeAnyError why)
{
    // Every return before m_held is set leaves the shown state as it was.
    if (!self->m_dependencies.store)
        co_return;
    const NativeLibraryStore store = self->m_dependencies.store(userId);
    if (!store.local)
        co_return;
    auto listing = store.local->heldDocumentIds();
    const auto ids = co_await listing;
    if (!self || !ids)
        co_return;
    const QString reason = openFailure(why);
    QList<NativeSharedLibraryEntry> held;
    for (const QString& id : *ids) {
        // Only read: a record that does not read stays where it is until the script's opening sets it aside.
        auto loading = store.local->load(id);
        const auto loaded = co_await loading;
        if (!self)
            co_return;
        // Only an unreadable record counts as not reading. A missing record or another load error
        // still reads, but has no saved time: savedAt is set only when a record was loaded.
        const bool reads = loaded || loaded.error().kind != NativeSharedStoreError::Kind::unreadable;
        const std::optional<qint64> savedAt = loaded && *loaded ? std::optional((*loaded)->savedAt) : std::nullopt;
        held.append(NativeSharedLibraryModel::heldEntry(id, savedAt, reads, reason));
    }
    // A listing that came meanwhile, or another account, wins.
    if (!self->runsFor(userId) || !self->m_rows.isEmpty())
        co_return;
    self->m_held = held;
    self->recompute();
}

// Rebuilds the shown lists from the stored rows, notices and opened titles. The settled titles
// serve this call only; m_opened is not changed.
void NativeSharedLibrary::recompute()
{
    const Opened settled = NativeSharedLibraryModel::settled(m_rows, m_opened);
    if (!m_accessNoticesRead.isEmpty()) {
        QList<NativeAccessRequestLine> lines =
            NativeSharedLibraryModel::accessRequestLines(m_accessNoticesRead, m_accessRequestsRead, settled);
        // An answered request stays hidden even while its notice is still among those read.
        lines.removeIf(
            [this](const NativeAccessRequestLine& line) { return m_answeredRequests.contains(line.requestId); });
        m_accessLines = lines;
    }
    QSet<QString> unread;
    for (const NativeSharedNotice& notice : std::as_const(m_notices))
        unread.insert(notice.documentId);
    // listsHeld() requires m_rows to be empty, so held entries never mix with listed ones.
    m_entries = listsHeld() ? m_held : NativeSharedLibraryModel::entries(m_rows, settled, unread);
    m_trashed = NativeSharedLibraryModel::trashedEntries(m_rows, settled);
    publish();
}

// The callback comes after the new status is stored and published, so it finds status() up to
// date.
void NativeSharedLibrary::setStatus(const NativeCollaborationStatus& status)
{
    m_status = status;
    publish();
    if (m_onStatus)
        m_onStatus(status);
}

// ---- showing, coming back, read marks

void NativeSharedLibrary::setShowing(bool showing)
{
    m_showing = showing;
    if (showing) {
        // Hiding the list dropped the scheduler but not the identity, so wraps can be set up again
        // here without waiting for the pass.
        if (m_identity && !m_scheduler && m_status.enabled)
            startWraps(m_identity);
        refresh();
    } else {
        stopScheduler();
    }
}

void NativeSharedLibrary::cameBack()
{
    const QDateTime now = m_dependencies.clock ? m_dependencies.clock->now() : QDateTime::currentDateTimeUtc();
    // Measured from the last return that was handled, as ignored ones do not move m_lastReturn: of
    // returns at 0, 3 and 6 s, those at 0 and 6 s count. A gap of exactly 5,000 ms counts too.
    if (m_lastReturn && m_lastReturn->msecsTo(now) < comingBackSeconds * 1000)
        return;
    m_lastReturn = now;
    const bool enabled = m_status.enabled;
    refresh();
    if (enabled && m_scheduler)
        m_scheduler->trigger();
}

QCoro::Task<void> NativeSharedLibrary::markSharedWithYouRead(std::shared_ptr<bool> cancelled)
{
    QStringList ids;
    for (const NativeSharedNotice& notice : std::as_const(m_notices))
        ids.append(notice.id);
    if (ids.isEmpty() || !m_status.enabled || m_stopped)
        co_return;
    // Emptied before the service is told, so the unread marks go at once; a failed call does not
    // put them back here.
    m_notices.clear();
    recompute();
    // The list above was emptied whole, but only this many are reported: of 130 notices, 30 stay
    // unreported and may return with a later listing.
    ids = ids.mid(0, markedPerCall);
    const QPointer self(this);
    const std::shared_ptr<const NativeCollaborationAPI> api = m_dependencies.api;
    auto marking = SessionWithToken::withToken<qint64>(
        m_dependencies.token,
        [api, ids, cancelled](const QString& token) -> QCoro::Task<NativeCollaborationResult<qint64>> {
            // Tested once a token is there, right before the call, since the list may go off
            // screen while the token is being fetched.
            if (cancelled && *cancelled)
                co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
            auto calling = api->markNoticesRead(ids, token);
            co_return co_await calling;
        });
    co_await marking;
}

QCoro::Task<void> NativeSharedLibrary::markOpenedRead(QString documentId)
{
    QStringList ids;
    for (const NativeSharedNotice& notice : std::as_const(m_notices))
        if (notice.documentId == documentId)
            ids.append(notice.id);
    if (ids.isEmpty() || !m_status.enabled || m_stopped)
        co_return;
    m_notices.removeIf([&](const NativeSharedNotice& notice) { return notice.documentId == documentId; });
    // Every id is remembered, also those beyond the 100 reported below, so later passes leave
    // these notices out until forgetAccount() empties the set.
    for (const QString& id : std::as_const(ids))
        m_openedRead.insert(id);
    recompute();
    ids = ids.mid(0, markedPerCall);
    const std::shared_ptr<const NativeCollaborationAPI> api = m_dependencies.api;
    auto marking = SessionWithToken::withToken<qint64>(
        m_dependencies.token, [api, ids](const QString& token) -> QCoro::Task<NativeCollaborationResult<qint64>> {
            auto calling = api->markNoticesRead(ids, token);
            co_return co_await calling;
        });
    co_await marking;
}

// ---- sign-out and clean-up

QCoro::Task<void> NativeSharedLibrary::signedOut()
{
    const QPointer self(this);
    // Set before the first wait: from here refresh() starts nothing and runsFor() is false for a
    // pass still waiting.
    m_stopped = true;
    m_again = false;
    // Taken out of the member so that nothing can trigger it any more, yet held here so its last
    // run can be awaited below.
    const std::shared_ptr<NativeWrapScheduler> taken = std::exchange(m_scheduler, nullptr);
    if (taken)
        taken->stop();
    if (m_opening) {
        // A copy, so the wait does not depend on m_opening keeping its value.
        QFuture<std::shared_ptr<const NativeIdentityKeyPair>> opening = *m_opening;
        co_await opening;
        if (!self)
            co_return;
    }
    // The account is forgotten only after the run in progress has ended.
    if (taken) {
        auto idle = taken->idle();
        co_await idle;
        if (!self)
            co_return;
    }
    // forgetAccount() leaves the rows, opened titles, entries, notices and status alone, so they
    // are cleared here.
    forgetAccount();
    m_rows.clear();
    m_held.clear();
    m_opened.clear();
    m_entries.clear();
    m_notices.clear();
    m_status = NativeCollaborationStatus{};
    publish();
    if (m_onStatus)
        m_onStatus(m_status);
}

void NativeSharedLibrary::forgetAccount()
{
    stopScheduler();
    m_identity.reset();
    m_kept.clear();
    // Replaced and not emptied: tasks that still hold the old object go on with it, apart from the
    // next account's lists.
    m_memberLists = std::make_shared<NativeLibraryMemberLists>();
    m_account.reset();
    m_held.clear();
    // What the account was shown goes with it: the next account must never see its trashed titles or
    // the requests to join its scripts.
    m_trashed.clear();
    m_accessLines.clear();
    m_accessNoticesRead.clear();
    m_accessRequestsRead.clear();
    m_answeredRequests.clear();
    m_openedRead.clear();
    publish();
}

// Empties what is shown but keeps the account, its identity and the opened-title cache, unlike
// forgetAccount().
void NativeSharedLibrary::clearShown()
{
    m_rows.clear();
    m_held.clear();
    m_opened.clear();
    m_entries.clear();
    m_notices.clear();
    m_trashed.clear();
    m_accessLines.clear();
    m_accessNoticesRead.clear();
    m_accessRequestsRead.clear();
    publish();
}

void NativeSharedLibrary::stopScheduler()
{
    // The member is null before stop() is called; with no scheduler this does nothing.
    if (const std::shared_ptr<NativeWrapScheduler> scheduler = std::exchange(m_scheduler, nullptr))
        scheduler->stop();
}

// ---- opening state

void NativeSharedLibrary::setOpening(std::optional<QString> id)
{
    m_openingId = std::move(id);
    publish();
}

void NativeSharedLibrary::setOpenMessage(std::optional<QString> message)
{
    m_openMessage = std::move(message);
    publish();
}

QThread* NativeSharedLibrary::worker()
{
    // One thread for the process's title openings; it runs until the process ends.
    static QThread* const thread = [] {
        // Made without a parent, so the end of one library does not take it from another; the
        // static makes it once, on first use.
        auto* made = new QThread;
        made->setObjectName(QStringLiteral("shared library"));
        made->start();
        return made;
    }();
    return thread;
}
