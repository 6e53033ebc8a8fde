#pragma once

#include <QLoggingCategory>

// The logging category of the document window ("qw.window").
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
