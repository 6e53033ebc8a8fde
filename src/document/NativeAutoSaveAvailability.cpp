/*
 * Supplies fixed English sentences, outside translation, for the `message` of an unavailable
 * answer.
 */
#include "document/NativeAutoSaveAvailability.h"

QString NativeAutoSaveAvailability::signInMessage()
{
    return QStringLiteral("Sign in to use AutoSave.");
}

QString NativeAutoSaveAvailability::unlockMessage()
{
    return QStringLiteral("Unlock your scripts on this computer to use AutoSave.");
}
