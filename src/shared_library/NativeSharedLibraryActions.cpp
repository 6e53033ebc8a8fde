/*
 * Takes one script from a click to an opened session, or to a sentence saying why not. `open`
 * starts the `openDocument` task and drops it; the task checks that nothing else is opening,
 * offers the unlock sheet if that is what the script waits for, then hands the row to the opener.
 */
#include "shared_library/NativeSharedLibraryActions.h"

#include "service/NativeSharedSyncError.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedOpener.h"

namespace NativeSharedLibraryActions {

bool waitsForUnlock(const NativeSharedLibraryEntry& entry, const NativeSharedOpener* opener)
{
    return entry.state == NativeOpenedShared::Kind::locked && !entry.trashed && opener && opener->encryptionLocked();
}

void open(const NativeSharedLibraryEntry& entry, NativeSharedLibrary& shared,
          std::shared_ptr<NativeSharedOpener> opener)
{
    // The task outlives this call, so it gets its own copy of the id, a QPointer to the library
    // and a share of the opener, never the references.
    openDocument(entry.id, QPointer(&shared), std::move(opener));
}

QCoro::Task<void> openDocument(QString documentId, QPointer<NativeSharedLibrary> shared,
                               std::shared_ptr<NativeSharedOpener> opener)
{
    // Tested and set with no wait between: of two quick clicks only the first opens.
    if (!shared || shared->openingId())
        co_return;
    for (const NativeSharedLibraryEntry& entry : shared->entries()) {
        if (entry.id == documentId && waitsForUnlock(entry, opener.get())) {
            opener->presentUnlock();
            co_return;
        }
    }
    const std::optional<NativeSharedLibraryRow> row = shared->row(documentId);
    if (!row)
        co_return;
    shared->setOpenMessage(std::nullopt);
    shared->setOpening(row->id);
    // This starting value is the result when there is no opener: the user then reads the
    // signed-out sentence from `openFailure`.
    std::expected<void, NativeAnyError> opened = std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    if (opener) {
        auto opening = opener->openShared(*row);
        opened = co_await opening;
    }
    if (!shared)
        co_return;
    if (!opened)
        shared->setOpenMessage(NativeSharedLibrary::openFailure(opened.error()));
    // The slot is freed before the script is marked read, so another script can be opened without
    // waiting for that.
    shared->setOpening(std::nullopt);
    // Opened, the script is read: its unread dot goes.
    if (opened) {
        auto marking = shared->markOpenedRead(row->id);
        co_await marking;
    }
}

} // namespace NativeSharedLibraryActions
