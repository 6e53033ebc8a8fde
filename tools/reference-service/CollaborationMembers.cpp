/*
 * Manages who belongs to a script, which role they have, and whether they hold a wrap of its
 * current key. People arrive through an invite claimed by e-mail address or an approved access
 * request; both end in join, which creates a member row in the "waiting" state. A member who holds
 * the key finds such rows through pendingWraps and answers with putWraps, which turns them
 * "ready"; a removal, a replaced identity key or a dropped wrap starts part of that cycle again.
 * Changes are stored first, then passed on to the relay and to the members' libraries.
 */
#include "Collaboration.h"

#include "CollaborationWire.h"
#include "Live.h"
#include "Relay.h"
#include "Store.h"

#include <QUuid>

using namespace wire;

namespace {

// The message in memberLimit spells this number out, so the two have to change together.
constexpr int MostPeople = 50;

Answer roleNotAllowed()
{
    return refused(403, "role_not_allowed", QStringLiteral("Your role can't do that."));
}
Answer memberLimit()
{
    return refused(409, "member_limit", QStringLiteral("A script can have up to 50 people."));
}

} // namespace

int Collaboration::people(const QString& docId)
{
    return int(m_store.records(kMember, docId).size() + m_store.records(kInvite, docId).size());
}

void Collaboration::announce(const QString& docId, const QStringList& others)
{
    if (!m_live)
        return;
    QStringList told;
    for (const QJsonObject& member : m_store.records(kMember, docId))
        told.append(member.value(k("userId")).toString());
    // The members are told already, so only newcomers to the list are added. Empty ids turn up
    // when an address has no account, and are skipped.
    for (const QString& other : others)
        if (!other.isEmpty() && !told.contains(other))
            told.append(other);
    for (const QString& userId : std::as_const(told))
        m_live->libraryChanged(userId);
}

// ---- members -----------------------------------------------------------------------------------------

void Collaboration::join(const QString& docId, const QString& userId, const QString& role, const QString& reason,
                         const QString& actorId)
{
    // An existing member keeps their role, key state and join date, and gets no second notice.
    // This method opens no transaction of its own; claimInvites and resolveAccessRequest call it
    // inside theirs.
    if (m_store.record(kMember, docId, userId))
        return;
    // The row starts without a wrap. "waiting" is what makes pendingWraps offer the newcomer to
    // members who hold the key, and `reason` is passed on to them there.
    m_store.put(kMember, docId, userId,
                QJsonObject{{k("userId"), userId},
                            {k("role"), role},
                            {k("joinedAt"), now()},
                            {k("folderId"), QJsonValue::Null},
                            {k("keyState"), k("waiting")},
                            {k("reason"), reason}});
    // Undoes the mark removeMember left. These rows are filed the other way round from member
    // rows: the user is the scope and the script the id.
    m_store.remove(kRemoved, userId, docId);
    notify(userId, k("shared"), docId, actorId);
    if (m_relay)
        m_relay->membersChanged(docId);
    announce(docId);
}

// Invites are filed under the address and not a user id, so they can be made before the invitee
// has an account. The user's stored address is turned into the same key here to find them across
// scripts.
bool Collaboration::claimInvites(const QString& userId, const QString& docId)
{
    const QString email =
        emailKey(m_store.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {userId}).toString());
    auto invites = m_store.recordsWithId(kInvite, email);
    invites.removeIf([&](const auto& invite) { return !docId.isEmpty() && invite.first != docId; });
    // Leaves before a transaction is opened, so the common call with nothing to claim writes
    // nothing.
    if (invites.isEmpty())
        return false;
    m_store.begin();
    // The invite counted as one person and gives way to one member, so people() does not grow and
    // the limit needs no check here. Role and inviter come from the invite.
    for (const auto& [inviteDocId, invite] : invites) {
        m_store.remove(kInvite, inviteDocId, email);
        join(inviteDocId, userId, invite.value(k("role")).toString(), k("invite"),
             invite.value(k("invitedBy")).toString());
    }
    m_store.commit();
    return true;
}

