#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared_session/KeptMemberList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

class NativeCollaborationAPI;
class NativeKeyDirectory;

// The script's member list as the service last gave it. One fetch at a time: callers that come while one
// runs wait for it and share its answer. Safe from any thread that runs an event loop.
class SessionMemberList : public std::enable_shared_from_this<SessionMemberList> {
public:
    using TokenSource = KeptMemberList::TokenSource;

    SessionMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                      TokenSource token, std::shared_ptr<NativeKeyDirectory> directory = nullptr);

    // Fetches the list again (a token, then the members call, then the key reports) and keeps it.
    QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> refresh();
    // The same, with a list the service answered after the call (after news that the members changed).
    QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> refreshAfterChange();
    // The role of a user, fetching the list when none is kept yet; none for a user not listed.
    QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> role(QString userId);
    std::optional<QList<NativeSharedMember>> current() const;
    // Tells the key directory every other joined member's listed key; the first failure stops it.
    QCoro::Task<std::expected<void, NativeAnyError>> see(QList<NativeSharedMember> members);
    // Keeps a list another call answered with, unless a fetch sent after that call (mark() before it) has
    // answered; its key reports run on their own, their failures dropped. False when a fetch sent after that
    // call may hold an older list than its answer: the caller then asks for a list fetched after it.
    quint64 mark();
    bool take(QList<NativeSharedMember> members, std::optional<quint64> stamp = std::nullopt);
    // Fetches started, for tests.
    int count() const;

private:
    KeptMemberList m_list;
};
