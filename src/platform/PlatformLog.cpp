/*
 * Defines the category object that the platform sources log through as lcPlatform.
 */
#include "platform/PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "qw.platform")
