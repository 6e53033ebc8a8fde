#pragma once

#include "errors/NativeAnyError.h"
#include "shared_window/NativeSharedSignOutNotice.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

class NativeCollaborationAPI;
class NativeKeyDirectories;
class NativeSharedClock;
class NativeSharedLocalStore;
class NativeSharedMoment;
class NativeSharedSession;
class NativeSignOutParticipant;
class NativeSupportLog;

// What one shared sign-out did: entries the outbox phase posted and removed (0 when that phase ran out
// of time), and entries left in the account's whole outbox afterwards (0 when it cannot be read).
struct NativeSignOutCheck {
    qint64 posted = 0;
    qint64 leftQueued = 0;

    friend bool operator==(const NativeSignOutCheck&, const NativeSignOutCheck&) = default;
};

// The shared part of signing out, run once before the account's session token is deleted: every open
// shared script of the account hands its held edits to its engine and ends its session (at most 5 s, not
// cancelled at the limit); the account's remaining outbox is posted directly (at most 5 s, cancelled at
// the limit); the account's library, key directory and unrecorded invites are forgotten; then
// "QuirewellSharedSignedOut" is announced. Nothing is deleted from disk. Main thread.
namespace NativeSharedSignOut {

using Token = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;
static constexpr double phaseLimit = 5.0;
static constexpr auto signedOutNotice = "QuirewellSharedSignedOut";
static constexpr auto leftQueuedName = "shared_sign_out.left_queued";

// Both phases and the clean-up, for the participants of `userId` among `participants`.
QCoro::Task<NativeSignOutCheck>
prepare(QString userId, QList<std::shared_ptr<NativeSignOutParticipant>> participants,
        std::shared_ptr<NativeSharedLocalStore> store, std::shared_ptr<const NativeCollaborationAPI> api, Token token,
        std::shared_ptr<NativeSharedClock> clock, std::function<QCoro::Task<void>()> library,
        std::function<void(const QString&)> forgetUnrecordedInvites, NativeKeyDirectories* keyDirectories,
        NativeSupportLog* supportLog, NativeSharedSignOutNotice* signedOut);
// Posts the outbox document by document, each in order; a failure holds back the rest of its document
// only. Stops between entries once `cancelled` is set. Returns the entries posted and removed.
QCoro::Task<qint64> flushOutbox(std::shared_ptr<NativeSharedLocalStore> store,
                                std::shared_ptr<const NativeCollaborationAPI> api, Token token,
                                std::shared_ptr<bool> cancelled = {});
// Waits until `done` is reached or `limit` seconds pass on `clock`; true when `done` came first.
// A session's part in a sign-out: its own sign-out when it takes part in one, else it stops for sign-out.
QCoro::Task<void> endSession(std::shared_ptr<NativeSharedSession> session);

QCoro::Task<bool> bounded(std::shared_ptr<NativeSharedMoment> done, double limit,
                          std::shared_ptr<NativeSharedClock> clock);

} // namespace NativeSharedSignOut
