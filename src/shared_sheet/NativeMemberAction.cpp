/*
 * Maps the member actions to two sets of text: raw names that can be read back, and labels for
 * display. fromRaw() has no table of its own but tries rawValue() on each entry of allCases(), so
 * a new action needs an entry in that list and a case in both switches. Left out of the list, it
 * could be written as text but not read back.
 */
#include "shared_sheet/NativeMemberAction.h"

namespace NativeMemberActions {

const QList<NativeMemberAction>& allCases()
{
    // Built at the first call and shared afterwards, so the returned reference stays valid.
    static const QList<NativeMemberAction> all{NativeMemberAction::makeOwner,    NativeMemberAction::makeEditor,
                                               NativeMemberAction::transfer,     NativeMemberAction::remove,
                                               NativeMemberAction::cancelInvite, NativeMemberAction::leave,
                                               NativeMemberAction::verify};
    return all;
}

QString rawValue(NativeMemberAction action)
{
    switch (action) {
    case NativeMemberAction::makeOwner:
        return QStringLiteral("makeOwner");
    case NativeMemberAction::makeEditor:
        return QStringLiteral("makeEditor");
    case NativeMemberAction::transfer:
        return QStringLiteral("transfer");
    case NativeMemberAction::remove:
        return QStringLiteral("remove");
    case NativeMemberAction::cancelInvite:
        return QStringLiteral("cancelInvite");
    case NativeMemberAction::leave:
        return QStringLiteral("leave");
    case NativeMemberAction::verify:
        return QStringLiteral("verify");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

std::optional<NativeMemberAction> fromRaw(const QString& raw)
{
    // The comparison is case-sensitive: "makeOwner" gives makeOwner, while "MakeOwner", the label
    // "Make owner" and an empty text give none.
    for (const NativeMemberAction action : allCases())
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

// Labels may differ from the raw names in more than spacing: leave reads "Leave this script" and
// transfer "Transfer ownership". They cannot be passed to fromRaw().
QString label(NativeMemberAction action)
{
    switch (action) {
    case NativeMemberAction::makeOwner:
        return QStringLiteral("Make owner");
    case NativeMemberAction::makeEditor:
        return QStringLiteral("Make editor");
    case NativeMemberAction::transfer:
        return QStringLiteral("Transfer ownership");
    case NativeMemberAction::remove:
        return QStringLiteral("Remove");
    case NativeMemberAction::cancelInvite:
        return QStringLiteral("Cancel invite");
    case NativeMemberAction::leave:
        return QStringLiteral("Leave this script");
    case NativeMemberAction::verify:
        return QStringLiteral("Verify");
    }
    return {};
}

} // namespace NativeMemberActions
