/*
 * Answers questions about a script's member list, the harder ones with the help of the key
 * directory. The first two functions only walk the list, while memberKeyStates first collects the
 * other joined members, then asks the directory for key changes, then checks each listed key in
 * turn. It builds its answer in a local value and returns that only after the last read has
 * succeeded.
 */
#include "shared_keys/NativeKeyChangeModel.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared/membership/NativeSharedNames.h"

namespace NativeKeyChangeModel {

QSet<QString> joinedMembers(const QList<NativeSharedMember>& members)
{
    QSet<QString> ids;
    for (const NativeSharedMember& member : members) {
        if (const NativeJoinedMember* joined = member.joined())
            ids.insert(joined->userId);
    }
    return ids;
}

std::optional<NativeVerifyTarget> verifyTarget(const QList<NativeSharedMember>& members, const QString& userId)
{
    for (const NativeSharedMember& member : members) {
        const NativeJoinedMember* joined = member.joined();
        if (!joined || joined->userId != userId)
            continue;
        // The first matching entry decides, so a missing key ends the search instead of moving on
        // to a later entry.
        if (!joined->identityKey)
            return std::nullopt;
        return NativeVerifyTarget{joined->userId, NativeSharedNames::questionName(joined->name, joined->email),
                                  *joined->identityKey};
    }
    return std::nullopt;
}

QCoro::Task<NativeMemberKeyStates> memberKeyStates(QList<NativeSharedMember> members, QString userId,
                                                   std::shared_ptr<NativeKeyDirectory> directory)
{
    if (!directory)
        co_return NativeMemberKeyStates::none();
    QList<NativeJoinedMember> others;
    QSet<QString> ids;
    for (const NativeSharedMember& member : members) {
        const NativeJoinedMember* joined = member.joined();
        // The writer's own entry is left out, so their own key is never reported as reset or
        // verified.
        if (joined && joined->userId != userId) {
            others.append(*joined);
            ids.insert(joined->userId);
        }
    }

    auto reading = directory->keyChanges();
    const auto changes = co_await reading;
    if (!changes)
        co_return NativeMemberKeyStates::none();
    NativeMemberKeyStates states;
    for (const NativeKeyChange& change : *changes) {
        // The changes cover every user in the store, so those of people outside this script are
        // dropped here.
        if (ids.contains(change.userId))
            states.reset.insert(change.userId);
    }

    for (const NativeJoinedMember& member : others) {
        if (!member.identityKey)
            continue;
        auto looking = directory->lookup(member.userId, *member.identityKey);
        const auto standing = co_await looking;
        if (!standing)
            co_return NativeMemberKeyStates::none();
        auto judging = directory->isOlder(member.userId, member.identityKey->keyId, member.identityKey->version);
        const auto judgement = co_await judging;
        if (!judgement)
            co_return NativeMemberKeyStates::none();
        // Both answers are needed: a key verified earlier and since replaced by a newer trusted
        // one still stands as verified, but is judged older.
        if (*standing == NativeKeyStanding::verified && *judgement == NativeOlderJudgement::no)
            states.verified.insert(member.userId);
    }
    co_return states;
}

} // namespace NativeKeyChangeModel
