#include "document/NativeCloudSyncCoordinator.h"

namespace {

// No account can be signed in on this computer yet: AutoSave stays hidden and nothing moves.
class SignedOutCloudSyncCoordinator final : public NativeCloudSyncCoordinator {
public:
    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override
    {
        return NativeAutoSaveAvailability::hidden();
    }
    void turnOnAutoSave(ScreenplayDocument&) override {}
    void turnOffAutoSave(ScreenplayDocument&) override {}
};

} // namespace

NativeCloudSyncCoordinator& NativeCloudSyncCoordinator::shared()
{
    static SignedOutCloudSyncCoordinator coordinator;
    return coordinator;
}
