#pragma once

#include <QLoggingCategory>

// The logging category of formatting, layout, printing and export ("qw.layout").
Q_DECLARE_LOGGING_CATEGORY(lcLayout)
