/*
 * Defines the category that the host's qCCritical and qCWarning calls log to.
 */
#include "automerge/AutomergeLog.h"

Q_LOGGING_CATEGORY(lcAutomerge, "qw.automerge")
