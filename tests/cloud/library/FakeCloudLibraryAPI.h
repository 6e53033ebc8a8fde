/*
 * Stands in for the library service and the session token store, so that a test decides the
 * answers and reads back what was asked. The library calls are const coroutines that append a line
 * to `calls` and return the prepared result, which is why the records are mutable. With
 * `holdListing` set, a listing parks on a promise queued in `m_held`, and answerListing() finishes
 * these promises oldest first. The credential store keeps one token in memory and can refuse reads
 * or deletions.
 */
#pragma once

#include "cloud/library/NativeCloudLibraryAPI.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "service/NativeCloudCredentialStore.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>

// The library's calls answered by the test: a prepared answer, or (with `holdListing`) a listing that waits
// until answerListing(). Every call is written down.
class FakeCloudLibraryAPI final : public NativeCloudLibraryAPI {
public:
    using ListingResult = std::expected<NativeCloudLibraryListing, NativeAnyError>;
    using WriteResult = std::expected<NativeCloudFolderWrite, NativeAnyError>;

    ListingResult listing = NativeCloudLibraryListing{};
    WriteResult write = NativeCloudFolderWrite::done;
    bool holdListing = false;
    mutable QStringList calls;
    // Filled by create and rename only, in call order, so its indexes stop matching those of
    // `calls` once a listing, move or deletion is recorded.
    mutable QList<NativeSealedFolderName> sealedNames;
    mutable int delivered = 0; // held listings handed back to their caller

    Task<NativeCloudLibraryListing> cloudLibrary(QString token) const override
    {
        calls.append(QStringLiteral("list ") + token);
        if (!holdListing)
            co_return listing;
        // Shared between the queue and this coroutine, so the promise outlives its removal from
        // `m_held`.
        auto promise = std::make_shared<QPromise<ListingResult>>();
        promise->start();
        m_held.append(promise);
        QFuture<ListingResult> future = promise->future();
        ListingResult answered = co_await future;
        // Counted after the coroutine resumes, so the number can still be unchanged right after
        // answerListing() returns.
        ++delivered;
        co_return answered;
    }
    // Answers the oldest held listing.
    void answerListing(ListingResult answer)
    {
        // Needs at least one held listing, because takeFirst() must not be called on an empty
        // list; heldListings() tells.
        const auto promise = m_held.takeFirst();
        promise->addResult(std::move(answer));
        promise->finish();
    }
    qsizetype heldListings() const { return m_held.size(); }

    Task<NativeCloudFolderWrite> createFolder(QString id, NativeSealedFolderName sealed, QString) const override
    {
        calls.append(QStringLiteral("create ") + id);
        sealedNames.append(sealed);
        co_return write;
    }
    Task<NativeCloudFolderWrite> renameFolder(QString id, NativeSealedFolderName sealed, QString) const override
    {
        calls.append(QStringLiteral("rename ") + id);
        sealedNames.append(sealed);
        co_return write;
    }
    Task<NativeCloudFolderWrite> deleteFolder(QString id, QString) const override
    {
        calls.append(QStringLiteral("delete ") + id);
        co_return write;
    }
    Task<NativeCloudFolderWrite> moveDocument(QString id, std::optional<QString> folderId, QString) const override
    {
        // A move without a folder is written with a placeholder word: script "s1" gives "move s1
        // none".
        calls.append(QStringLiteral("move ") + id + QStringLiteral(" ") + folderId.value_or(QStringLiteral("none")));
        co_return write;
    }

private:
    mutable QList<std::shared_ptr<QPromise<ListingResult>>> m_held;
};

// The session token in memory, whose deletion a test can make fail.
class FakeLibraryCredentials final : public NativeCloudCredentialStoring {
public:
    std::optional<QString> token;
    bool refuseReads = false;
    bool refuseDeletes = false;
    int deletes = 0;

    std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() override
    {
        if (refuseReads)
            return std::unexpected(NativeCloudError::credential(QStringLiteral("The keyring is locked.")));
        return token;
    }
    std::expected<void, NativeCloudError> storeSessionToken(const QString& stored) override
    {
        token = stored;
        return {};
    }
    std::expected<void, NativeCloudError> deleteSessionToken() override
    {
        // Counted before the refusal, so a refused deletion is visible here while the token stays
        // in place.
        ++deletes;
        if (refuseDeletes)
            return std::unexpected(NativeCloudError::credential(QStringLiteral("The keyring refused.")));
        token.reset();
        return {};
    }
};
