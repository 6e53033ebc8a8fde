#pragma once

#include <QLoggingCategory>

// The logging category of the service client ("qw.service").
Q_DECLARE_LOGGING_CATEGORY(lcService)
