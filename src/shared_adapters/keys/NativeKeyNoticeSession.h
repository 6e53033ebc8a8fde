#pragma once

#include "shared_keys/NativeKeyChange.h"
#include "service/NativeSharedMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class NativeKeyDirectory;
class QObject;

// What the key-change notice needs of an open shared script's session: its member list and key changes,
// word when either changed, its key directory, whether it signed out for good, and a fresh read of its key
// changes (which publishes new state). Not a QObject, so the session implements it beside its other views'
// interfaces; the notice holds it weakly. Main thread.
class NativeKeyNoticeSession {
public:
    virtual ~NativeKeyNoticeSession() = default;

    virtual QList<NativeSharedMember> members() const = 0;
    virtual QList<NativeKeyChange> keyChanges() const = 0;
    virtual bool signedOutForGood() const = 0;
    virtual std::shared_ptr<NativeKeyDirectory> directory() const = 0;
    virtual QCoro::Task<void> readKeyChanges() = 0;
    // Calls `changed` in `context` each time the session publishes new state, until the connection is
    // broken or either goes.
    virtual QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) = 0;
};
