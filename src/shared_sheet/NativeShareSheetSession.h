#pragma once

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeKeyStanding.h"
#include "shared_keys/NativeMemberKeyStates.h"
#include "shared_keys/NativeOlderJudgement.h"
#include "service/NativeAccessRequest.h"
#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared_session/NativeSharedSessionState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// What the share sheet and its verification page use of an open shared script's session: its published
// state, the membership operations, the record and the key directory. Main thread. The application's is
// NativeSharedSheetSession over a NativeSharedSession; tests give their own.
class NativeShareSheetSession {
public:
    template<typename T> using Result = std::expected<T, NativeAnyError>;

    virtual ~NativeShareSheetSession() = default;

    virtual QString userId() const = 0;
    virtual NativeSharedSessionState state() const = 0;
    // Calls `changed` in `context` after each newly published state, until either goes.
    virtual QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) = 0;

    virtual QCoro::Task<Result<QList<NativeAccessRequest>>> accessRequests() = 0;
    // Never fails: no key marks when the key directory can't be read.
    virtual QCoro::Task<NativeMemberKeyStates> keyStates(QList<NativeSharedMember> members) = 0;
    // The open document's record; none when it can't be read or holds none.
    virtual QCoro::Task<std::optional<NativeSharedMembership>> membership() = 0;

    virtual QCoro::Task<Result<void>> invite(QStringList emails, NativeInviteRole role) = 0;
    virtual QCoro::Task<Result<void>> changeRole(QString userId, NativeInviteRole role) = 0;
    virtual QCoro::Task<Result<void>> remove(QString userId) = 0;
    virtual QCoro::Task<Result<void>> cancelInvite(QString email) = 0;
    virtual QCoro::Task<Result<void>> transferRoot(QString userId) = 0;
    virtual QCoro::Task<Result<void>> trashForEveryone() = 0;
    virtual QCoro::Task<Result<void>> answer(NativeAccessRequest request, bool approve) = 0;
    virtual QCoro::Task<bool> unsentBeforeLeaving() = 0;
    virtual QCoro::Task<Result<void>> leave(bool discardingUnsent) = 0;

    // The signed-in writer's identity key; none while the session holds none.
    virtual std::optional<NativeIdentityKeyPair> identity() const = 0;
    virtual QCoro::Task<Result<NativeKeyStanding>> lookup(QString userId, NativeListedKey key) = 0;
    virtual QCoro::Task<Result<NativeOlderJudgement>> isOlder(QString userId, QString keyId, qint64 version) = 0;
    // Marks the shown key verified; true when it then stands verified.
    virtual QCoro::Task<bool> verifyKey(QString userId, NativeListedKey shown) = 0;
};
