#include "app/QuirewellShareSheets.h"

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

void install(NativeCloudSyncCoordinator& cloud, NativeEncryptionController& encryptionController,
             NativeSafetyCodeCache* safetyCodes, NativeShareSheetRequests* requests)
{
    ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
    const QPointer<NativeCloudSyncCoordinator> heldCoordinator(&cloud);
    const QPointer<NativeEncryptionController> heldEncryption(&encryptionController);
    const QPointer<NativeShareSheetRequests> heldRequests(requests);
    services.shareButton = [heldCoordinator, safetyCodes, heldRequests](ScreenplayDocument& document,
                                                                        QWidget* parent) -> QWidget* {
        const QPointer<NativeCloudSyncCoordinator> coordinator = heldCoordinator;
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
        coordination.sheetFor = [safetyCodes](ScreenplayDocument& shared) {
            return NativeShareSheetFactory::forWindow(shared, safetyCodes);
        };
        coordination.requests = heldRequests;
        return new NativeShareToolbarButton(document, std::move(coordination), parent);
    };
    services.shareProgress = [heldEncryption](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        const QPointer<NativeEncryptionController> encryption = heldEncryption;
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