QJsonObject Collaboration::memberEntry(const QJsonObject& member, const QString& callerId)
{
    const QString userId = member.value(k("userId")).toString();
    QSqlQuery user = m_store.run(QStringLiteral("SELECT name, email FROM users WHERE id = ?"), {userId});
    // Moves to the row before it is read. If there is no such user, name and email come out as
    // empty text.
    user.next();
    QJsonValue key = identityOf(userId);
    // The sealed private key is taken out of the listed copy, also in the caller's own entry; the
    // stored identity key is untouched.
    if (key.isObject()) {
        QJsonObject listed = key.toObject();
        listed.remove(k("sealedPrivateKey"));
        key = listed;
    }
    return QJsonObject{{k("userId"), userId},
                       {k("name"), user.value(0).toString()},
                       {k("email"), user.value(1).toString()},
                       {k("image"), QJsonValue::Null},
                       {k("role"), member.value(k("role"))},
                       {k("joinedAt"), member.value(k("joinedAt"))},
                       {k("identityKey"), key},
                       {k("keyState"), member.value(k("keyState"))},
                       {k("you"), userId == callerId}};
}

Answer Collaboration::members(Caller& caller)
{
    QJsonArray list;
    for (const QJsonObject& member : m_store.records(kMember, caller.docId))
        list.append(memberEntry(member, caller.userId));
    // Invites follow the members in the same list. They carry "pending" and no userId, since the
    // address may not belong to an account yet.
    for (const QJsonObject& invite : m_store.records(kInvite, caller.docId)) {
        list.append(QJsonObject{{k("pending"), true},
                                {k("email"), invite.value(k("email"))},
                                {k("role"), invite.value(k("role"))},
                                {k("invitedAt"), invite.value(k("invitedAt"))}});
    }
    return Answer::json(200, QJsonObject{{k("ok"), true}, {k("members"), list}});
}

Answer Collaboration::invite(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    const QString role = body.value(k("role")).toString();
    if (!body.value(k("emails")).isArray() || !isInviteRole(role))
        return badRequest(QStringLiteral("Send \"emails\" and a role of owner or editor."));
    // The root invites as owner or editor, an owner only as editor.
    if (!caller.managesMembers() || (role == QLatin1String("owner") && !caller.isRoot()))
        return roleNotAllowed();
    // Opened before counting, so that going over the limit undoes the whole request and not just
    // the last address.
    m_store.begin();
    QStringList invitees; // those with an account see the invite in their list
    // Counts ahead of each insert. With 48 people and three new addresses it goes to 49, 50 and
    // 51; the third exceeds the limit and the first two invites are rolled back as well.
    int count = people(caller.docId);
    for (const QJsonValue& value : body.value(k("emails")).toArray()) {
        const QString email = value.toString();
        // Entries that are not text read as empty and are skipped here too, without failing the
        // rest.
        if (!email.contains(QLatin1Char('@')))
            continue;
        // Someone already a member stays as they are; anyone else waits as an invite until they fetch the row.
        const QString userId =
            m_store.value(QStringLiteral("SELECT id FROM users WHERE lower(email) = ?"), {emailKey(email)}).toString();
        if (!userId.isEmpty() && m_store.record(kMember, caller.docId, userId))
            continue;
        // May be empty when the address has no account; announce leaves such entries out.
        invitees.append(userId);
        // The count rises only for an address without an invite. Inviting a pending address again,
        // or naming one twice in a request, takes no further place; the put below then replaces
        // the stored invite.
        if (!m_store.record(kInvite, caller.docId, emailKey(email)) && ++count > MostPeople) {
            m_store.rollback();
            return memberLimit();
        }
        m_store.put(kInvite, caller.docId, emailKey(email),
                    QJsonObject{{k("email"), email.trimmed()},
                                {k("role"), role},
                                {k("invitedAt"), now()},
                                {k("invitedBy"), caller.userId}});
    }
    m_store.commit();
    if (m_relay)
        m_relay->membersChanged(caller.docId);
    // The invitees are not members yet, so they have to be named for their libraries to fetch
    // again.
    announce(caller.docId, invitees);
    return members(caller);
}

