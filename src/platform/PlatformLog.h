#pragma once

#include <QLoggingCategory>

// The logging category of the platform layer ("qw.platform").
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
