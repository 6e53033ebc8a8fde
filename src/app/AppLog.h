#pragma once

#include <QLoggingCategory>

// The logging category of the application shell ("qw.app").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
