#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <memory>

class NativeCloudSyncCoordinator;
class NativeEncryptionController;
class NativeShareSheetRequests;

// Where the library's lists open shared scripts: the coordinator, which opens each in its window, and the
// unlock sheet, which is what opens a script whose key waits for encryption on this computer.
class NativeSharedOpener {
public:
    virtual ~NativeSharedOpener() = default;

    // Opens the row's script in its window, or brings that window forward.
    virtual QCoro::Task<std::expected<void, NativeAnyError>> openShared(NativeSharedLibraryRow row) = 0;
    // The same, then the answerer of that window's session; none when no such window is open.
    virtual QCoro::Task<std::expected<NativeSharedLibrary::OpenedSession, NativeAnyError>>
    openSharedSession(NativeSharedLibraryRow row) = 0;
    // Asks for the script's share sheet, where its requests can be answered.
    virtual void requestShareSheet(const QString& documentId) = 0;
    // Encryption on this computer waits to be unlocked, and the unlock sheet that does it.
    virtual bool encryptionLocked() const = 0;
    virtual void presentUnlock() = 0;

    // The application's coordinator, book of share-sheet requests and encryption (held weakly: once one is
    // gone, what went through it does nothing).
    static std::shared_ptr<NativeSharedOpener> of(NativeCloudSyncCoordinator* coordinator,
                                                  NativeShareSheetRequests* shareSheets,
                                                  NativeEncryptionController* encryption);
};
