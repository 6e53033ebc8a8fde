#pragma once

#include "crypto/shared/keys/NativeKeyChange.h"
#include "service/NativeSharedMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <memory>

class NativeKeyDirectory;

// What the key-change notice needs of an open shared script's session: its member list and key changes
// with a signal when either changed, its key directory, whether it signed out for good, and a fresh read
// of its key changes (which publishes new state). Main thread.
class NativeKeyNoticeSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<NativeSharedMember> members() const = 0;
    virtual QList<NativeKeyChange> keyChanges() const = 0;
    virtual bool signedOutForGood() const = 0;
    virtual std::shared_ptr<NativeKeyDirectory> directory() const = 0;
    virtual QCoro::Task<void> readKeyChanges() = 0;

Q_SIGNALS:
    void stateChanged();
};
