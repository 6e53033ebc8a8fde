/*
 * Hands out one process-wide instance, made on first use and never deleted.
 */
#include "service/NativeCloudNotifications.h"

NativeCloudNotifications& NativeCloudNotifications::shared()
{
    static auto* const instance = new NativeCloudNotifications;
    return *instance;
}
