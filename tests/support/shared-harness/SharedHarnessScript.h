#pragma once

#include "SharedHarnessSession.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <expected>

// Shares a new script as its owner would for the first time: a title, a scene heading and two lines of
// action, its snapshot sealed under the harness key of generation 1; then invites `invitees` as editors.
QCoro::Task<std::expected<void, QString>> shareHarnessScript(const SharedHarnessOptions& options, QString ownerEmail,
                                                            QStringList invitees);
