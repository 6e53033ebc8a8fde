/*
 * Serves shared scripts, their members, notices and identity keys to signed-in users. Requests
 * come in through user, which needs a valid token, or through doc, which also loads the script and
 * the caller's membership and refuses anyone without both. State lives in the store as JSON
 * records: a script under its id, a membership under script and user, notices under their user.
 * Writes that depend on each other share a transaction, and sessions are told after it commits.
 * Sealed values and wrapped keys are passed on as sent, without being opened here.
 */
#include "Collaboration.h"

#include "Auth.h"
#include "CollaborationWire.h"
#include "Encryption.h"
#include "Relay.h"
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QDateTime>
#include <QUuid>

using namespace wire;

Collaboration::Collaboration(Store& store, const ServiceClock& clock, Auth& auth)
    : m_store(store)
    , m_clock(clock)
    , m_auth(auth)
{}

// The routes of this class are registered through here, directly or by way of doc, so their
// handlers receive a user id that is not empty.
void Collaboration::user(Router& router, const QByteArray& method, const QString& path, UserHandler handler)
{
    m_auth.addSignedIn(
        router, method, path,
        [this, handler = std::move(handler)](const Call& call, const QStringList& args, const QString& userId) {
            return handler(call, args, userId);
        });
}

// The path's first argument is the script id, which moves into the caller; the handler gets what
// the suffix itself matched. For DELETE "/members/{}" with arguments "d1" and "u2", the caller
// holds "d1" and the handler's first argument is "u2". Whether a route is the plain fetch of the
// row is settled once, at registration.
void Collaboration::doc(Router& router, const QByteArray& method, const QString& suffix, DocHandler handler)
{
    user(router, method, QStringLiteral("/api/shared-documents/{}") + suffix,
         [this, handler, fetchesRow = method == "GET" && suffix.isEmpty()](const Call& call, const QStringList& args,
                                                                           const QString& userId) {
             Caller caller{userId, args.first(), {}, {}};
             const auto doc = m_store.record(kDoc, {}, caller.docId);
             auto member = m_store.record(kMember, caller.docId, userId);
             // An invitee joins with its first fetch of the row.
             if (doc && !member && fetchesRow && claimInvites(userId, caller.docId))
                 member = m_store.record(kMember, caller.docId, userId);
             // An unknown script and someone else's look the same from outside.
             if (!doc || !member)
                 return refused(403, "not_a_member", QStringLiteral("You are not a member of this script."));
             // The handler works on copies of the two records. A change to them lasts only if the
             // handler puts the record back into the store, as trash does.
             caller.doc = *doc;
             caller.member = *member;
             return handler(call, args.mid(1), caller);
         });
}

