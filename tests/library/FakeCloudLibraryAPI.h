#pragma once

#include "cloud/library/NativeCloudLibraryAPI.h"
#include "crypto/documents/NativeSealedFolderName.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QMap>
#include <QPromise>
#include <QStringList>

#include <deque>

// The cloud library's calls answered from memory: the listing as set, and folder writes answered in
// the order given (done when none is scripted). Records each call as "METHOD path".
class FakeCloudLibraryAPI final : public NativeCloudLibraryAPI {
public:
    NativeCloudLibraryListing listing;
    mutable std::deque<std::expected<NativeCloudFolderWrite, NativeAnyError>> writes;
    mutable QStringList calls;
    // The sealed names sent, by folder id, as the service keeps them.
    mutable QMap<QString, NativeSealedFolderName> sealed;

    // When set, the next listing waits until the test answers it with finishListing().
    mutable bool holdListing = false;
    // The next listing fails with this error.
    mutable std::optional<NativeAnyError> listingFailure;

    Task<NativeCloudLibraryListing> cloudLibrary(QString) const override
    {
        calls.append(QStringLiteral("GET /api/documents"));
        if (holdListing) {
            holdListing = false;
            m_held = std::make_shared<QPromise<void>>();
            m_held->start();
            QFuture<void> released = m_held->future();
            co_await released;
        }
        if (listingFailure) {
            const NativeAnyError failure = *listingFailure;
            listingFailure.reset();
            co_return std::unexpected(failure);
        }
        co_return listing;
    }
    bool holdsListing() const { return m_held != nullptr; }
    void finishListing() const
    {
        std::shared_ptr<QPromise<void>> held = std::move(m_held);
        held->finish();
    }
    Task<NativeCloudFolderWrite> createFolder(QString id, NativeSealedFolderName name, QString) const override
    {
        calls.append(QStringLiteral("POST /api/folders"));
        return answer(id, &name);
    }
    Task<NativeCloudFolderWrite> renameFolder(QString id, NativeSealedFolderName name, QString) const override
    {
        calls.append(QStringLiteral("PATCH /api/folders/") + id);
        return answer(id, &name);
    }
    Task<NativeCloudFolderWrite> deleteFolder(QString id, QString) const override
    {
        calls.append(QStringLiteral("DELETE /api/folders/") + id);
        return answer(id, nullptr);
    }
    Task<NativeCloudFolderWrite> moveDocument(QString id, std::optional<QString>, QString) const override
    {
        calls.append(QStringLiteral("PATCH /api/documents/") + id);
        return answer(id, nullptr);
    }

private:
    mutable std::shared_ptr<QPromise<void>> m_held;

    Task<NativeCloudFolderWrite> answer(QString id, const NativeSealedFolderName* name) const
    {
        std::expected<NativeCloudFolderWrite, NativeAnyError> result = NativeCloudFolderWrite::done;
        if (!writes.empty()) {
            result = writes.front();
            writes.pop_front();
        }
        if (name && result && *result == NativeCloudFolderWrite::done)
            sealed.insert(id, *name);
        co_return result;
    }
};
