#include "service/encryption/NativeEncryptionController.h"

// Device pairing: asking from a new device and approving on a trusted one. Placeholders until the
// pairing exchange lands: a locked computer is offered the recovery key meanwhile.

QCoro::Task<void> NativeEncryptionController::requestApproval()
{
    co_return;
}

QCoro::Task<void> NativeEncryptionController::cancelPairingRequest()
{
    co_return;
}

QCoro::Task<void> NativeEncryptionController::checkForPairingRequests()
{
    co_return;
}

QCoro::Task<void> NativeEncryptionController::approvePairing()
{
    co_return;
}

QCoro::Task<void> NativeEncryptionController::declinePairing()
{
    co_return;
}

void NativeEncryptionController::startWatchingForPairings() {}

void NativeEncryptionController::pollPairingRequest() {}

QCoro::Task<bool> NativeEncryptionController::advancePairingRequest()
{
    co_return false;
}

void NativeEncryptionController::requestEnded(const QString&, const QString&) {}