void Collaboration::addRoutes(Router& router)
{
    using Args = const QStringList&;
    user(router, "POST", QStringLiteral("/api/shared-documents"),
         [this](const Call& call, Args, const QString& userId) { return share(call, userId); });
    user(router, "GET", QStringLiteral("/api/shared-documents"),
         [this](const Call&, Args, const QString& userId) { return library(userId); });
    // This path also fits the pattern of the single-script GET registered further down, with
    // "pending-wraps" in the place of an id.
    user(router, "GET", QStringLiteral("/api/shared-documents/pending-wraps"),
         [this](const Call&, Args, const QString& userId) { return pendingWraps(userId); });
    user(router, "GET", QStringLiteral("/api/collaboration/notices"),
         [this](const Call&, Args, const QString& userId) { return notices(userId); });
    user(router, "POST", QStringLiteral("/api/collaboration/notices"),
         [this](const Call& call, Args, const QString& userId) { return markNoticesRead(call, userId); });
    user(router, "GET", QStringLiteral("/api/encryption/identity-key"),
         [this](const Call&, Args, const QString& userId) { return identityKey(userId); });
    // One handler serves both methods and tells them apart by the call: POST publishes a first
    // key, PUT replaces an existing one.
    for (const char* method : {"POST", "PUT"}) {
        user(router, method, QStringLiteral("/api/encryption/identity-key"),
             [this](const Call& call, Args, const QString& userId) { return writeIdentityKey(call, userId); });
    }

    doc(router, "GET", {}, [this](const Call&, Args, Caller& c) {
        return Answer::json(200, QJsonObject{{k("document"), libraryRow(c.docId, c.doc, c.member)}});
    });
    // DELETE only moves the script to the trash, and PATCH brings it back. The restore value must
    // be the JSON value true; 1 or "true" is refused.
    doc(router, "DELETE", {}, [this](const Call&, Args, Caller& c) { return trash(c, true); });
    doc(router, "PATCH", {}, [this](const Call& call, Args, Caller& c) {
        if (bodyOf(call).value(k("restore")) != QJsonValue(true))
            return badRequest(QStringLiteral("Send {\"restore\": true}."));
        return trash(c, false);
    });
    doc(router, "GET", QStringLiteral("/members"), [this](const Call&, Args, Caller& c) { return members(c); });
    doc(router, "POST", QStringLiteral("/members"),
        [this](const Call& call, Args, Caller& c) { return invite(call, c); });
    doc(router, "DELETE", QStringLiteral("/members"),
        [this](const Call& call, Args, Caller& c) { return cancelInvite(call, c); });
    doc(router, "PATCH", QStringLiteral("/members/{}"),
        [this](const Call& call, Args args, Caller& c) { return changeRole(call, args.first(), c); });
    doc(router, "DELETE", QStringLiteral("/members/{}"),
        [this](const Call&, Args args, Caller& c) { return removeMember(args.first(), c); });
    doc(router, "POST", QStringLiteral("/root"),
        [this](const Call& call, Args, Caller& c) { return transferRoot(call, c); });
    doc(router, "PUT", QStringLiteral("/wraps"),
        [this](const Call& call, Args, Caller& c) { return putWraps(call, c); });
    doc(router, "DELETE", QStringLiteral("/wraps/mine"),
        [this](const Call& call, Args, Caller& c) { return dropMyWrap(call, c); });
    doc(router, "GET", QStringLiteral("/snapshot"), [this](const Call&, Args, Caller& c) { return snapshot(c); });
    doc(router, "PUT", QStringLiteral("/snapshot"),
        [this](const Call& call, Args, Caller& c) { return putSnapshot(call, c); });
    doc(router, "GET", QStringLiteral("/changes"),
        [this](const Call& call, Args, Caller& c) { return changes(call, c); });
    doc(router, "POST", QStringLiteral("/changes"),
        [this](const Call& call, Args, Caller& c) { return postChange(call, c); });
    doc(router, "PUT", QStringLiteral("/meta"), [this](const Call& call, Args, Caller& c) { return putMeta(call, c); });
    doc(router, "POST", QStringLiteral("/rotate"),
        [this](const Call& call, Args, Caller& c) { return rotate(call, c); });
    doc(router, "GET", QStringLiteral("/rotations"), [this](const Call&, Args, Caller& c) { return rotations(c); });
    doc(router, "GET", QStringLiteral("/access-requests"),
        [this](const Call&, Args, Caller& c) { return accessRequests(c); });
    doc(router, "POST", QStringLiteral("/access-requests/{}"),
        [this](const Call& call, Args args, Caller& c) { return resolveAccessRequest(call, args.first(), c); });
}

// Times come from the service's clock, so they agree with it when a test moves it. The text is UTC
// with milliseconds, such as "2030-01-01T00:00:00.000Z".
QString Collaboration::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

// ---- scripts and the library -------------------------------------------------------------------------

