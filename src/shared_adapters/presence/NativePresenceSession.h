#pragma once

#include "service/NativeSharedMember.h"
#include "shared_relay/presence/NativePresence.h"
#include "shared_relay/presence/NativeRosterPeer.h"

#include <QList>
#include <QObject>
#include <QString>

// What the presence driver needs of an open shared script's session: the writer's user id, the member
// list and the peers the presence channel last reported, a signal when either changed, and the road for
// the writer's own presence. Main thread.
class NativePresenceSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString userId() const = 0;
    virtual QList<NativeSharedMember> members() const = 0;
    virtual QList<NativeRosterPeer> peers() const = 0;
    // Ignored unless the session is open; otherwise remembered and handed to its presence channel.
    virtual void updatePresence(const NativePresence& presence) = 0;

Q_SIGNALS:
    void stateChanged();
};
