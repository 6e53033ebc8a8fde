/*
 * Holds invites in nested maps under one lock that every operation takes. Additions and removals
 * normalise addresses alike, so an invite is found again however its address was typed, and
 * reading hands out a copy that later changes do not touch.
 */
#include "shared_session/NativeUnrecordedInvites.h"

#include "shared/membership/NativeSharedMembership.h"

#include <QSet>

void NativeUnrecordedInvites::keep(const QString& account, const QString& documentId, const QStringList& emails,
                                   NativeInviteRole role)
{
    std::lock_guard guard(m_lock);
    for (const QString& email : emails) {
        // Tested before the maps are indexed, as indexing creates missing entries and would leave
        // empty maps behind.
        const QString address = NativeSharedMembership::normalizedEmail(email);
        if (!address.isEmpty())
            m_byAccount[account][documentId].insert(address, role);
    }
}

void NativeUnrecordedInvites::drop(const std::optional<QString>& account, const QString& documentId,
                                   const QStringList& emails)
{
    QSet<QString> addresses;
    for (const QString& email : emails)
        addresses.insert(NativeSharedMembership::normalizedEmail(email));
    std::lock_guard guard(m_lock);
    for (auto it = m_byAccount.begin(); it != m_byAccount.end();) {
        if (account && it.key() != *account) {
            ++it;
            continue;
        }
        if (auto document = it->find(documentId); document != it->end()) {
            for (const QString& address : std::as_const(addresses))
                document->remove(address);
            // Emptied maps go from the inside out: the script's here, then the account's below.
            // There erase() gives the next account, which is why the loop header has no increment.
            if (document->isEmpty())
                it->erase(document);
        }
        it = it->isEmpty() ? m_byAccount.erase(it) : std::next(it);
    }
}

QList<NativeUnrecordedInvite> NativeUnrecordedInvites::list(const QString& account, const QString& documentId) const
{
    std::lock_guard guard(m_lock);
    QList<NativeUnrecordedInvite> invites;
    // value() gives an empty map for an unknown account or script and inserts nothing.
    const auto roles = m_byAccount.value(account).value(documentId);
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        invites.append({it.key(), it.value()});
    return invites;
}

void NativeUnrecordedInvites::forget(const QString& account)
{
    std::lock_guard guard(m_lock);
    m_byAccount.remove(account);
}
