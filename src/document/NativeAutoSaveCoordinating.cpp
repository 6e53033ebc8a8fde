#include "document/NativeAutoSaveCoordinating.h"

#include <QPointer>

namespace {

// No account is signed in on this computer: AutoSave stays hidden and nothing moves.
class SignedOutAutoSaveCoordinator final : public NativeAutoSaveCoordinating {
public:
    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override
    {
        return NativeAutoSaveAvailability::hidden();
    }
    void turnOnAutoSave(ScreenplayDocument&) override {}
    void turnOffAutoSave(ScreenplayDocument&) override {}
};

QPointer<NativeAutoSaveCoordinating>& installed()
{
    static QPointer<NativeAutoSaveCoordinating> coordinator;
    return coordinator;
}

} // namespace

NativeAutoSaveCoordinating& NativeAutoSaveCoordinating::shared()
{
    static SignedOutAutoSaveCoordinator signedOut;
    if (NativeAutoSaveCoordinating* coordinator = installed())
        return *coordinator;
    return signedOut;
}

void NativeAutoSaveCoordinating::install(NativeAutoSaveCoordinating* coordinator)
{
    installed() = coordinator;
}
