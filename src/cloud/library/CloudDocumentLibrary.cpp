/*
 * Loads the account's listing, opens its sealed names into rows and publishes both through setters
 * that store first and signal afterwards. Each refresh takes a load number and compares it again
 * after every wait, so raising the number is what cancels a load; row openings use a generation
 * counter in the same way. Scripts pass from the listing through setDocuments to openRows and
 * setRows, and a load counts as loaded only once the newest rows are set. Failed loads meet in
 * loadFailed, where a refused token signs the library out and other errors keep a listing already
 * on show.
 */
#include "cloud/library/CloudDocumentLibrary.h"

#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/library/NativeCloudLibraryAPI.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/library/NativeCloudLibraryDescription.h"
#include "platform/Async.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeSessionEnding.h"
#include "service/encryption/NativeCloudDocumentLineage.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

// A listing loaded at 12:00:00 still counts as fresh for refreshIfConnected at 12:00:59 and is
// loaded again from 12:01:00; refresh pays no heed to its age.
constexpr qint64 freshSeconds = 60;

// False for an error that carries no cloud error, so such a failure never costs the stored token.
bool isUnauthorized(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::unauthorized;
}

} // namespace

CloudDocumentLibrary::CloudDocumentLibrary(CloudDocumentLibraryServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.libraryAPI)
        m_services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(NativeCloudAPIClient({}));
    // The token reads below use credentials without a null check, so the caller has to supply it.
    Q_ASSERT(m_services.credentials);
}

CloudDocumentLibrary::~CloudDocumentLibrary() = default;

int CloudDocumentLibrary::unreadableCount() const
{
    return int(std::ranges::count_if(m_rows, [](const CloudLibraryRow& row) { return !row.content.isReadable(); }));
}

std::optional<CloudLibraryFolderRow> CloudDocumentLibrary::folderRow(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const CloudLibraryFolderRow& row : m_folderRows) {
        if (row.folder.id == *id)
            return row;
    }
    return std::nullopt;
}

void CloudDocumentLibrary::refresh()
{
    if (m_isRefreshing)
        return;
    // Taken before the load starts, so the coroutine can tell after each wait whether it is still
    // the current one.
    const quint64 number = ++m_loadNumber;
    // The coroutine runs at once up to its first wait and may already end there, as when no token
    // is stored. Set after the call, the flag would then stay true.
    setRefreshing(true);
    load(QPointer(this), number);
}

QCoro::Task<void> CloudDocumentLibrary::load(QPointer<CloudDocumentLibrary> self, quint64 number)
{
    const auto current = [&self, number] { return self && self->m_loadNumber == number; };
    // A slot on isRefreshingChanged may have cancelled this load before it began.
    if (!current())
        co_return;

    // The outer result says whether the store could be read, the inner one whether it holds a
    // token: a failed read is an error, while an empty store just shows disconnected.
    const auto token = self->m_services.credentials->loadSessionToken();
    if (!token) {
        self->loadFailed(NativeAnyError(token.error()));
        co_return;
    }
    if (!*token) {
        self->setState(CloudLibraryState::disconnected());
        self->clearDocuments();
        self->endLoad();
        co_return;
    }
    self->setInline(std::nullopt, std::nullopt);
    // A refresh over scripts already on show leaves the state alone, so the list does not give way
    // to a loading view.
    if (self->m_documents.isEmpty())
        self->setState(CloudLibraryState::loading());

    // The local copy keeps the API object alive while the call runs, even if the library is
    // destroyed meanwhile.
    const std::shared_ptr<NativeCloudLibraryAPI> api = self->m_services.libraryAPI;
    auto listing = api->cloudLibrary(**token);
    auto answer = co_await listing;
    // A load cancelled meanwhile drops its answer, even one that arrived.
    if (!current())
        co_return;
    if (!answer) {
        self->loadFailed(answer.error());
        co_return;
    }

    self->m_allDocuments = std::move(answer->documents);
    self->setDocuments(NativeCloudAPIClient::active(self->m_allDocuments));
    self->setFolders(std::move(answer->folders));
    // Has to come before updateLineage, which passes the key on only when a load time is set.
    self->m_lastLoadedAt = self->now();
    self->updateLineage();
    // Loaded is announced only with the rows in place. The check repeats after each signal because
    // another opening, for example after a key change, may have begun before this resumes.
    while (current() && self->m_rowsOpening)
        co_await qCoro(self.data(), &CloudDocumentLibrary::rowsOpened);
    if (!current())
        co_return;

    self->setState(CloudLibraryState::loaded());
    self->endLoad();
    if (self->m_services.refreshShared)
        self->m_services.refreshShared();
}

