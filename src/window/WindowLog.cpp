/*
 * Defines the logging category that filter rules address by its name.
 */
#include "window/WindowLog.h"

Q_LOGGING_CATEGORY(lcWindow, "qw.window")
