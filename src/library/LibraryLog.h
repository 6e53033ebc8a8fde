#pragma once

#include <QLoggingCategory>

// The logging category of the local library and its window ("qw.library").
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
