/*
 * Defines the logging category that the script readers write their messages to.
 */
#include "formats/FormatsLogging.h"

Q_LOGGING_CATEGORY(lcFormats, "qw.formats")
