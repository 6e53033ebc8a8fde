/*
 * Defines the Qt logging category that title-page parsing writes its warnings to.
 */
#include "model/ModelLogging.h"

Q_LOGGING_CATEGORY(lcModel, "qw.model")
