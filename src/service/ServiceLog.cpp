/*
 * Defines the lcService logging category, which the header declares for its users.
 */
#include "service/ServiceLog.h"

Q_LOGGING_CATEGORY(lcService, "qw.service")