Answer Collaboration::share(const Call& call, const QString& userId)
{
    // Everything is checked before the first write, so a refused share changes nothing.
    const QJsonObject body = bodyOf(call);
    const QJsonValue folderId = body.value(k("folderId"));
    // folderId must be sent even when there is no folder: null is accepted, but a missing field is
    // neither string nor null and is refused. A new share begins at generation 1, so another
    // number is refused too.
    if (!allStrings(body, {"documentId", "wrappedKey", "snapshotCt", "metaCt"})
        || !isWhole(body.value(k("fromRevision")), 0) || body.value(k("generation")) != QJsonValue(1)
        || !(folderId.isString() || folderId.isNull()) || body.value(k("documentId")).toString().isEmpty())
        return badRequest(QStringLiteral("The share is incomplete."));
    const QString docId = body.value(k("documentId")).toString();
    const qint64 fromRevision = body.value(k("fromRevision")).toInteger();

    if (const auto existing = m_store.record(kDoc, {}, docId)) {
        // The same share sent again answers as the first time did; any other is out of date.
        const auto member = m_store.record(kMember, docId, userId);
        // This lets a client whose answer got lost simply send again. With a share stored from
        // revision 7, the same user sending 7 gets the current row and 200; sending 8, or coming
        // from another user, gets 409 with revision 7. Nothing is written either way.
        if (member && existing->value(k("sharedBy")).toString() == userId
            && existing->value(k("fromRevision")).toInteger() == fromRevision)
            return Answer::json(200, QJsonObject{{k("document"), libraryRow(docId, *existing, *member)}});
        QJsonObject stale{{k("code"), k("share_stale")},
                          {k("error"), QStringLiteral("This script is already shared.")},
                          {k("revision"), existing->value(k("fromRevision"))}};
        return Answer::json(409, stale);
    }
    // The share must start from the private script as stored here: a newer revision, or the same one still
    // in the clear, is out of date, answered with the stored revision. (A script never saved here as
    // private is taken as sent.)
    if (const auto own = m_store.record(QStringLiteral("document"), userId, docId)) {
        const qint64 privateRevision = qint64(own->value(k("revision")).toDouble());
        // Either field marks the private script as sealed.
        const bool sealed = own->contains(k("contentCt")) || own->contains(k("encVersion"));
        // With revision 12 stored, a share from 11 is answered 409 with 12. So is one from 12
        // while the script is still in the clear, where the revision alone does not show the
        // reason.
        if (privateRevision != fromRevision || !sealed) {
            QJsonObject stale{{k("code"), k("share_stale")},
                              {k("error"), QStringLiteral("The private script has moved on.")},
                              {k("revision"), double(privateRevision)}};
            return Answer::json(409, stale);
        }
    }

    const QString time = now();
    // The script starts with no changes: lastSeq and the snapshot's throughSeq are both 0. Script,
    // snapshot and the sharer's wrap all begin at generation 1, and these must agree, since
    // libraryRow compares the wrap's generation with the script's.
    const QJsonObject doc{
        {k("id"), docId},
        {k("generation"), 1},
        {k("fromRevision"), fromRevision},
        {k("metaCt"), body.value(k("metaCt"))},
        {k("metaAuthorId"), userId},
        {k("lastSeq"), 0},
        {k("sharedBy"), userId},
        {k("createdAt"), time},
        {k("updatedAt"), time},
        {k("deletedAt"), QJsonValue::Null},
        {k("rotationRequired"), false},
        {k("snapshot"),
         QJsonObject{{k("generation"), 1},
                     {k("throughSeq"), 0},
                     {k("snapshotRevision"), 1},
                     {k("holdsUnlogged"), false},
                     {k("unloggedRevision"), 0},
                     {k("authorId"), userId},
                     {k("ct"), body.value(k("snapshotCt"))}}},
    };
    // Sharing does not require an identity key; without one, wrappedByKeyId is stored as null.
    const QJsonValue ownKey = identityOf(userId);
    // The sharer becomes the root and is ready at once, because the request brought the key
    // already wrapped for them.
    const QJsonObject member{
        {k("userId"), userId},
        {k("role"), k("root")},
        {k("joinedAt"), time},
        {k("folderId"), folderId},
        {k("wrappedKey"), body.value(k("wrappedKey"))},
        {k("wrappedBy"), userId},
        {k("wrappedByKeyId"), ownKey.isObject() ? ownKey[k("keyId")] : QJsonValue(QJsonValue::Null)},
        {k("wrapGeneration"), 1},
        {k("keyState"), k("ready")},
    };
    // All of this must appear together: a script without its root member would be refused to
    // everyone by doc, and a private script marked as shared without the shared one would lead its
    // computers nowhere.
    m_store.begin();
    m_store.put(kDoc, {}, docId, doc);
    m_store.put(kMember, docId, userId, member);
    // Clears an earlier removal of the same script, so that library does not list its id under
    // both "shared" and "removed".
    m_store.remove(kRemoved, userId, docId);
    recordWrap(docId, userId, 1, member);
    // The private script has become the shared one: it leaves the cloud listing, and a later save or read of
    // it is answered "document_shared", which its other computers follow to the shared script.
    if (auto own = m_store.record(QStringLiteral("document"), userId, docId)) {
        // Only a flag is added; the private record keeps its other fields.
        own->insert(k("shared"), true);
        m_store.put(QStringLiteral("document"), userId, docId, *own);
    }
    m_store.commit();
    // Announced only after the commit, so that nobody is sent to look at a script that is not yet
    // stored.
    announce(docId);
    return Answer::json(200, QJsonObject{{k("document"), libraryRow(docId, doc, member)}});
}

