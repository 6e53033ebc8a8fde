#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class SharedHarnessSession;

// The commands about the writer's shared session rather than the text: membership operations, what the
// session and its window show, what this computer keeps, and the network going away and coming back.
// Each answers none for a name it does not know.
namespace SharedHarnessSessionCommands {

QCoro::Task<std::optional<QString>> query(std::shared_ptr<SharedHarnessSession> session, QString name,
                                          QString argument);
QCoro::Task<std::optional<QString>> act(std::shared_ptr<SharedHarnessSession> session, QString name, QString argument);

} // namespace SharedHarnessSessionCommands
