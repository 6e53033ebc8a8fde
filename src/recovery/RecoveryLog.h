#pragma once

#include <QLoggingCategory>

// The logging category of recovery copies, versions and autosave ("qw.recovery").
Q_DECLARE_LOGGING_CATEGORY(lcRecovery)
