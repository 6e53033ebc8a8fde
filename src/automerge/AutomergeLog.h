#pragma once

#include <QLoggingCategory>

// The logging category of the Automerge layer ("qw.automerge").
Q_DECLARE_LOGGING_CATEGORY(lcAutomerge)