void CloudDocumentLibrary::endLoad()
{
    // The flag falls before the signal, so a slot on loadFinished can call refresh again and is
    // not turned away.
    setRefreshing(false);
    Q_EMIT loadFinished();
}

// Sorts the failure by what can still be shown: a cancellation just ends the load, a refused token
// empties the library, and any other error becomes the failed state when no scripts are listed or
// an inline message above those that are.
void CloudDocumentLibrary::loadFailed(const NativeAnyError& error)
{
    if (error.isCancellation()) {
        endLoad();
        return;
    }
    if (isUnauthorized(error)) {
        deleteSessionToken();
        clearDocuments();
        m_lastLoadedAt.reset();
        setState(CloudLibraryState::disconnected());
        endLoad();
        return;
    }
    if (m_documents.isEmpty()) {
        fail(error);
    } else {
        // The load time stays that of the last success, so refreshIfConnected tries again once
        // that is 60 seconds old.
        setState(CloudLibraryState::loaded());
        showInline(u"Couldn’t refresh Quirewell Cloud: "_s + NativeCloudLibraryDescription::of(error), error);
    }
    endLoad();
}

void CloudDocumentLibrary::refreshIfConnected()
{
    if (m_state.kind == CloudLibraryState::Kind::connecting || m_isRefreshing)
        return;
    // Read before the age check, so a token that has vanished shows as disconnected even while the
    // listing is fresh.
    const auto token = m_services.credentials->loadSessionToken();
    if (!token) {
        fail(NativeAnyError(token.error()));
        return;
    }
    if (!*token) {
        setState(CloudLibraryState::disconnected());
        return;
    }
    // A clock that reads earlier than the last load leaves it fresh.
    if (m_state.kind == CloudLibraryState::Kind::loaded && m_lastLoadedAt
        && now() < m_lastLoadedAt->addSecs(freshSeconds))
        return;
    refresh();
}

void CloudDocumentLibrary::cancelConnection()
{
    // This alone cancels: the call itself runs on, and load drops its answer at the next check.
    ++m_loadNumber;
    const bool wasRefreshing = m_isRefreshing;
    setRefreshing(false);
    setState(CloudLibraryState::disconnected());
    // The dropped load returns without reaching endLoad, so the signal it owes is sent here, after
    // the state has changed.
    if (wasRefreshing)
        Q_EMIT loadFinished();
}

void CloudDocumentLibrary::disconnect()
{
    ++m_loadNumber;
    const bool wasRefreshing = m_isRefreshing;
    setRefreshing(false);
    if (wasRefreshing)
        Q_EMIT loadFinished();

    // While a shared sign-out runs, the token is kept until that has ended; the listing below is
    // cleared without waiting for it.
    std::function<QCoro::Task<void>()> sharedSignOut;
    if (m_services.runningSharedSignOut)
        sharedSignOut = m_services.runningSharedSignOut();
    if (sharedSignOut) {
        deleteTokenAfter(QPointer(this), std::move(sharedSignOut));
    } else {
        if (m_services.sharedSignedOut)
            m_services.sharedSignedOut();
        const auto deleted = endSession();
        // A token that can't be deleted stops the sign-out here, with the failure shown and the
        // listing kept.
        if (!deleted) {
            fail(NativeAnyError(deleted.error()));
            return;
        }
    }
    clearDocuments();
    setInline(std::nullopt, std::nullopt);
    m_lastLoadedAt.reset();
    setState(CloudLibraryState::disconnected());
    if (m_services.emptyListenCache)
        m_services.emptyListenCache();
}

// The function is taken by value, so whatever it captured lives in the coroutine frame until the
// wait is over.
QCoro::Task<void> CloudDocumentLibrary::deleteTokenAfter(QPointer<CloudDocumentLibrary> self,
                                                         std::function<QCoro::Task<void>()> sharedSignOut)
{
    auto finishing = sharedSignOut();
    co_await finishing;
    if (self)
        (void)self->endSession();
}

