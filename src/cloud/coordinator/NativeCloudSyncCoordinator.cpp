/*
 * Hands out the stores and the per-script syncs of the account whose key is unlocked, and answers
 * which open document belongs to a script. A request for a sync looks among the held ones first,
 * then resolves the account, then builds a context whose callbacks lead back here. Those callbacks
 * read the key and token when they are called, so a sync made earlier follows later locking and
 * unlocking. A change of user is noticed when the account is resolved, and that step drops the
 * former user's syncs. The constructor fills in absent dependencies, which later code then uses
 * unchecked.
 */
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/coordinator/NativeNetworkPathSource.h"
#include "cloud/coordinator/CloudSharedEngines.h"
#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeLiveSignalSource.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "errors/NativeCloudError.h"
#include "platform/NativeAnalytics.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeCloudCredentialStore.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Connections that never say anything: the live channel of a coordinator given no source.
class SilentLiveSource final : public NativeLiveSignalSource {
public:
    std::unique_ptr<NativeLiveStream> connect(const QString&) override { return std::make_unique<NativeLiveStream>(); }
};

// The coordinator's analytics as its engines see them: an engine's step that ends after the coordinator is
// gone (a background write answered once the application let go) reports to nobody, since the analytics
// the coordinator was given go with it.
class WhileTheCoordinatorLives final : public NativeAnalytics {
public:
    WhileTheCoordinatorLives(NativeCloudSyncCoordinator* coordinator, NativeAnalytics* analytics)
        : m_coordinator(coordinator)
        , m_analytics(analytics)
    {}

    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        // The raw analytics pointer may dangle once the coordinator is gone, so the weak pointer
        // has to be tested before it is touched.
        if (m_coordinator)
            m_analytics->capture(event, properties);
    }

private:
    QPointer<NativeCloudSyncCoordinator> m_coordinator;
    NativeAnalytics* m_analytics;
};

} // namespace

// Clock, live source, engines, trash and shared account get a default here. Others, such as the
// key, credentials, presenter and documents, may stay absent and are tested where they are used.
NativeCloudSyncCoordinator::NativeCloudSyncCoordinator(Dependencies dependencies, QObject* parent)
    : NativeAutoSaveCoordinating(parent)
    , m_deps(std::move(dependencies))
{
    if (!m_deps.clock)
        m_deps.clock = NativeCloudScriptSync::systemClock();
    if (!m_deps.liveSource)
        m_deps.liveSource = std::make_shared<SilentLiveSource>();
    // Must come before the shared account's default below, which takes a weak pointer to these
    // engines; taken from an empty pointer, it would never find a signed-in user.
    if (!m_deps.sharedEngines)
        m_deps.sharedEngines = std::make_shared<CloudSharedEngines>();
    if (!m_deps.trash) {
        m_deps.trash = [](const QString& path) -> std::expected<void, QString> {
            QFile file(path);
            if (!file.moveToTrash())
                return std::unexpected(file.errorString());
            return {};
        };
    }
    if (!m_deps.sharedAccount) {
        // Held weakly so that a copy of the function does not keep the engines alive; once they
        // are gone it answers none.
        const std::weak_ptr<CloudSharedEngines> engines = m_deps.sharedEngines;
        m_deps.sharedAccount = [engines]() -> std::optional<QString> {
            const auto held = engines.lock();
            return held ? held->signedInUser() : std::nullopt;
        };
    }
}

// Cancels the waiting retry and timed check, so neither is left scheduled for a coordinator that
// no longer exists.
NativeCloudSyncCoordinator::~NativeCloudSyncCoordinator()
{
    if (m_retryTask)
        m_retryTask->cancel();
    if (m_checkTask)
        m_checkTask->cancel();
}

// Without a key this returns none but leaves the held stores and syncs alone, so the same user
// unlocking again gets the same ones back. Only a key with a different user id, or the first key,
// builds new stores.
std::optional<NativeCloudAccountContext> NativeCloudSyncCoordinator::account()
{
    const std::optional<CloudLibraryDecryption::Key> key = m_deps.key ? m_deps.key() : std::nullopt;
    if (!key)
        return std::nullopt;
    if (m_accountStore && m_accountStore->userId == key->userId)
        return m_accountStore;

    // Another user: the old account's syncs stop serving their windows before its stores go.
    const auto old = m_syncs;
    // The map is emptied before the hosts are cleared, so anything that looks up a sync meanwhile
    // finds none of the old ones; the copy keeps them alive through the loop.
    m_syncs.clear();
    for (const auto& sync : old)
        sync->setHost(nullptr);

    NativeCloudAccountContext context;
    context.userId = key->userId;
    context.store =
        std::make_shared<NativeCloudScriptStore>(NativeCloudScriptStore::accountDirectory(m_deps.root, key->userId));
    context.copies =
        std::make_shared<NativeCloudCopyStore>(NativeCloudCopyStore::accountDirectory(m_deps.root, key->userId));
    m_accountStore = context;
    return m_accountStore;
}