Answer Collaboration::cancelInvite(const Call& call, Caller& caller)
{
    const QJsonValue email = bodyOf(call).value(k("email"));
    if (!email.isString())
        return badRequest(QStringLiteral("Send the address under \"email\"."));
    // An owner cancels only invites as editor.
    const auto invite = m_store.record(kInvite, caller.docId, emailKey(email.toString()));
    // An invite that does not exist is no error for the root or an owner: the removal finds
    // nothing and the answer is still ok, so a repeated cancel succeeds.
    if (!caller.managesMembers()
        || (invite && !caller.isRoot() && invite->value(k("role")).toString() != QLatin1String("editor")))
        return roleNotAllowed();
    // Must use emailKey, as invite does when it files the row; the address as typed may differ
    // from the key.
    m_store.remove(kInvite, caller.docId, emailKey(email.toString()));
    if (m_relay)
        m_relay->membersChanged(caller.docId);
    // The invite is gone and its addressee is not among the members, so the account behind the
    // address, if there is one, is named here.
    announce(caller.docId,
             {m_store.value(QStringLiteral("SELECT id FROM users WHERE lower(email) = ?"), {emailKey(email.toString())})
                  .toString()});
    return ok();
}

Answer Collaboration::changeRole(const Call& call, const QString& userId, Caller& caller)
{
    const QString role = bodyOf(call).value(k("role")).toString();
    auto member = m_store.record(kMember, caller.docId, userId);
    // Root is not an accepted role here; it is handed over through transferRoot, which keeps a
    // script from having two.
    if (!isInviteRole(role) || !member)
        return badRequest(QStringLiteral("Send a member and a role of owner or editor."));
    if (!caller.isRoot())
        return roleNotAllowed();
    // The caller is the root at this point, so this stops them from demoting themselves and
    // leaving the script without one.
    if (member->value(k("role")).toString() == QLatin1String("root"))
        return refused(409, "root_must_transfer", QStringLiteral("Transfer the root role first."));
    member->insert(k("role"), role);
    m_store.put(kMember, caller.docId, userId, *member);
    if (m_relay)
        m_relay->membersChanged(caller.docId);
    announce(caller.docId);
    return ok();
}

Answer Collaboration::removeMember(const QString& userId, Caller& caller)
{
    const auto member = m_store.record(kMember, caller.docId, userId);
    if (!member)
        return badRequest(QStringLiteral("No such member."));
    // Comes before the rule that anyone may leave, so the root can't leave either without handing
    // the role over first.
    if (member->value(k("role")).toString() == QLatin1String("root"))
        return refused(409, "root_must_transfer", QStringLiteral("Transfer the root role first."));
    // Anyone may leave; the root removes owners and editors, an owner only editors.
    const bool removable = userId == caller.userId || caller.isRoot()
        || (caller.role() == QLatin1String("owner") && member->value(k("role")).toString() == QLatin1String("editor"));
    // An owner may remove an editor or themselves, but gets "role_not_allowed" for another owner.
    if (!removable)
        return roleNotAllowed();
    m_store.begin();
    m_store.remove(kMember, caller.docId, userId);
    // Filed under the user, so the scripts someone was removed from can be found by their id. join
    // deletes the row when they come back.
    m_store.put(kRemoved, userId, caller.docId, QJsonObject{{k("documentId"), caller.docId}});
    // The removed member held the key: the root's and the owners' rows ask for a rotation until one lands.
    for (QJsonObject member : m_store.records(kMember, caller.docId)) {
        const QString role = member.value(k("role")).toString();
        if (role != QLatin1String("root") && role != QLatin1String("owner"))
            continue;
        // Set after the member's own row is gone, so an owner who leaves is not marked. The mark
        // stays until rotate clears it.
        member.insert(k("rotationRequired"), true);
        m_store.put(kMember, caller.docId, member.value(k("userId")).toString(), member);
    }
    m_store.commit();
    // Sent after the commit, with the removed person dealt with before the others hear of the new
    // list.
    if (m_relay) {
        m_relay->removed(caller.docId, userId);
        m_relay->membersChanged(caller.docId);
    }
    // The removed person is no longer in the member rows, so announce would miss them without
    // this.
    announce(caller.docId, {userId});
    return ok();
}

