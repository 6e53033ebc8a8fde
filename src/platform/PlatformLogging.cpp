/*
 * Defines the lcPlatform logging category under the name "qw.platform".
 */
#include "platform/PlatformLogging.h"

Q_LOGGING_CATEGORY(lcPlatform, "qw.platform")
