/*
 * Defines the logging category for navigator messages, which logging rules address as
 * qw.navigator.
 */
#include "navigator/NavigatorLogging.h"

Q_LOGGING_CATEGORY(lcNavigator, "qw.navigator")