Answer Collaboration::transferRoot(const Call& call, Caller& caller)
{
    const QString userId = bodyOf(call).value(k("userId")).toString();
    auto target = m_store.record(kMember, caller.docId, userId);
    if (!target)
        return badRequest(QStringLiteral("No such member."));
    if (!caller.isRoot())
        return roleNotAllowed();
    // Both role changes share one transaction, so a script is not seen without a root or with two.
    m_store.begin();
    for (QJsonObject member : m_store.records(kMember, caller.docId)) {
        if (member.value(k("role")).toString() == QLatin1String("root")) {
            member.insert(k("role"), k("owner"));
            m_store.put(kMember, caller.docId, member.value(k("userId")).toString(), member);
        }
    }
    // Read again because the loop may have rewritten this very row: a root who names themselves is
    // made owner above and root again here, and ends up unchanged.
    target = m_store.record(kMember, caller.docId, userId);
    target->insert(k("role"), k("root"));
    m_store.put(kMember, caller.docId, userId, *target);
    m_store.commit();
    if (m_relay)
        m_relay->membersChanged(caller.docId);
    announce(caller.docId);
    return ok();
}

// ---- key wraps ---------------------------------------------------------------------------------------

void Collaboration::recordWrap(const QString& docId, const QString& userId, qint64 generation, const QJsonObject& wrap)
{
    // One row per person and generation, such as "u1/4" for user u1 and generation 4. A rotation
    // adds a row beside the older ones, which is how `rotations` can still hand out wraps for
    // earlier keys.
    m_store.put(kWrap, docId, userId + QLatin1Char('/') + QString::number(generation),
                QJsonObject{{k("userId"), userId},
                            {k("generation"), generation},
                            {k("wrappedKey"), wrap.value(k("wrappedKey"))},
                            {k("wrappedBy"), wrap.value(k("wrappedBy"))},
                            {k("wrappedByKeyId"), wrap.value(k("wrappedByKeyId"))}});
}

// Both conditions count: with the script at generation 4, a "ready" row whose wrapGeneration is 3
// holds an old key and is not a holder.
bool Collaboration::holdsKey(const QJsonObject& doc, const QJsonObject& member)
{
    return member.value(k("keyState")).toString() == QLatin1String("ready")
        && member.value(k("wrapGeneration")).toInteger() == doc.value(k("generation")).toInteger();
}

int Collaboration::keyHolders(const QString& docId, const QJsonObject& doc)
{
    int holders = 0;
    for (const QJsonObject& member : m_store.records(kMember, docId))
        holders += holdsKey(doc, member) ? 1 : 0;
    return holders;
}

// Removes just the wrap on the member row, in every script the user belongs to. Rows written by
// recordWrap stay, and the members who hold a key then see this user in pendingWraps.
void Collaboration::waitAfterKeyChange(const QString& userId)
{
    // Member rows have the user's id as their record id, which is what finds them across scripts.
    // `member` is a copy, so the change takes effect with the put.
    for (auto [docId, member] : m_store.recordsWithId(kMember, userId)) {
        for (const char* key : {"wrappedKey", "wrappedBy", "wrappedByKeyId", "wrapGeneration"})
            member.remove(k(key));
        member.insert(k("keyState"), k("waiting"));
        member.insert(k("reason"), k("reset"));
        m_store.put(kMember, docId, userId, member);
    }
}