// Builds one member's view of a script from both records, so two members get different roles,
// folders and keys for the same script. It only reads, and share, library and the single fetch all
// answer with it.
QJsonObject Collaboration::libraryRow(const QString& docId, const QJsonObject& doc, const QJsonObject& member)
{
    const qint64 generation = doc.value(k("generation")).toInteger();
    // A key wrapped for an older generation is withheld. With the script at generation 3 and the
    // member's wrap at 2, the key, its wrapper and the wrapper's key id are all null, although the
    // old wrap is still stored.
    const bool wrapped =
        member.value(k("wrapGeneration")).toInteger() == generation && member.value(k("wrappedKey")).isString();
    const QJsonValue null(QJsonValue::Null);
    const QString sharedBy = doc.value(k("sharedBy")).toString();
    QJsonValue sharedByValue = null;
    // The sharer sees null here, other members the sharer's name. It is looked up at each call, so
    // a name changed at a later sign-in shows up.
    if (sharedBy != member.value(k("userId")).toString()) {
        const QString name =
            m_store.value(QStringLiteral("SELECT name FROM users WHERE id = ?"), {sharedBy}).toString();
        sharedByValue = QJsonObject{{k("name"), name}};
    }
    // A folder or deletion time that is not a string is sent as null, so the fields are present in
    // every row. rotationRequired is true if either the script or this membership carries the
    // flag.
    return QJsonObject{
        {k("id"), docId},
        {k("role"), member.value(k("role"))},
        {k("generation"), generation},
        {k("wrappedKey"), wrapped ? member.value(k("wrappedKey")) : null},
        {k("wrappedBy"), wrapped ? member.value(k("wrappedBy")) : null},
        {k("wrappedByKeyId"), wrapped ? member.value(k("wrappedByKeyId")) : null},
        {k("metaCt"), doc.value(k("metaCt"))},
        {k("metaAuthorId"), doc.value(k("metaAuthorId"))},
        {k("folderId"), member.value(k("folderId")).isString() ? member.value(k("folderId")) : null},
        {k("joinedAt"), member.value(k("joinedAt"))},
        {k("lastSeq"), doc.value(k("lastSeq"))},
        {k("updatedAt"), doc.value(k("updatedAt"))},
        {k("deletedAt"), doc.value(k("deletedAt")).isString() ? doc.value(k("deletedAt")) : null},
        {k("access"), k("edit")},
        {k("listenAndAnalysisAllowed"), true},
        {k("sharedBy"), sharedByValue},
        {k("rotationRequired"),
         doc.value(k("rotationRequired")).toBool() || member.value(k("rotationRequired")).toBool()},
    };
}

Answer Collaboration::library(const QString& userId)
{
    // The listing holds the rows: an invitee joins with it too.
    claimInvites(userId);
    QJsonArray shared;
    // A membership whose script record is gone is skipped. Scripts in the trash are still listed,
    // with deletedAt telling them apart.
    for (const auto& [docId, member] : m_store.recordsWithId(kMember, userId)) {
        if (const auto doc = m_store.record(kDoc, {}, docId))
            shared.append(libraryRow(docId, *doc, member));
    }
    // These are bare ids, not rows.
    QJsonArray removed;
    for (const QJsonObject& entry : m_store.records(kRemoved, userId))
        removed.append(entry.value(k("documentId")));
    return Answer::json(200,
                        QJsonObject{{k("collaboration"), QJsonObject{{k("enabled"), true}}},
                                    {k("shared"), shared},
                                    {k("removed"), removed}});
}

Answer Collaboration::trash(Caller& caller, bool trashed)
{
    // The trash is for everyone, so only the root moves a script into it or back out.
    if (!caller.isRoot())
        return refused(403, "role_not_allowed",
                       QStringLiteral("Only the script's root can move it to the trash or back."));
    // The caller's copy is changed and then put back whole. Trashing a script twice renews the
    // time, and restoring sets it to null; members, keys and the snapshot are left as they were,
    // so a restored script is complete.
    caller.doc.insert(k("deletedAt"), trashed ? QJsonValue(now()) : QJsonValue(QJsonValue::Null));
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    announce(caller.docId);
    return ok();
}

// ---- notices -----------------------------------------------------------------------------------------

void Collaboration::notify(const QString& userId, const QString& kind, const QString& docId, const QString& actorId)
{
    // Each call makes a new notice under a fresh id, so the same event reported twice gives two.
    // It is filed under the user who receives it, while actorId names who caused it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.put(kNotice, userId, id,
                QJsonObject{{k("id"), id},
                            {k("kind"), kind},
                            {k("documentId"), docId},
                            {k("actorId"), actorId},
                            {k("createdAt"), now()},
                            {k("read"), false}});
}

