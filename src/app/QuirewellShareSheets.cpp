/*
 * Fills two factory slots of the window services, one for the Share button and one for the share
 * progress view. Installing only stores closures: a widget is made when a slot is later called
 * with a document and a parent. The button gets its behaviour as a bundle of callbacks, the
 * progress view as a pair, and these look at the coordinator or encryption controller afresh at
 * each call, through guarded pointers that turn null once the object is destroyed.
 */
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

void install(const std::shared_ptr<ScreenplayWindowServices>& windowServices, NativeCloudSyncCoordinator& cloud,
             NativeEncryptionController& encryptionController, NativeSafetyCodeCache* safetyCodes,
             NativeShareSheetRequests* requests)
{
    ScreenplayWindowServices& services = *windowServices;
    // Weakly: the button is kept in the services it reads.
    const std::weak_ptr<ScreenplayWindowServices> heldServices(windowServices);
    const QPointer<NativeCloudSyncCoordinator> heldCoordinator(&cloud);
    const QPointer<NativeEncryptionController> heldEncryption(&encryptionController);
    const QPointer<NativeShareSheetRequests> heldRequests(requests);
    // The safety codes are captured as a plain pointer, unlike their neighbours, so nothing here
    // notices their destruction: they must outlive this closure and the sheet callback below.
    services.shareButton = [heldCoordinator, safetyCodes, heldRequests, heldServices](ScreenplayDocument& document,
                                                                                      QWidget* parent) -> QWidget* {
        const QPointer<NativeCloudSyncCoordinator> coordinator = heldCoordinator;
        NativeShareButtonCoordination coordination;
        coordination.enabled = [coordinator] { return coordinator && coordinator->collaboration().enabled; };
        coordination.share = [coordinator](ScreenplayDocument& shared) {
            // Its outcome shows in the document's share progress; nobody waits for it.
            if (coordinator)
                coordinator->askToShare(shared);
        };
        // Tying the connection to the context object makes Qt drop it when that object is
        // destroyed, so the callback is not called afterwards.
        coordination.watch = [coordinator](QObject* context, std::function<void()> changed) {
            if (coordinator)
                QObject::connect(coordinator, &NativeCloudSyncCoordinator::collaborationChanged, context,
                                 std::move(changed));
        };
        coordination.sheetFor = [safetyCodes, heldServices](ScreenplayDocument& shared) {
            return NativeShareSheetFactory::forWindow(shared, safetyCodes, [heldServices] {
                // The lock keeps the services alive until the call returns; if they are gone or
                // have no library callback, nothing happens.
                const std::shared_ptr<ScreenplayWindowServices> services = heldServices.lock();
                if (services && services->showLibrary)
                    services->showLibrary();
            });
        };
        coordination.requests = heldRequests;
        return new NativeShareToolbarButton(document, std::move(coordination), parent);
    };
    services.shareProgress = [heldEncryption](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        const QPointer<NativeEncryptionController> encryption = heldEncryption;
        ShareProgressView::Encryption reading;
        // A destroyed controller reads as not locked, the same answer as any status other than
        // locked.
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
