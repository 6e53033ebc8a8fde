#include "app/QuirewellShareSheets.h"

#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/sharing/NativeShareSheetRequests.h"
#include "document/ScreenplayDocument.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_sheet/NativeShareSheetFactory.h"
#include "shared_sheet/NativeShareToolbarButton.h"
#include "shared_sheet/ShareProgressView.h"
#include "window/ScreenplayWindowServices.h"

#include <QPointer>

namespace QuirewellShareSheets {

void install()
{
    ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
    services.shareButton = [](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        const QPointer<NativeCloudSyncCoordinator> coordinator(&QuirewellCloudSync::shared().coordinator());
        NativeShareButtonCoordination coordination;
        coordination.enabled = [coordinator] { return coordinator && coordinator->collaboration().enabled; };
        coordination.share = [coordinator](ScreenplayDocument& shared) {
            // Its outcome shows in the document's share progress; nobody waits for it.
            if (coordinator)
                coordinator->askToShare(shared);
        };
        coordination.watch = [coordinator](QObject* context, std::function<void()> changed) {
            if (coordinator)
                QObject::connect(coordinator, &NativeCloudSyncCoordinator::collaborationChanged, context,
                                 std::move(changed));
        };
        coordination.sheetFor = &NativeShareSheetFactory::forWindow;
        coordination.requests = &NativeShareSheetRequests::shared();
        return new NativeShareToolbarButton(document, std::move(coordination), parent);
    };
    services.shareProgress = [](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        const QPointer<NativeEncryptionController> encryption(&QuirewellEncryption::shared().controller());
        ShareProgressView::Encryption reading;
        reading.locked = [encryption] {
            return encryption && encryption->status().is(NativeEncryptionController::Status::Kind::locked);
        };
        reading.presentUnlock = [encryption] {
            if (encryption)
                encryption->presentUnlock();
        };
        return new ShareProgressView(document, std::move(reading), parent);
    };
}

} // namespace QuirewellShareSheets