Answer Collaboration::notices(const QString& userId)
{
    QJsonArray list;
    // Each notice is a copy, so taking out "read" changes the answer and not the stored record.
    // Read notices stay in the store and are merely left out.
    for (QJsonObject notice : m_store.records(kNotice, userId)) {
        if (notice.value(k("read")).toBool())
            continue;
        notice.remove(k("read"));
        list.append(notice);
    }
    return Answer::json(200, QJsonObject{{k("notices"), list}});
}

Answer Collaboration::markNoticesRead(const Call& call, const QString& userId)
{
    const QJsonValue ids = bodyOf(call).value(k("ids"));
    if (!ids.isArray())
        return badRequest(QStringLiteral("Send the notice ids under \"ids\"."));
    // Counts only notices that this call turned to read. Unknown ids and those already read are
    // passed over without an error, so sending the same list again answers 0. Notices are looked
    // up under the caller, so another user's id counts as unknown.
    int marked = 0;
    m_store.begin();
    for (const QJsonValue& id : ids.toArray()) {
        auto notice = m_store.record(kNotice, userId, id.toString());
        if (!notice || notice->value(k("read")).toBool())
            continue;
        notice->insert(k("read"), true);
        m_store.put(kNotice, userId, id.toString(), *notice);
        ++marked;
    }
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("marked"), marked}});
}

// ---- identity keys -----------------------------------------------------------------------------------

QJsonValue Collaboration::identityOf(const QString& userId)
{
    // A user without a key gives JSON null rather than an error. Callers must test for an object
    // before reading fields, as share does.
    const auto record = m_store.record(kIdentity, {}, userId);
    return record ? QJsonValue(*record) : QJsonValue(QJsonValue::Null);
}

Answer Collaboration::identityKey(const QString& userId)
{
    return Answer::json(200, QJsonObject{{k("identityKey"), identityOf(userId)}});
}

Answer Collaboration::writeIdentityKey(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    if (!allStrings(body, {"publicKey", "keyId", "sealedPrivateKey"}))
        return badRequest(QStringLiteral("The identity key is incomplete."));
    // The private half is sealed under the account key, so there is no first key before encryption.
    if (call.method == "POST" && m_encryption && !m_encryption->isSetUp(userId))
        return refused(409, "identity_key_missing",
                       QStringLiteral("Set up encryption before publishing an identity key."));
    // POST never overwrites a key and PUT never creates one, so a second computer cannot replace
    // the first one's key by mistake. The encryption check above applies to POST alone, and is
    // skipped when no encryption part is set.
    const auto existing = m_store.record(kIdentity, {}, userId);
    if (call.method == "POST" && existing)
        return refused(409, "identity_key_exists", QStringLiteral("An identity key is already on file."));
    if (call.method == "PUT" && !existing)
        return refused(409, "identity_key_missing", QStringLiteral("No identity key is on file."));
    // The version starts at 1 and grows by one with each PUT, even when the public key stays the
    // same: a stored 3 becomes 4.
    const QJsonObject record{{k("publicKey"), body.value(k("publicKey"))},
                             {k("keyId"), body.value(k("keyId"))},
                             {k("sealedPrivateKey"), body.value(k("sealedPrivateKey"))},
                             {k("version"), existing ? existing->value(k("version")).toInteger() + 1 : 1}};
    m_store.begin();
    m_store.put(kIdentity, {}, userId, record);
    // Only a new public key makes the user's memberships wait, as keys wrapped to the old one no
    // longer fit it. Sealing the same private key anew leaves the public key and the wraps alone.
    // The call sits inside the transaction, so key and memberships change together.
    if (existing && existing->value(k("publicKey")) != record.value(k("publicKey")))
        waitAfterKeyChange(userId);
    m_store.commit();
    // A member who waits can be wrapped to from now on: the scripts' open sessions hear of it.
    if (m_relay) {
        // This runs after any successful write, a first key included, and covers each script where
        // the user is waiting. Memberships are read after the commit, so they reflect the change
        // just made.
        for (const auto& [docId, member] : m_store.recordsWithId(kMember, userId))
            if (member.value(k("keyState")).toString() == QLatin1String("waiting"))
                m_relay->membersChanged(docId);
    }
    return Answer::json(200, QJsonObject{{k("identityKey"), record}});
}
