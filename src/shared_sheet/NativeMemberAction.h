#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// What one can do to a member row of the share sheet, in menu order.
enum class NativeMemberAction {
    makeOwner,
    makeEditor,
    transfer,
    remove,
    cancelInvite,
    leave,
    verify
};

namespace NativeMemberActions {

// Every action, in declaration order.
const QList<NativeMemberAction>& allCases();
QString rawValue(NativeMemberAction action);
// Only an exact raw text makes an action.
std::optional<NativeMemberAction> fromRaw(const QString& raw);
// The menu label ("Make owner", "Remove", ...).
QString label(NativeMemberAction action);

} // namespace NativeMemberActions

inline size_t qHash(NativeMemberAction action, size_t seed = 0)
{
    return ::qHash(int(action), seed);
}
