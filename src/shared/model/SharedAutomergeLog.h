#pragma once

#include <QLoggingCategory>

// The shared script model's log channel, category "SharedAutomerge".
Q_DECLARE_LOGGING_CATEGORY(lcSharedAutomerge)
