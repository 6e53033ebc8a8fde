/*
 * Defines the logging category that the header declares for other code.
 */
#include "recovery/RecoveryLog.h"

Q_LOGGING_CATEGORY(lcRecovery, "qw.recovery")