std::expected<void, NativeCloudError> CloudDocumentLibrary::endSession()
{
    // Once the token is deleted nobody could end its session at the service: it is read, the service is
    // told (unless another sign-out already told it), and only then is it deleted.
    const auto token = m_services.credentials->loadSessionToken();
    if (token && *token && NativeSessionEnding::first(**token)) {
        // The lambda captures nothing because it is a temporary: captures would die with it at the
        // end of the statement, while parameters live on in the coroutine frame. Nobody waits for
        // the answer, so a slow service doesn't hold up the deletion.
        [](std::shared_ptr<NativeCloudLibraryAPI> api, QString token) -> QCoro::Task<void> {
            auto ending = api->signOut(std::move(token));
            co_await ending;
        }(m_services.libraryAPI, **token);
    }
    // A token that can't be read is still deleted, only without word to the service.
    return m_services.credentials->deleteSessionToken();
}

void CloudDocumentLibrary::useAccountKey(std::shared_ptr<const E2EEAccountKey> account, std::optional<QString> userId)
{
    if (account && userId)
        m_unlockKey = Key{std::move(account), *userId};
    else
        m_unlockKey.reset();
    // Reset before openRows runs, so the rows built next without a key don't meet earlier opened
    // ones.
    if (!m_unlockKey)
        CloudLibraryDecryption::OpenedRows::opened().reset();
    // Script rows, folder rows and lineage all depend on the key, so each is redone.
    openRows();
    setFolderRows(CloudLibraryDecryption::folderRows(m_folders, m_unlockKey));
    updateLineage();
}

void CloudDocumentLibrary::openRows()
{
    // Raised even when the rows are set at once below, so an opening still running with older
    // documents or an older key finds its number stale.
    const quint64 generation = ++m_rowsGeneration;
    const QList<CloudLibraryDocument> documents = m_documents;
    const std::optional<Key> key = m_unlockKey;
    const std::optional<QString> identity =
        key ? std::optional(CloudLibraryDecryption::keyIdentity(*key)) : std::nullopt;

    // Whatever must be decrypted goes to the background. A refresh under the same key leaves the
    // former rows on show until the new ones are ready.
    if (CloudLibraryDecryption::needsOpening(documents, key)) {
        // A new key: placeholders opened without one, never rows of another key.
        if (m_rowsKeyIdentity != identity) {
            setRows(CloudLibraryDecryption::rows(documents, std::nullopt));
            m_rowsKeyIdentity.reset();
        }
        m_rowsOpening = true;
        openRowsInBackground(QPointer(this), generation, documents, key, identity);
        return;
    }
    // This call overtakes a background opening whose result will now be dropped, so the rowsOpened
    // that load waits for has to come from here.
    const bool wasOpening = std::exchange(m_rowsOpening, false);
    m_rowsKeyIdentity = identity;
    setRows(CloudLibraryDecryption::rows(documents, key));
    if (wasOpening)
        Q_EMIT rowsOpened();
}

QCoro::Task<void> CloudDocumentLibrary::openRowsInBackground(QPointer<CloudDocumentLibrary> self, quint64 generation,
                                                             QList<CloudLibraryDocument> documents,
                                                             std::optional<Key> key, std::optional<QString> identity)
{
    // The closure owns its documents and key, so the worker reads no member of the library.
    auto opening = [documents = std::move(documents), key = std::move(key)] {
        return CloudLibraryDecryption::rows(documents, key);
    };
    auto task = runInBackground(std::move(opening));
    QList<CloudLibraryRow> opened = co_await task;
    // Only the newest opening may set the rows.
    if (!self || self->m_rowsGeneration != generation)
        co_return;
    self->m_rowsOpening = false;
    self->m_rowsKeyIdentity = identity;
    self->setRows(std::move(opened));
    Q_EMIT self->rowsOpened();
}

void CloudDocumentLibrary::openScript(const CloudLibraryDocument& document,
                                      CloudDocumentLibraryServices::ScriptOpener opener)
{
    if (m_openingDocumentID)
        return;
    // Set before open starts, because open clears it again at once when there is no opener.
    setOpeningDocumentID(document.id);
    setInline(std::nullopt, std::nullopt);
    open(QPointer(this), document.id, opener ? std::move(opener) : m_services.openScript);
}

QCoro::Task<void> CloudDocumentLibrary::open(QPointer<CloudDocumentLibrary> self, QString documentId,
                                             CloudDocumentLibraryServices::ScriptOpener opener)
{
    if (!opener) {
        self->setOpeningDocumentID(std::nullopt);
        co_return;
    }
    auto opening = opener(documentId);
    const CloudDocumentLibraryServices::OpenResult opened = co_await opening;
    if (!self)
        co_return;
    // A refused token disconnects, a cancellation stays silent and any other error becomes an
    // inline message.
    if (!opened && isUnauthorized(opened.error())) {
        self->deleteSessionToken();
        self->setState(CloudLibraryState::disconnected());
    } else if (!opened && !opened.error().isCancellation()) {
        self->showInline(NativeCloudLibraryDescription::of(opened.error()), opened.error());
    }
    // Cleared on success and failure alike, since openScript turns away every script while an id
    // is set.
    self->setOpeningDocumentID(std::nullopt);
}

