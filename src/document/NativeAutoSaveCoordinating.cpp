#include "document/NativeAutoSaveCoordinating.h"

namespace {

// No account is signed in on this computer: AutoSave stays hidden and nothing moves.
class SignedOutAutoSaveCoordinator final : public NativeAutoSaveCoordinating {
public:
    using NativeAutoSaveCoordinating::NativeAutoSaveCoordinating;

    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override
    {
        return NativeAutoSaveAvailability::hidden();
    }
    void turnOnAutoSave(ScreenplayDocument&) override {}
    void turnOffAutoSave(ScreenplayDocument&) override {}
};

} // namespace

std::unique_ptr<NativeAutoSaveCoordinating> NativeAutoSaveCoordinating::signedOut()
{
    return std::make_unique<SignedOutAutoSaveCoordinator>();
}
