/*
 * Keeps one entry per connection id, rebuilt whole by a hello and then changed by single joins and
 * leaves. Age is judged only on reading: peers() filters against the time it is given and sorts
 * what is left, and nothing here deletes an entry because it went quiet.
 */
#include "shared_relay/presence/NativePresenceRoster.h"

#include "shared_relay/NativeRelayPeer.h"

#include <algorithm>

void NativePresenceRoster::reset(const QList<NativeRelayPeer>& peers, const QDateTime& at)
{
    listed.clear();
    departed.clear();
    for (const auto& peer : peers)
        listed.insert(peer.conn, NativeRosterPeer{peer.conn, peer.userId, std::nullopt, at});
}

void NativePresenceRoster::join(const QString& conn, const QString& userId, const QDateTime& at)
{
    departed.remove(conn);
    const auto existing = listed.constFind(conn);
    const bool sameUser = existing != listed.cend() && existing->userId == userId;
    // A late join must not set the time back: one stamped 10:00:00 against the same user's entry
    // of 10:00:05 is dropped. An equal time goes on and rewrites the entry with its presence.
    if (sameUser && existing->at > at)
        return;
    // A connection id taken over by another user starts without presence.
    std::optional<NativePresence> presence = sameUser ? existing->presence : std::nullopt;
    listed.insert(conn, NativeRosterPeer{conn, userId, std::move(presence), at});
}

bool NativePresenceRoster::left(const QString& conn)
{
    // Remembered even when the connection was not listed; the result is false then.
    departed.insert(conn);
    return listed.remove(conn) > 0;
}

QList<NativeRosterPeer> NativePresenceRoster::peers(const QDateTime& now) const
{
    QList<NativeRosterPeer> fresh;
    for (const auto& peer : listed) {
        // msecsTo() is negative for a past time: an entry 30000 ms old gives -30000 and stays, one
        // of 30001 ms drops out.
        if (now.msecsTo(peer.at) >= -FreshMilliseconds)
            fresh.append(peer);
    }
    // QHash has no fixed order, so without the sort equal rosters could come out differently.
    std::stable_sort(fresh.begin(), fresh.end(), [](const NativeRosterPeer& a, const NativeRosterPeer& b) {
        const int byUser = compare(a.userId, b.userId);
        return byUser != 0 ? byUser < 0 : compare(a.conn, b.conn) < 0;
    });
    return fresh;
}

int NativePresenceRoster::compare(const QString& a, const QString& b)
{
    const int order = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