NativeCloudSyncContext NativeCloudSyncCoordinator::context(const std::shared_ptr<NativeCloudScriptStore>& store)
{
    // The callbacks below capture this weak pointer instead of the coordinator itself, since a
    // sync is shared and can outlive it.
    const QPointer<NativeCloudSyncCoordinator> self(this);
    NativeCloudSyncContext context;
    context.store = store;
    context.api = m_deps.api;
    context.versions = m_deps.versions;
    if (m_deps.analytics) {
        // One wrapper is made on first use and shared by every later context.
        if (!m_engineAnalytics)
            m_engineAnalytics = std::make_shared<WhileTheCoordinatorLives>(this, m_deps.analytics);
        context.analytics = m_engineAnalytics;
    }
    context.notifications = m_deps.notifications;
    if (const auto current = account())
        context.copies = current->copies;

    context.key = [self]() -> std::optional<CloudLibraryDecryption::Key> {
        if (!self || !self->m_deps.key)
            return std::nullopt;
        return self->m_deps.key();
    };
    // A seal without the key says why: nobody signed in, the account's state, or the scripts locked.
    context.whyNoKey = [self]() -> NativeAnyError {
        if (!self)
            return NativeAnyError(NativeCloudScriptSyncError::locked());
        // Being signed out is settled first, because the reasons below only apply while someone is
        // signed in. An ended session gives the same error as being signed out; with no reason
        // given, the scripts count as locked.
        if (self->m_deps.signedIn && !self->m_deps.signedIn())
            return NativeAnyError(NativeCloudError::unauthorized());
        using NoKey = Dependencies::NoKey;
        switch (self->m_deps.whyNoKey ? self->m_deps.whyNoKey() : NoKey::locked) {
        case NoKey::updateRequired:
            return NativeAnyError(NativeCloudError::updateRequired());
        case NoKey::sessionEnded:
            return NativeAnyError(NativeCloudError::unauthorized());
        case NoKey::locked:
            break;
        }
        return NativeAnyError(NativeCloudScriptSyncError::locked());
    };
    context.token = [self]() -> std::optional<QString> { return self ? self->sessionToken() : std::nullopt; };
    context.onRetryNeeded = [self] {
        if (self)
            self->scheduleRetry();
    };
    context.onWaitAsked = [self](double seconds) {
        if (self)
            self->waitAtLeast(seconds);
    };
    // An orphan is kept even once the coordinator is gone, then in the screenplay folder and unannounced.
    context.onOrphaned = [self, newFilePath = m_deps.newFilePath](QuirewellDocumentModel model) -> QCoro::Task<bool> {
        if (self)
            co_return co_await self->keepOrphanAsFile(std::move(model), self->m_orphanDirectory);
        co_return writeOrphan(model, std::nullopt, newFilePath).has_value();
    };
    context.onConflictedCopy = [self](QuirewellDocumentModel model) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        // The result is passed on as it comes; with the coordinator gone, the answer is none, as
        // no copy was made.
        co_return co_await self->saveConflictedCopy(std::move(model));
    };
    context.onMovedToShared = [self](QString documentId) {
        if (self)
            self->scriptMovedToShared(documentId);
    };
    return context;
}

std::shared_ptr<NativeCloudScriptSync> NativeCloudSyncCoordinator::sync(const QString& documentId)
{
    // A held sync is returned without asking for the key, so it is still found while the scripts
    // are locked. It also keeps one sync per script, which every caller shares.
    if (const auto found = m_syncs.constFind(documentId); found != m_syncs.constEnd())
        return *found;
    // Resolving the account may clear the map for a new user, so it has to happen before the new
    // sync is inserted.
    const auto current = account();
    if (!current)
        return {};
    auto made = std::make_shared<NativeCloudScriptSync>(documentId, context(current->store), m_deps.clock);
    // With the coordinator as receiver, the connection ends when it is destroyed; the id is
    // captured by value because the caller's string may be gone by then.
    connect(made.get(), &NativeCloudScriptSync::lastSyncedAtChanged, this,
            [this, documentId] { Q_EMIT cloudScriptSaved(documentId); });
    m_syncs.insert(documentId, made);
    setHadCloudScripts();
    return made;
}

