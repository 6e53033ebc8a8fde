/*
 * Defines the logging category under which the script document's warnings are filtered.
 */
#include "document/DocumentLogging.h"

Q_LOGGING_CATEGORY(lcDocument, "qw.document")
