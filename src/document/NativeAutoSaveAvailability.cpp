#include "document/NativeAutoSaveAvailability.h"

#include "platform/PlatformWords.h"

QString NativeAutoSaveAvailability::signInMessage()
{
    return QStringLiteral("Sign in to use AutoSave.");
}

QString NativeAutoSaveAvailability::unlockMessage()
{
    return withPlatformWords(QStringLiteral("Unlock your scripts on this Mac to use AutoSave."));
}
