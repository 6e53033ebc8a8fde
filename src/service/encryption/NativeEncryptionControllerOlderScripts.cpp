#include "service/encryption/NativeEncryptionController.h"

// Older scripts and re-identification. Placeholders until the library migration lands.

void NativeEncryptionController::saveOlderScriptsCopy(const QUrl&) {}

void NativeEncryptionController::encryptOlderScripts() {}

void NativeEncryptionController::hideOlderScriptsCard() {}

void NativeEncryptionController::startReidentificationIfNeeded() {}

void NativeEncryptionController::finishIfNothingReadable() {}
