/*
 * Defines the category that the header declares, exactly once.
 */
#include "app/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "qw.app")
