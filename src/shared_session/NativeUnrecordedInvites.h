#pragma once

#include "service/NativeCollaborationEnums.h"
#include "shared/membership/NativeMembershipPlan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// Invites this user sent through the service that the script's membership record could not take yet, with
// the role they were sent with, so that reconciliation records them later. In memory only; the application
// keeps one for every session and account of the run; any thread.
class NativeUnrecordedInvites {
public:
    // Addresses are normalised first; those that are not addresses are skipped. A kept one takes the role.
    void keep(const QString& account, const QString& documentId, const QStringList& emails, NativeInviteRole role);
    // For one account, or every account when none is given.
    void drop(const std::optional<QString>& account, const QString& documentId, const QStringList& emails);
    // Sorted by address.
    QList<NativeUnrecordedInvite> list(const QString& account, const QString& documentId) const;
    void forget(const QString& account);

private:
    mutable std::mutex m_lock;
    // account → script → address → role; no map is left empty.
    QMap<QString, QMap<QString, QMap<QString, NativeInviteRole>>> m_byAccount;
};
