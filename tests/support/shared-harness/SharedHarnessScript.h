#pragma once

#include "SharedHarnessSession.h"

#include <QCoro/QCoroTask>

#include <expected>

// Shares a new script as its owner does the first time: the private script is saved to the service
// (a title, a scene heading and two lines of action, or the lines of the script file given), then shared under a new key that only the owner
// holds, sealed to the owner's identity key (made and published on first use).
QCoro::Task<std::expected<void, QString>> shareHarnessScript(const SharedHarnessOptions& options, QString ownerEmail);
