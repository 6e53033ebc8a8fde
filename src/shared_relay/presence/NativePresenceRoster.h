#pragma once

#include "shared_relay/presence/NativeRosterPeer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct NativeRelayPeer;

// Who is connected to a script's relay, one entry per connection. Main thread only; the presence channel
// feeds it and reads and writes its two tables directly.
class NativePresenceRoster {
public:
    // A connection not heard of for longer than this drops out of peers().
    static constexpr qint64 FreshMilliseconds = 30'000;

    QHash<QString, NativeRosterPeer> listed;
    // Connections that left and have not joined again; a hello forgets them.
    QSet<QString> departed;

    // A hello: everyone listed anew, without presence.
    void reset(const QList<NativeRelayPeer>& peers, const QDateTime& at);
    void join(const QString& conn, const QString& userId, const QDateTime& at);
    // True when an entry was removed.
    bool left(const QString& conn);
    // The entries heard of at most 30 s before `now` (later ones too), by user id then connection id.
    QList<NativeRosterPeer> peers(const QDateTime& now) const;

    // Plain UTF-16 code-unit order: -1, 0 or 1.
    static int compare(const QString& a, const QString& b);
};
