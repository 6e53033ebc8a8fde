/*
 * Defines the logging category that the layout code's warnings go through.
 */
#include "layout/LayoutLogging.h"

Q_LOGGING_CATEGORY(lcLayout, "qw.layout")
