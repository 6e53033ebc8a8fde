#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <memory>

class NativeCloudSyncCoordinator;
class NativeShareSheetRequests;

// Where the library's lists open shared scripts: the coordinator, which opens each in its window.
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

    // The application's coordinator and book of share-sheet requests (held weakly: once either is gone,
    // what went through it does nothing).
    static std::shared_ptr<NativeSharedOpener> of(NativeCloudSyncCoordinator* coordinator,
                                                  NativeShareSheetRequests* shareSheets);
};