void NativeCloudSyncCoordinator::setLibraryShowsShared(bool shows)
{
    if (m_libraryShowsShared == shows)
        return;
    m_libraryShowsShared = shows;
    updateLive();
}

// The first obstacle decides: nobody signed in hides the control, a missing token asks for signing
// in, a missing key asks for unlocking. Someone signed in with a token but locked scripts
// therefore gets the unlock message. The storage passed in makes no difference.
NativeAutoSaveAvailability NativeCloudSyncCoordinator::autoSaveAvailability(NativeScriptStorage) const
{
    if (!m_deps.signedIn || !m_deps.signedIn())
        return NativeAutoSaveAvailability::hidden();
    if (!sessionToken())
        return NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::signInMessage());
    if (!m_deps.key || !m_deps.key())
        return NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::unlockMessage());
    return NativeAutoSaveAvailability::available();
}

// ---- Lookups

void NativeCloudSyncCoordinator::setDocuments(ScreenplayDocumentController* documents)
{
    m_deps.documents = documents;
}

// Without a controller the list is empty, so the lookups below find nothing and need no check of
// their own.
QList<ScreenplayDocument*> NativeCloudSyncCoordinator::documents() const
{
    return m_deps.documents ? m_deps.documents->documents() : QList<ScreenplayDocument*>{};
}

ScreenplayDocument* NativeCloudSyncCoordinator::openDocument(const QString& documentId) const
{
    for (ScreenplayDocument* document : documents()) {
        // The storage is compared as well as the id, so a file on this computer with the same id
        // is not taken for the cloud script.
        if (document->storage() == NativeScriptStorage::Cloud && document->model().id == documentId)
            return document;
    }
    return nullptr;
}

ScreenplayDocument* NativeCloudSyncCoordinator::openSharedDocument(const QString& documentId,
                                                                   const QString& userId) const
{
    for (ScreenplayDocument* document : documents()) {
        if (!document->sharedWindow())
            continue;
        const auto session = m_deps.sharedEngines->session(*document);
        // The user id has to match too: a window one account opened is not returned to another
        // account asking for the same script. Closed sessions are passed over and the search goes
        // on.
        if (session && !session->isClosed() && session->documentId() == documentId && session->userId() == userId)
            return document;
    }
    return nullptr;
}

void NativeCloudSyncCoordinator::bringSharedForward(ScreenplayDocument& document)
{
    if (m_deps.presenter)
        m_deps.presenter->bringForward(document);
}

QList<DocumentSharedWindow*> NativeCloudSyncCoordinator::sharedWindows() const
{
    QList<DocumentSharedWindow*> windows;
    for (ScreenplayDocument* document : documents()) {
        if (DocumentSharedWindow* window = document->sharedWindow())
            windows.append(window);
    }
    return windows;
}

// ---- Small shared steps

std::optional<QString> NativeCloudSyncCoordinator::sessionToken() const
{
    if (!m_deps.credentials)
        return std::nullopt;
    const auto token = m_deps.credentials->loadSessionToken();
    // Three cases count as no token: the read failed, nothing is stored, or the stored text is
    // empty. Callers can thus rely on a token that is not empty.
    if (!token || !*token || (*token)->isEmpty())
        return std::nullopt;
    return **token;
}

void NativeCloudSyncCoordinator::setQueueDepth(int depth)
{
    if (m_queueDepth == depth)
        return;
    // Stored before the signal, so a slot that reads the depth sees the new value; an unchanged
    // count sends nothing.
    m_queueDepth = depth;
    Q_EMIT queueDepthChanged(depth);
}

void NativeCloudSyncCoordinator::setHadCloudScripts()
{
    // Works as a latch: the first sync made sends the signal, and later calls return here.
    if (m_hadCloudScripts)
        return;
    m_hadCloudScripts = true;
    Q_EMIT hadCloudScriptsChanged();
}

NativeCloudScriptSync* NativeCloudSyncCoordinator::cloudSyncOf(ScreenplayDocument* document)
{
    return document ? CloudScriptStorage::syncOf(*document) : nullptr;
}
