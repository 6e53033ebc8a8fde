// The first share, through the coordinator's share operations.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeShareConfirmation.h"
#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"
#include "document/ScreenplayDocument.h"

#include <QPointer>

QCoro::Task<void> NativeCloudSyncCoordinator::share(ScreenplayDocument* document)
{
    // The document goes in as a QPointer, which turns null if it is destroyed while the share is
    // under way.
    auto sharing = NativeCoordinatorSharing::of(*this).share(QPointer<ScreenplayDocument>(document));
    co_await sharing;
}

void NativeCloudSyncCoordinator::askToShare(ScreenplayDocument& target)
{
    const QPointer<NativeCloudSyncCoordinator> self(this);
    const QPointer<ScreenplayDocument> document(&target);
    // True only while a share of this document is in progress; progress of another kind does not
    // count.
    const bool sharing = target.freezes().shareProgress()
        && target.freezes().shareProgress()->kind == NativeShareProgress::Kind::Sharing;
    // The question is asked only for a script stored on this computer, with no shared window, no
    // share running and collaboration enabled.
    if (target.storage() != NativeScriptStorage::ThisComputer || target.sharedWindow() || sharing
        || !collaboration().enabled) {
        // Nothing moves (or the share itself declines): no question to ask.
        share(&target);
        return;
    }
    const NativeCloudAlert alert =
        NativeShareConfirmation::sharingThisComputersScript(target.model().meta.title, !target.filePath().isEmpty());
    // The answer may come after the coordinator or document is gone, so both are checked.
    // Declining does nothing.
    present(alert, &target, [self, document](bool confirmed) {
        if (confirmed && self && document)
            self->share(document.data());
    });
}
