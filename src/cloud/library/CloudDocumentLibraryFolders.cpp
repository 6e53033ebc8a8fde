// The folder operations of the cloud library: they seal names here, write through the library calls and
// change the published lists in memory; the next load replaces them with the service's view.
#include "cloud/library/CloudDocumentLibrary.h"

#include "cloud/library/CloudFolderName.h"
#include "cloud/library/NativeCloudLibraryAPI.h"
#include "cloud/library/NativeCloudLibraryDescription.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedFolderName.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// For answers that are no error though the change wasn't made: notFound on creating and conflict
// on deleting.
QString notSaved()
{
    return u"That folder couldn’t be saved. Try again in a moment."_s;
}

} // namespace

// The checks run in the order name, availability, key, token, and the first to fail decides the
// answer, so an invalid name is reported as such even when signed out. Nothing is sent until all
// have passed.
QCoro::Task<CloudFolderChange> CloudDocumentLibrary::createFolder(QString typed)
{
    const std::optional<QString> name = CloudFolderName::valid(typed);
    if (!name)
        co_return CloudFolderChange::invalidName();
    const NativeAutoSaveAvailability availability =
        m_services.newFolderAvailability ? m_services.newFolderAvailability() : NativeAutoSaveAvailability::hidden();
    if (availability.kind == NativeAutoSaveAvailability::Kind::Hidden)
        co_return CloudFolderChange::signedOut();
    if (availability.kind == NativeAutoSaveAvailability::Kind::Unavailable)
        co_return CloudFolderChange::locked();
    // Availability comes from a hook and the key from useAccountKey, so one doesn't prove the
    // other; the key is dereferenced below.
    if (!m_unlockKey)
        co_return CloudFolderChange::locked();
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return CloudFolderChange::signedOut();

    // Made here because sealing needs the id before the service has seen the folder. The seal, the
    // request and the list entry must all use this same one.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    auto sealed = NativeSealedFolderName::seal(*name, id, *m_unlockKey->account, m_unlockKey->userId);
    if (!sealed)
        co_return folderFailure(NativeAnyError(sealed.error()));

    // The library may be destroyed during the wait, so no member is touched afterwards until self
    // has been checked. The sealed name and token are locals and live on in the coroutine frame.
    const QPointer self(this);
    const std::shared_ptr<NativeCloudLibraryAPI> api = m_services.libraryAPI;
    auto writing = api->createFolder(id, *sealed, *token);
    const auto written = co_await writing;
    if (!self)
        co_return CloudFolderChange::gone();
    if (!written)
        co_return folderFailure(written.error());
    switch (*written) {
    case NativeCloudFolderWrite::done: {
        // Copied after the wait, so folders that came or went meanwhile are kept as they are now,
        // and handed to setFolders so that the signals and folder rows follow.
        QList<CloudLibraryFolder> folders = m_folders;
        folders.append(CloudLibraryFolder{id, std::nullopt, std::nullopt, sealed->nameCt});
        setFolders(std::move(folders));
        co_return CloudFolderChange::created(id);
    }
    case NativeCloudFolderWrite::conflict:
        co_return CloudFolderChange::duplicate();
    case NativeCloudFolderWrite::notFound:
        break;
    }
    co_return CloudFolderChange::failed(notSaved());
}

QCoro::Task<CloudFolderChange> CloudDocumentLibrary::renameFolder(QString id, QString typed)
{
    const std::optional<QString> name = CloudFolderName::valid(typed);
    if (!name)
        co_return CloudFolderChange::invalidName();
    if (!m_unlockKey)
        co_return CloudFolderChange::locked();
    const std::optional<CloudLibraryFolderRow> row = folderRow(id);
    // An unknown id and a name this key can't open both answer locked, and nothing is sent.
    if (!row || !row->content.isReadable())
        co_return CloudFolderChange::locked();
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return CloudFolderChange::signedOut();
    auto sealed = NativeSealedFolderName::seal(*name, id, *m_unlockKey->account, m_unlockKey->userId);
    if (!sealed)
        co_return folderFailure(NativeAnyError(sealed.error()));

    const QPointer self(this);
    const std::shared_ptr<NativeCloudLibraryAPI> api = m_services.libraryAPI;
    auto writing = api->renameFolder(id, *sealed, *token);
    const auto written = co_await writing;
    if (!self)
        co_return CloudFolderChange::gone();
    if (!written)
        co_return folderFailure(written.error());
    switch (*written) {
    case NativeCloudFolderWrite::done: {
        QList<CloudLibraryFolder> folders = m_folders;
        for (CloudLibraryFolder& folder : folders) {
            // The answer brings no new time, so the former updatedAt stays until the next load. If
            // the folder left the list during the wait, nothing matches and the list is published
            // unchanged.
            if (folder.id == id)
                folder = CloudLibraryFolder{id, folder.updatedAt, std::nullopt, sealed->nameCt};
        }
        setFolders(std::move(folders));
        co_return CloudFolderChange::done();
    }
    case NativeCloudFolderWrite::conflict:
        co_return CloudFolderChange::duplicate();
    case NativeCloudFolderWrite::notFound:
        // The service no longer has the folder, so it leaves the lists here too and its scripts
        // become unfiled.
        forgetFolder(id);
        co_return CloudFolderChange::gone();
    }
    co_return CloudFolderChange::done();
}