Answer Collaboration::pendingWraps(const QString& userId)
{
    QJsonArray documents;
    for (const auto& [docId, own] : m_store.recordsWithId(kMember, userId)) {
        const auto doc = m_store.record(kDoc, {}, docId);
        // Only a member who holds the current key can wrap it for others.
        if (!doc || !holdsKey(*doc, own))
            continue;
        QJsonArray pending;
        for (const QJsonObject& member : m_store.records(kMember, docId)) {
            const QString memberId = member.value(k("userId")).toString();
            // Without an identity key there is no public key to wrap for. Such a member is left
            // out for now and appears once they have one.
            const QJsonValue key = identityOf(memberId);
            if (member.value(k("keyState")).toString() != QLatin1String("waiting") || !key.isObject())
                continue;
            pending.append(QJsonObject{
                {k("userId"), memberId},
                {k("publicKey"), key[k("publicKey")]},
                {k("identityKeyId"), key[k("keyId")]},
                {k("identityKeyVersion"), key[k("version")]},
                {k("reason"), member.value(k("reason")).toString(k("invite"))},
                {k("email"),
                 m_store.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {memberId}).toString()},
            });
        }
        // Scripts where nobody can be served are left out, so an empty list means there is nothing
        // to do.
        if (!pending.isEmpty()) {
            documents.append(QJsonObject{
                {k("documentId"), docId}, {k("generation"), doc->value(k("generation"))}, {k("pending"), pending}});
        }
    }
    return Answer::json(200, QJsonObject{{k("documents"), documents}});
}

