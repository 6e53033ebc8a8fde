/*
 * Defines the logging category that the header only declares, once for the program.
 */
#include "shared/model/SharedAutomergeLog.h"

Q_LOGGING_CATEGORY(lcSharedAutomerge, "SharedAutomerge")