QCoro::Task<CloudFolderChange> CloudDocumentLibrary::deleteFolder(QString id)
{
    if (!m_unlockKey)
        co_return CloudFolderChange::locked();
    const std::optional<CloudLibraryFolderRow> row = folderRow(id);
    if (!row || !row->content.isReadable())
        co_return CloudFolderChange::locked();
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return CloudFolderChange::signedOut();

    const QPointer self(this);
    const std::shared_ptr<NativeCloudLibraryAPI> api = m_services.libraryAPI;
    // The lists stay as they are until the answer is in, so a refused deletion has nothing to
    // undo, unlike a move.
    auto writing = api->deleteFolder(id, *token);
    const auto written = co_await writing;
    if (!self)
        co_return CloudFolderChange::gone();
    if (!written)
        co_return folderFailure(written.error());
    if (*written == NativeCloudFolderWrite::conflict)
        co_return CloudFolderChange::failed(notSaved());
    // A folder the service no longer knows goes here as well, without a word.
    forgetFolder(id);
    co_return CloudFolderChange::done();
}

QCoro::Task<CloudFolderChange> CloudDocumentLibrary::moveScript(QString documentId, std::optional<QString> folderId)
{
    if (!m_unlockKey)
        co_return CloudFolderChange::locked();
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return CloudFolderChange::signedOut();
    // Looks among the active scripts only, so an archived one answers gone.
    const auto listed = std::ranges::find(m_documents, documentId, &CloudLibraryDocument::id);
    if (listed == m_documents.cend())
        co_return CloudFolderChange::gone();
    // A copy, because setFolder below replaces the list that listed points into.
    const std::optional<QString> previous = listed->folderId;
    // This also covers an unfiled script moved to no folder: both are empty, and no call is made.
    if (previous == folderId)
        co_return CloudFolderChange::done();

    // Shown moved at once; undone on every answer but done.
    setFolder(folderId, documentId);
    const QPointer self(this);
    const std::shared_ptr<NativeCloudLibraryAPI> api = m_services.libraryAPI;
    auto writing = api->moveDocument(documentId, folderId, *token);
    const auto written = co_await writing;
    if (!self)
        co_return CloudFolderChange::gone();
    if (written && *written == NativeCloudFolderWrite::done)
        co_return CloudFolderChange::done();
    // A script moved from folder A to B shows in B during the call and in A again after a refusal.
    // This comes before folderFailure, which may empty the lists.
    setFolder(previous, documentId);
    // Conflict and notFound both arrive here and get the same message.
    if (written) {
        setInline(u"That script or folder is no longer in Quirewell Cloud. Refresh to see the latest."_s, std::nullopt);
        co_return CloudFolderChange::gone();
    }
    const CloudFolderChange change = folderFailure(written.error());
    // After a refused token the library is already disconnected and its lists empty, so only a
    // plain failure is shown inline.
    if (change.kind == CloudFolderChange::Kind::failed)
        showInline(change.text, written.error());
    co_return change;
}

// Turns an error from sealing or from the service into the answer for the caller. A refused token
// ends the session as in loadFailed, so the caller must not count on the lists afterwards; any
// other error changes nothing here and comes back as text.
CloudFolderChange CloudDocumentLibrary::folderFailure(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    if (cloud && cloud->kind() == NativeCloudError::Kind::unauthorized) {
        deleteSessionToken();
        clearDocuments();
        m_lastLoadedAt.reset();
        setState(CloudLibraryState::disconnected());
        return CloudFolderChange::signedOut();
    }
    return CloudFolderChange::failed(NativeCloudLibraryDescription::of(error));
}

void CloudDocumentLibrary::forgetFolder(const QString& id)
{
    // With three scripts in the folder, all three lose their folder id and every other script
    // keeps its own.
    const auto unfile = [&id](QList<CloudLibraryDocument>& documents) {
        for (CloudLibraryDocument& document : documents) {
            if (document.folderId == id)
                document.folderId.reset();
        }
    };
    // The full list has no signal of its own and is changed in place; the active one is changed as
    // a copy, so that setDocuments publishes it and rebuilds the rows.
    unfile(m_allDocuments);
    QList<CloudLibraryDocument> documents = m_documents;
    unfile(documents);
    setDocuments(std::move(documents));

    // The folder goes only after its scripts are unfiled, so a slot on foldersChanged finds none
    // still filed under it.
    QList<CloudLibraryFolder> folders = m_folders;
    folders.removeIf([&id](const CloudLibraryFolder& folder) { return folder.id == id; });
    setFolders(std::move(folders));
}

// Files one script in both lists, which hold separate copies of it; an empty folderId unfiles it.
// An id in neither list changes nothing, though setDocuments still signals and opens the rows
// again.
void CloudDocumentLibrary::setFolder(const std::optional<QString>& folderId, const QString& documentId)
{
    const auto file = [&](QList<CloudLibraryDocument>& documents) {
        for (CloudLibraryDocument& document : documents) {
            if (document.id == documentId)
                document.folderId = folderId;
        }
    };
    file(m_allDocuments);
    QList<CloudLibraryDocument> documents = m_documents;
    file(documents);
    setDocuments(std::move(documents));
}