Answer Collaboration::putWraps(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    QJsonArray wraps;
    if (!isWhole(body.value(k("generation")), 1) || !wrapUploads(body.value(k("wraps")), &wraps))
        return badRequest(QStringLiteral("Send a generation and the wraps."));
    const qint64 generation = body.value(k("generation")).toInteger();
    // A wrap of an earlier key would mark its member "ready" without opening what is written now.
    if (generation != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    // Stored with each wrap as wrappedByKeyId, or null if the caller has no identity key.
    const QJsonValue ownKey = identityOf(caller.userId);
    m_store.begin();
    for (const QJsonValue& value : wraps) {
        const QJsonObject wrap = value.toObject();
        const QString userId = wrap.value(k("userId")).toString();
        // People who are not members are skipped in silence too. When two members serve the same
        // newcomer, the first upload counts, and the second changes nothing but is still answered
        // with ok.
        auto member = m_store.record(kMember, caller.docId, userId);
        // A wrap that already opens for its member is never replaced by another member's upload.
        if (!member || holdsKey(caller.doc, *member))
            continue;
        member->insert(k("wrappedKey"), wrap.value(k("wrappedKey")));
        member->insert(k("wrappedBy"), caller.userId);
        member->insert(k("wrappedByKeyId"), ownKey.isObject() ? ownKey[k("keyId")] : QJsonValue(QJsonValue::Null));
        member->insert(k("wrapGeneration"), generation);
        member->insert(k("keyState"), k("ready"));
        member->remove(k("reason"));
        m_store.put(kMember, caller.docId, userId, *member);
        // Takes its values from the updated row, so it follows the inserts above.
        recordWrap(caller.docId, userId, generation, *member);
    }
    m_store.commit();
    announce(caller.docId);
    return ok();
}

Answer Collaboration::dropMyWrap(const Call& call, Caller& caller)
{
    const QJsonValue wrappedKey = bodyOf(call).value(k("wrappedKey"));
    if (!wrappedKey.isString())
        return badRequest(QStringLiteral("Send the wrap under \"wrappedKey\"."));
    // The caller names the wrap they want dropped. If it has been replaced in the meantime the two
    // differ, nothing changes and the answer is ok, so a late request can't throw away a newer
    // wrap.
    if (caller.member.value(k("wrappedKey")) == wrappedKey) {
        // Without this wrap nobody could serve the script's key any more: it stays.
        if (holdsKey(caller.doc, caller.member) && keyHolders(caller.docId, caller.doc) == 1)
            return refused(409, "last_key_holder", QStringLiteral("You are the last member who holds the key."));
        // The member goes back to "waiting" with the reason "reseal", so another key holder can
        // wrap the key for them again.
        for (const char* key : {"wrappedKey", "wrappedBy", "wrappedByKeyId", "wrapGeneration"})
            caller.member.remove(k(key));
        caller.member.insert(k("keyState"), k("waiting"));
        caller.member.insert(k("reason"), k("reseal"));
        m_store.put(kMember, caller.docId, caller.userId, caller.member);
    }
    return ok();
}

// ---- access requests ---------------------------------------------------------------------------------

Answer Collaboration::addAccessRequest(const QJsonObject& request)
{
    const QString docId = request.value(k("documentId")).toString();
    const QString requesterId = request.value(k("requesterId")).toString();
    QSqlQuery user = m_store.run(QStringLiteral("SELECT name, email FROM users WHERE id = ?"), {requesterId});
    // next() also moves to the row that is read below, so it can't be left out. An unknown script
    // ends the test before it.
    if (!m_store.record(kDoc, {}, docId) || !user.next())
        return badRequest(QStringLiteral("Name a shared script and a known requester."));
    // The id is new for each call, so two requests by the same person are separate entries and are
    // resolved one by one.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.begin();
    m_store.put(kRequest, docId, id,
                QJsonObject{{k("id"), id},
                            {k("requesterId"), requesterId},
                            {k("name"), user.value(0).toString()},
                            {k("email"), user.value(1).toString()},
                            {k("image"), QJsonValue::Null},
                            {k("createdAt"), now()}});
    // Notices go to the root and the owners, the same roles managesMembers lets resolve the
    // request.
    for (const QJsonObject& member : m_store.records(kMember, docId)) {
        const QString role = member.value(k("role")).toString();
        if (role == QLatin1String("root") || role == QLatin1String("owner"))
            notify(member.value(k("userId")).toString(), k("access_requested"), docId, requesterId);
    }
    m_store.commit();
    announce(docId);
    return Answer::json(200, QJsonObject{{k("id"), id}});
}

Answer Collaboration::accessRequests(Caller& caller)
{
    if (!caller.managesMembers())
        return roleNotAllowed();
    QJsonArray list;
    for (const QJsonObject& request : m_store.records(kRequest, caller.docId))
        list.append(request);
    return Answer::json(200, QJsonObject{{k("requests"), list}});
}

Answer Collaboration::resolveAccessRequest(const Call& call, const QString& requestId, Caller& caller)
{
    if (!caller.managesMembers())
        return roleNotAllowed();
    const QJsonValue approve = bodyOf(call).value(k("approve"));
    const auto request = m_store.record(kRequest, caller.docId, requestId);
    if (!approve.isBool() || !request)
        return badRequest(QStringLiteral("Send an open request and \"approve\"."));
    // Checked before the new member is added, hence >= where invite uses > after counting up: at
    // 49 people the approval passes, at 50 it is refused. A requester who is a member already
    // takes no new place and skips the check.
    if (approve.toBool() && !m_store.record(kMember, caller.docId, request->value(k("requesterId")).toString())
        && people(caller.docId) >= MostPeople)
        return memberLimit();
    m_store.begin();
    // The request goes whether it is approved or declined, so resolving it a second time finds no
    // open request and is refused.
    m_store.remove(kRequest, caller.docId, requestId);
    // An approved requester becomes an editor at once, without an invite to claim, and then waits
    // for the key like other newcomers.
    if (approve.toBool())
        join(caller.docId, request->value(k("requesterId")).toString(), k("editor"), k("invite"), caller.userId);
    m_store.commit();
    // Names the requester because one who was declined is not among the members and would not be
    // told otherwise.
    announce(caller.docId, {request->value(k("requesterId")).toString()});
    return ok();
}