void CloudDocumentLibrary::setSharedEnabled(bool enabled)
{
    if (m_sharedEnabled == enabled)
        return;
    m_sharedEnabled = enabled;
    Q_EMIT sharedEnabledChanged();
}

void CloudDocumentLibrary::clearDocuments()
{
    m_allDocuments.clear();
    setDocuments({});
    setFolders({});
    if (m_services.lineage)
        m_services.lineage->update({}, std::nullopt);
}

void CloudDocumentLibrary::updateLineage()
{
    // Before the first load the list is merely empty and says nothing about the account, so the
    // key is held back until a load time exists.
    if (m_services.lineage)
        m_services.lineage->updateInBackground(m_allDocuments, m_lastLoadedAt ? m_unlockKey : std::nullopt);
}

void CloudDocumentLibrary::fail(const NativeAnyError& error)
{
    setState(CloudLibraryState::failed(NativeCloudLibraryDescription::of(error)), error.supportCode());
}

void CloudDocumentLibrary::showInline(const QString& message, const NativeAnyError& error)
{
    setInline(message, error.supportCode());
}

bool CloudDocumentLibrary::deleteSessionToken()
{
    return m_services.credentials->deleteSessionToken().has_value();
}

std::optional<QString> CloudDocumentLibrary::sessionToken()
{
    const auto token = m_services.credentials->loadSessionToken();
    if (!token || !*token)
        return std::nullopt;
    return **token;
}

QDateTime CloudDocumentLibrary::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

void CloudDocumentLibrary::setDocuments(QList<CloudLibraryDocument> documents)
{
    m_documents = std::move(documents);
    Q_EMIT documentsChanged();
    // Comes after the signal, so a slot on documentsChanged still reads the former rows;
    // rowsChanged tells when they have been replaced.
    openRows();
}

void CloudDocumentLibrary::setFolders(QList<CloudLibraryFolder> folders)
{
    m_folders = std::move(folders);
    Q_EMIT foldersChanged();
    // Built within this call, unlike script rows, so folderRow is up to date as soon as setFolders
    // returns.
    setFolderRows(CloudLibraryDecryption::folderRows(m_folders, m_unlockKey));
}

void CloudDocumentLibrary::setRows(QList<CloudLibraryRow> rows)
{
    // A row a newer client wrote is named by what this computer last knew of it.
    if (m_services.keptTitle && m_unlockKey) {
        // Only rows that need an update and have no title are looked up. One without a kept title
        // stays untitled.
        for (CloudLibraryRow& row : rows) {
            if (row.content.kind == CloudLibraryRow::Content::Kind::needsUpdate && row.content.title.isEmpty())
                row.content.title = m_services.keptTitle(row.document.id, *m_unlockKey).value_or(QString());
        }
    }
    m_rows = std::move(rows);
    Q_EMIT rowsChanged();
}

void CloudDocumentLibrary::setFolderRows(QList<CloudLibraryFolderRow> rows)
{
    m_folderRows = std::move(rows);
    Q_EMIT folderRowsChanged();
}

void CloudDocumentLibrary::setState(CloudLibraryState state, std::optional<QString> failureSupportCode)
{
    // State and code share one signal, so both are compared: the same failure with another code
    // still signals. A call without a code drops the former one.
    if (m_state == state && m_failureSupportCode == failureSupportCode)
        return;
    m_state = std::move(state);
    m_failureSupportCode = std::move(failureSupportCode);
    Q_EMIT stateChanged();
}

void CloudDocumentLibrary::setRefreshing(bool refreshing)
{
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

void CloudDocumentLibrary::setOpeningDocumentID(std::optional<QString> id)
{
    if (m_openingDocumentID == id)
        return;
    m_openingDocumentID = std::move(id);
    Q_EMIT openingDocumentIDChanged();
}

void CloudDocumentLibrary::setInline(std::optional<QString> message, std::optional<QString> supportCode)
{
    if (m_inlineMessage == message && m_inlineSupportCode == supportCode)
        return;
    m_inlineMessage = std::move(message);
    m_inlineSupportCode = std::move(supportCode);
    Q_EMIT inlineMessageChanged();
}
