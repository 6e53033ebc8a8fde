#include "Collaboration.h"

#include "Auth.h"
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

const QString kDoc = QStringLiteral("doc");
const QString kMember = QStringLiteral("member");
const QString kInvite = QStringLiteral("invite");
const QString kChange = QStringLiteral("change");
const QString kBatch = QStringLiteral("batch");
const QString kIdentity = QStringLiteral("identity");
const QString kNotice = QStringLiteral("notice");
const QString kRemoved = QStringLiteral("removed");
const QString kRequest = QStringLiteral("request");
const QString kNote = QStringLiteral("rotation-note");
const QString kWrap = QStringLiteral("wrap");

QString k(const char* key)
{
    return QString::fromLatin1(key);
}

Answer ok()
{
    return Answer::json(200, QJsonObject{{k("ok"), true}});
}

Answer badRequest(const QString& message)
{
    return Answer::error(400, QStringLiteral("invalid_request"), message);
}

Answer refused(int status, const char* code, const QString& message)
{
    return Answer::error(status, k(code), message);
}

QJsonObject bodyOf(const Call& call)
{
    return QJsonDocument::fromJson(call.body).object();
}

bool isWhole(const QJsonValue& value, qint64 minimum)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return number == double(qint64(number)) && number >= double(minimum) && number <= 9007199254740991.0;
}

bool allStrings(const QJsonObject& body, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (!body.value(k(key)).isString())
            return false;
    }
    return true;
}

QString emailKey(const QString& email)
{
    return email.trimmed().toLower();
}

bool isInviteRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("editor");
}

// Batches carried along with a snapshot or a rotation: [{batchId, ct}].
bool carriedBatches(const QJsonValue& value, QJsonArray* out)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        if (!allStrings(entry.toObject(), {"batchId", "ct"}))
            return false;
    }
    *out = value.toArray();
    return true;
}

bool wrapUploads(const QJsonValue& value, QJsonArray* out)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        if (!allStrings(entry.toObject(), {"userId", "identityKeyId", "wrappedKey"}))
            return false;
    }
    *out = value.toArray();
    return true;
}

} // namespace

Collaboration::Collaboration(Store& store, const ServiceClock& clock, Auth& auth)
    : m_store(store)
    , m_clock(clock)
    , m_auth(auth)
{
}

void Collaboration::user(Router& router, const QByteArray& method, const QString& path, UserHandler handler)
{
    router.add(method, path, [this, handler](const Call& call, const QStringList& args) {
        const QString userId = m_auth.userFor(call);
        if (userId.isEmpty())
            return unauthorized();
        claimInvites(userId);
        return handler(call, args, userId);
    });
}

void Collaboration::doc(Router& router, const QByteArray& method, const QString& suffix, DocHandler handler)
{
    user(router, method, QStringLiteral("/api/shared-documents/{}") + suffix,
         [this, handler](const Call& call, const QStringList& args, const QString& userId) {
             Caller caller{userId, args.first(), {}, {}};
             const auto doc = m_store.record(kDoc, {}, caller.docId);
             const auto member = m_store.record(kMember, caller.docId, userId);
             // An unknown script and someone else's look the same from outside.
             if (!doc || !member)
                 return refused(403, "not_a_member", QStringLiteral("You are not a member of this script."));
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
    user(router, "GET", QStringLiteral("/api/shared-documents/pending-wraps"),
         [this](const Call&, Args, const QString& userId) { return pendingWraps(userId); });
    user(router, "GET", QStringLiteral("/api/collaboration/notices"),
         [this](const Call&, Args, const QString& userId) { return notices(userId); });
    user(router, "POST", QStringLiteral("/api/collaboration/notices"),
         [this](const Call& call, Args, const QString& userId) { return markNoticesRead(call, userId); });
    user(router, "GET", QStringLiteral("/api/encryption/identity-key"),
         [this](const Call&, Args, const QString& userId) { return identityKey(userId); });
    for (const char* method : {"POST", "PUT"}) {
        user(router, method, QStringLiteral("/api/encryption/identity-key"),
             [this](const Call& call, Args, const QString& userId) { return writeIdentityKey(call, userId); });
    }

    doc(router, "GET", {}, [this](const Call&, Args, Caller& c) {
        return Answer::json(200, QJsonObject{{k("document"), libraryRow(c.docId, c.doc, c.member)}});
    });
    doc(router, "DELETE", {}, [this](const Call&, Args, Caller& c) { return trash(c, true); });
    doc(router, "PATCH", {}, [this](const Call& call, Args, Caller& c) {
        if (bodyOf(call).value(k("restore")) != QJsonValue(true))
            return badRequest(QStringLiteral("Send {\"restore\": true}."));
        return trash(c, false);
    });
    doc(router, "GET", QStringLiteral("/members"), [this](const Call&, Args, Caller& c) { return members(c); });
    doc(router, "POST", QStringLiteral("/members"), [this](const Call& call, Args, Caller& c) { return invite(call, c); });
    doc(router, "DELETE", QStringLiteral("/members"),
        [this](const Call& call, Args, Caller& c) { return cancelInvite(call, c); });
    doc(router, "PATCH", QStringLiteral("/members/{}"),
        [this](const Call& call, Args args, Caller& c) { return changeRole(call, args.first(), c); });
    doc(router, "DELETE", QStringLiteral("/members/{}"),
        [this](const Call&, Args args, Caller& c) { return removeMember(args.first(), c); });
    doc(router, "POST", QStringLiteral("/root"), [this](const Call& call, Args, Caller& c) { return transferRoot(call, c); });
    doc(router, "PUT", QStringLiteral("/wraps"), [this](const Call& call, Args, Caller& c) { return putWraps(call, c); });
    doc(router, "DELETE", QStringLiteral("/wraps/mine"),
        [this](const Call& call, Args, Caller& c) { return dropMyWrap(call, c); });
    doc(router, "GET", QStringLiteral("/snapshot"), [this](const Call&, Args, Caller& c) { return snapshot(c); });
    doc(router, "PUT", QStringLiteral("/snapshot"),
        [this](const Call& call, Args, Caller& c) { return putSnapshot(call, c); });
    doc(router, "GET", QStringLiteral("/changes"), [this](const Call& call, Args, Caller& c) { return changes(call, c); });
    doc(router, "POST", QStringLiteral("/changes"),
        [this](const Call& call, Args, Caller& c) { return postChange(call, c); });
    doc(router, "PUT", QStringLiteral("/meta"), [this](const Call& call, Args, Caller& c) { return putMeta(call, c); });
    doc(router, "POST", QStringLiteral("/rotate"), [this](const Call& call, Args, Caller& c) { return rotate(call, c); });
    doc(router, "GET", QStringLiteral("/rotations"), [this](const Call&, Args, Caller& c) { return rotations(c); });
    doc(router, "GET", QStringLiteral("/access-requests"),
        [this](const Call&, Args, Caller& c) { return accessRequests(c); });
    doc(router, "POST", QStringLiteral("/access-requests/{}"), [this](const Call& call, Args args, Caller& c) {
        return resolveAccessRequest(call, args.first(), c);
    });
}

QString Collaboration::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

// ---- scripts and the library -------------------------------------------------------------------------

Answer Collaboration::share(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    const QJsonValue folderId = body.value(k("folderId"));
    if (!allStrings(body, {"documentId", "wrappedKey", "snapshotCt", "metaCt"}) || !isWhole(body.value(k("fromRevision")), 0)
        || body.value(k("generation")) != QJsonValue(1) || !(folderId.isString() || folderId.isNull())
        || body.value(k("documentId")).toString().isEmpty())
        return badRequest(QStringLiteral("The share is incomplete."));
    const QString docId = body.value(k("documentId")).toString();
    const qint64 fromRevision = body.value(k("fromRevision")).toInteger();

    if (const auto existing = m_store.record(kDoc, {}, docId)) {
        // The same share sent again answers as the first time did; any other is out of date.
        const auto member = m_store.record(kMember, docId, userId);
        if (member && existing->value(k("sharedBy")).toString() == userId
            && existing->value(k("fromRevision")).toInteger() == fromRevision)
            return Answer::json(200, QJsonObject{{k("document"), libraryRow(docId, *existing, *member)}});
        QJsonObject stale{{k("code"), k("share_stale")}, {k("error"), QStringLiteral("This script is already shared.")},
                          {k("revision"), existing->value(k("fromRevision"))}};
        return Answer::json(409, stale);
    }

    const QString time = now();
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
    const QJsonValue ownKey = identityOf(userId);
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
    m_store.begin();
    m_store.put(kDoc, {}, docId, doc);
    m_store.put(kMember, docId, userId, member);
    m_store.remove(kRemoved, userId, docId);
    recordWrap(docId, userId, 1, member);
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("document"), libraryRow(docId, doc, member)}});
}

QJsonObject Collaboration::libraryRow(const QString& docId, const QJsonObject& doc, const QJsonObject& member)
{
    const qint64 generation = doc.value(k("generation")).toInteger();
    const bool wrapped = member.value(k("wrapGeneration")).toInteger() == generation
        && member.value(k("wrappedKey")).isString();
    const QJsonValue null(QJsonValue::Null);
    const QString sharedBy = doc.value(k("sharedBy")).toString();
    QJsonValue sharedByValue = null;
    if (sharedBy != member.value(k("userId")).toString()) {
        const QString name = m_store.value(QStringLiteral("SELECT name FROM users WHERE id = ?"), {sharedBy}).toString();
        sharedByValue = QJsonObject{{k("name"), name}};
    }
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
        {k("rotationRequired"), doc.value(k("rotationRequired")).toBool()},
    };
}

Answer Collaboration::library(const QString& userId)
{
    QJsonArray shared;
    for (const auto& [docId, member] : m_store.recordsWithId(kMember, userId)) {
        if (const auto doc = m_store.record(kDoc, {}, docId))
            shared.append(libraryRow(docId, *doc, member));
    }
    QJsonArray removed;
    for (const QJsonObject& entry : m_store.records(kRemoved, userId))
        removed.append(entry.value(k("documentId")));
    return Answer::json(200, QJsonObject{{k("collaboration"), QJsonObject{{k("enabled"), true}}},
                                         {k("shared"), shared},
                                         {k("removed"), removed}});
}

Answer Collaboration::trash(Caller& caller, bool trashed)
{
    caller.doc.insert(k("deletedAt"), trashed ? QJsonValue(now()) : QJsonValue(QJsonValue::Null));
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    return ok();
}

// ---- notices -----------------------------------------------------------------------------------------

void Collaboration::notify(const QString& userId, const QString& kind, const QString& docId, const QString& actorId)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.put(kNotice, userId, id,
                QJsonObject{{k("id"), id}, {k("kind"), kind}, {k("documentId"), docId}, {k("actorId"), actorId},
                            {k("createdAt"), now()}, {k("read"), false}});
}

Answer Collaboration::notices(const QString& userId)
{
    QJsonArray list;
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
    const auto existing = m_store.record(kIdentity, {}, userId);
    if (call.method == "POST" && existing)
        return refused(409, "identity_key_exists", QStringLiteral("An identity key is already on file."));
    if (call.method == "PUT" && !existing)
        return refused(409, "identity_key_missing", QStringLiteral("No identity key is on file."));
    const QJsonObject record{{k("publicKey"), body.value(k("publicKey"))},
                             {k("keyId"), body.value(k("keyId"))},
                             {k("sealedPrivateKey"), body.value(k("sealedPrivateKey"))},
                             {k("version"), existing ? existing->value(k("version")).toInteger() + 1 : 1}};
    m_store.put(kIdentity, {}, userId, record);
    return Answer::json(200, QJsonObject{{k("identityKey"), record}});
}

// ---- members -----------------------------------------------------------------------------------------

void Collaboration::join(const QString& docId, const QString& userId, const QString& role, const QString& reason,
                         const QString& actorId)
{
    if (m_store.record(kMember, docId, userId))
        return;
    m_store.put(kMember, docId, userId,
                QJsonObject{{k("userId"), userId}, {k("role"), role}, {k("joinedAt"), now()},
                            {k("folderId"), QJsonValue::Null}, {k("keyState"), k("waiting")}, {k("reason"), reason}});
    m_store.remove(kRemoved, userId, docId);
    notify(userId, k("shared"), docId, actorId);
}

void Collaboration::claimInvites(const QString& userId)
{
    const QString email = emailKey(m_store.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {userId}).toString());
    const auto invites = m_store.recordsWithId(kInvite, email);
    if (invites.isEmpty())
        return;
    m_store.begin();
    for (const auto& [docId, invite] : invites) {
        m_store.remove(kInvite, docId, email);
        join(docId, userId, invite.value(k("role")).toString(), k("invite"), invite.value(k("invitedBy")).toString());
    }
    m_store.commit();
}

QJsonObject Collaboration::memberEntry(const QJsonObject& member, const QString& callerId)
{
    const QString userId = member.value(k("userId")).toString();
    QSqlQuery user = m_store.run(QStringLiteral("SELECT name, email FROM users WHERE id = ?"), {userId});
    user.next();
    QJsonValue key = identityOf(userId);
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
    for (const QJsonObject& invite : m_store.records(kInvite, caller.docId)) {
        list.append(QJsonObject{{k("pending"), true}, {k("email"), invite.value(k("email"))},
                                {k("role"), invite.value(k("role"))}, {k("invitedAt"), invite.value(k("invitedAt"))}});
    }
    return Answer::json(200, QJsonObject{{k("ok"), true}, {k("members"), list}});
}

Answer Collaboration::invite(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    const QString role = body.value(k("role")).toString();
    if (!body.value(k("emails")).isArray() || !isInviteRole(role))
        return badRequest(QStringLiteral("Send \"emails\" and a role of owner or editor."));
    m_store.begin();
    for (const QJsonValue& value : body.value(k("emails")).toArray()) {
        const QString email = value.toString();
        if (!email.contains(QLatin1Char('@')))
            continue;
        const QString userId =
            m_store.value(QStringLiteral("SELECT id FROM users WHERE lower(email) = ?"), {emailKey(email)}).toString();
        if (!userId.isEmpty()) {
            join(caller.docId, userId, role, k("invite"), caller.userId);
            continue;
        }
        m_store.put(kInvite, caller.docId, emailKey(email),
                    QJsonObject{{k("email"), email.trimmed()}, {k("role"), role}, {k("invitedAt"), now()},
                                {k("invitedBy"), caller.userId}});
    }
    m_store.commit();
    return members(caller);
}

Answer Collaboration::cancelInvite(const Call& call, Caller& caller)
{
    const QJsonValue email = bodyOf(call).value(k("email"));
    if (!email.isString())
        return badRequest(QStringLiteral("Send the address under \"email\"."));
    m_store.remove(kInvite, caller.docId, emailKey(email.toString()));
    return ok();
}

Answer Collaboration::changeRole(const Call& call, const QString& userId, Caller& caller)
{
    const QString role = bodyOf(call).value(k("role")).toString();
    auto member = m_store.record(kMember, caller.docId, userId);
    if (!isInviteRole(role) || !member)
        return badRequest(QStringLiteral("Send a member and a role of owner or editor."));
    if (member->value(k("role")).toString() == QLatin1String("root"))
        return refused(409, "root_must_transfer", QStringLiteral("Transfer the root role first."));
    member->insert(k("role"), role);
    m_store.put(kMember, caller.docId, userId, *member);
    return ok();
}

Answer Collaboration::removeMember(const QString& userId, Caller& caller)
{
    const auto member = m_store.record(kMember, caller.docId, userId);
    if (!member)
        return badRequest(QStringLiteral("No such member."));
    if (member->value(k("role")).toString() == QLatin1String("root"))
        return refused(409, "root_must_transfer", QStringLiteral("Transfer the root role first."));
    m_store.begin();
    m_store.remove(kMember, caller.docId, userId);
    m_store.put(kRemoved, userId, caller.docId, QJsonObject{{k("documentId"), caller.docId}});
    m_store.commit();
    return ok();
}

Answer Collaboration::transferRoot(const Call& call, Caller& caller)
{
    const QString userId = bodyOf(call).value(k("userId")).toString();
    auto target = m_store.record(kMember, caller.docId, userId);
    if (!target)
        return badRequest(QStringLiteral("No such member."));
    m_store.begin();
    for (QJsonObject member : m_store.records(kMember, caller.docId)) {
        if (member.value(k("role")).toString() == QLatin1String("root")) {
            member.insert(k("role"), k("owner"));
            m_store.put(kMember, caller.docId, member.value(k("userId")).toString(), member);
        }
    }
    target = m_store.record(kMember, caller.docId, userId);
    target->insert(k("role"), k("root"));
    m_store.put(kMember, caller.docId, userId, *target);
    m_store.commit();
    return ok();
}

// ---- key wraps ---------------------------------------------------------------------------------------

void Collaboration::recordWrap(const QString& docId, const QString& userId, qint64 generation, const QJsonObject& wrap)
{
    m_store.put(kWrap, docId, userId + QLatin1Char('/') + QString::number(generation),
                QJsonObject{{k("userId"), userId},
                            {k("generation"), generation},
                            {k("wrappedKey"), wrap.value(k("wrappedKey"))},
                            {k("wrappedBy"), wrap.value(k("wrappedBy"))},
                            {k("wrappedByKeyId"), wrap.value(k("wrappedByKeyId"))}});
}

Answer Collaboration::pendingWraps(const QString& userId)
{
    QJsonArray documents;
    for (const auto& [docId, own] : m_store.recordsWithId(kMember, userId)) {
        const auto doc = m_store.record(kDoc, {}, docId);
        if (!doc)
            continue;
        QJsonArray pending;
        for (const QJsonObject& member : m_store.records(kMember, docId)) {
            const QString memberId = member.value(k("userId")).toString();
            const QJsonValue key = identityOf(memberId);
            if (member.value(k("keyState")).toString() != QLatin1String("waiting") || !key.isObject())
                continue;
            pending.append(QJsonObject{
                {k("userId"), memberId},
                {k("publicKey"), key[k("publicKey")]},
                {k("identityKeyId"), key[k("keyId")]},
                {k("identityKeyVersion"), key[k("version")]},
                {k("reason"), member.value(k("reason")).toString(k("invite"))},
                {k("email"), m_store.value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {memberId}).toString()},
            });
        }
        if (!pending.isEmpty()) {
            documents.append(QJsonObject{{k("documentId"), docId}, {k("generation"), doc->value(k("generation"))},
                                         {k("pending"), pending}});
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
    if (generation != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    const QJsonValue ownKey = identityOf(caller.userId);
    m_store.begin();
    for (const QJsonValue& value : wraps) {
        const QJsonObject wrap = value.toObject();
        const QString userId = wrap.value(k("userId")).toString();
        auto member = m_store.record(kMember, caller.docId, userId);
        if (!member)
            continue;
        member->insert(k("wrappedKey"), wrap.value(k("wrappedKey")));
        member->insert(k("wrappedBy"), caller.userId);
        member->insert(k("wrappedByKeyId"), ownKey.isObject() ? ownKey[k("keyId")] : QJsonValue(QJsonValue::Null));
        member->insert(k("wrapGeneration"), generation);
        member->insert(k("keyState"), k("ready"));
        member->remove(k("reason"));
        m_store.put(kMember, caller.docId, userId, *member);
        recordWrap(caller.docId, userId, generation, *member);
    }
    m_store.commit();
    return ok();
}

Answer Collaboration::dropMyWrap(const Call& call, Caller& caller)
{
    const QJsonValue wrappedKey = bodyOf(call).value(k("wrappedKey"));
    if (!wrappedKey.isString())
        return badRequest(QStringLiteral("Send the wrap under \"wrappedKey\"."));
    if (caller.member.value(k("wrappedKey")) == wrappedKey) {
        for (const char* key : {"wrappedKey", "wrappedBy", "wrappedByKeyId", "wrapGeneration"})
            caller.member.remove(k(key));
        caller.member.insert(k("keyState"), k("waiting"));
        caller.member.insert(k("reason"), k("reseal"));
        m_store.put(kMember, caller.docId, caller.userId, caller.member);
    }
    return ok();
}

// ---- snapshots, the change log and rotations ---------------------------------------------------------

Answer Collaboration::snapshot(Caller& caller)
{
    return Answer::json(200, QJsonObject{{k("snapshot"), caller.doc.value(k("snapshot"))}});
}

qint64 Collaboration::logChange(const QString& docId, QJsonObject& doc, const QString& batchId, const QString& authorId,
                                qint64 generation, const QString& ct, bool* duplicate)
{
    if (const auto logged = m_store.record(kBatch, docId, batchId)) {
        if (duplicate)
            *duplicate = true;
        return logged->value(k("seq")).toInteger();
    }
    const qint64 seq = doc.value(k("lastSeq")).toInteger() + 1;
    m_store.put(kChange, docId, QString::number(seq),
                QJsonObject{{k("seq"), seq}, {k("authorId"), authorId}, {k("generation"), generation}, {k("ct"), ct}});
    m_store.put(kBatch, docId, batchId, QJsonObject{{k("seq"), seq}});
    doc.insert(k("lastSeq"), seq);
    doc.insert(k("updatedAt"), now());
    if (duplicate)
        *duplicate = false;
    return seq;
}

Answer Collaboration::changes(const Call& call, Caller& caller)
{
    const qint64 after = call.queryValue(QStringLiteral("after")).toLongLong();
    QJsonArray list;
    for (const QJsonObject& change : m_store.records(kChange, caller.docId)) {
        if (change.value(k("seq")).toInteger() > after)
            list.append(change);
    }
    const QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    return Answer::json(200, QJsonObject{
                                 {k("generation"), caller.doc.value(k("generation"))},
                                 {k("lastSeq"), caller.doc.value(k("lastSeq"))},
                                 {k("snapshotThroughSeq"), snapshot.value(k("throughSeq")).toInteger()},
                                 {k("snapshotRevision"), snapshot.value(k("snapshotRevision")).toInteger()},
                                 {k("holdsUnlogged"), snapshot.value(k("holdsUnlogged")).toBool()},
                                 {k("unloggedRevision"), snapshot.value(k("unloggedRevision")).toInteger()},
                                 {k("changes"), list},
                             });
}

Answer Collaboration::postChange(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    if (!allStrings(body, {"batchId", "ct"}) || !isWhole(body.value(k("generation")), 1))
        return badRequest(QStringLiteral("Send batchId, generation and ct."));
    if (caller.doc.value(k("deletedAt")).isString())
        return refused(409, "script_in_trash", QStringLiteral("The script is in the trash."));
    const qint64 generation = body.value(k("generation")).toInteger();
    const QString batchId = body.value(k("batchId")).toString();
    if (!m_store.record(kBatch, caller.docId, batchId) && generation != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    bool duplicate = false;
    m_store.begin();
    const qint64 seq = logChange(caller.docId, caller.doc, batchId, caller.userId, generation,
                                 body.value(k("ct")).toString(), &duplicate);
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("seq"), seq}, {k("duplicate"), duplicate}});
}

Answer Collaboration::putSnapshot(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    QJsonArray carried;
    if (!isWhole(body.value(k("generation")), 1) || !isWhole(body.value(k("throughSeq")), 0)
        || !isWhole(body.value(k("baseRevision")), 0) || !body.value(k("holdsUnlogged")).isBool()
        || !body.value(k("ct")).isString() || !carriedBatches(body.value(k("carried")), &carried))
        return badRequest(QStringLiteral("The snapshot is incomplete."));
    if (caller.doc.value(k("deletedAt")).isString())
        return refused(409, "script_in_trash", QStringLiteral("The script is in the trash."));
    const qint64 generation = body.value(k("generation")).toInteger();
    if (generation != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    const qint64 revision = snapshot.value(k("snapshotRevision")).toInteger();
    if (body.value(k("baseRevision")).toInteger() != revision)
        return refused(409, "snapshot_stale", QStringLiteral("The snapshot is out of date."));

    m_store.begin();
    for (const QJsonValue& batch : carried) {
        logChange(caller.docId, caller.doc, batch[k("batchId")].toString(), caller.userId, generation,
                  batch[k("ct")].toString());
    }
    const bool holdsUnlogged = body.value(k("holdsUnlogged")).toBool();
    snapshot = QJsonObject{
        {k("generation"), generation},
        {k("throughSeq"), body.value(k("throughSeq"))},
        {k("snapshotRevision"), revision + 1},
        {k("holdsUnlogged"), holdsUnlogged},
        {k("unloggedRevision"), holdsUnlogged ? revision + 1 : snapshot.value(k("unloggedRevision")).toInteger()},
        {k("authorId"), caller.userId},
        {k("ct"), body.value(k("ct"))},
    };
    caller.doc.insert(k("snapshot"), snapshot);
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    m_store.commit();
    return ok();
}

Answer Collaboration::putMeta(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    if (!isWhole(body.value(k("generation")), 1) || !body.value(k("metaCt")).isString())
        return badRequest(QStringLiteral("Send generation and metaCt."));
    if (body.value(k("generation")).toInteger() != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    caller.doc.insert(k("metaCt"), body.value(k("metaCt")));
    caller.doc.insert(k("metaAuthorId"), caller.userId);
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    return ok();
}

Answer Collaboration::rotate(const Call& call, Caller& caller)
{
    const QJsonObject body = bodyOf(call);
    QJsonArray wraps;
    QJsonArray carried;
    if (!isWhole(body.value(k("generation")), 2) || !isWhole(body.value(k("throughSeq")), 0)
        || !isWhole(body.value(k("baseRevision")), 0) || !allStrings(body, {"snapshotCt", "metaCt", "noteCt"})
        || !wrapUploads(body.value(k("wraps")), &wraps) || !body.value(k("pending")).isArray()
        || !carriedBatches(body.value(k("carried")), &carried))
        return badRequest(QStringLiteral("The rotation is incomplete."));
    const qint64 generation = body.value(k("generation")).toInteger();
    if (generation != caller.doc.value(k("generation")).toInteger() + 1)
        return refused(409, "rotation_stale", QStringLiteral("The rotation is out of date."));
    const QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    const qint64 revision = snapshot.value(k("snapshotRevision")).toInteger();
    if (body.value(k("baseRevision")).toInteger() != revision)
        return refused(409, "snapshot_stale", QStringLiteral("The snapshot is out of date."));

    const QJsonValue ownKey = identityOf(caller.userId);
    m_store.begin();
    for (const QJsonValue& batch : carried) {
        logChange(caller.docId, caller.doc, batch[k("batchId")].toString(), caller.userId, generation,
                  batch[k("ct")].toString());
    }
    QHash<QString, QJsonObject> wrapFor;
    for (const QJsonValue& wrap : wraps)
        wrapFor.insert(wrap[k("userId")].toString(), wrap.toObject());
    // Members without a wrap of the new key wait for one.
    for (QJsonObject member : m_store.records(kMember, caller.docId)) {
        const QString userId = member.value(k("userId")).toString();
        if (const auto wrap = wrapFor.constFind(userId); wrap != wrapFor.cend()) {
            member.insert(k("wrappedKey"), wrap->value(k("wrappedKey")));
            member.insert(k("wrappedBy"), caller.userId);
            member.insert(k("wrappedByKeyId"), ownKey.isObject() ? ownKey[k("keyId")] : QJsonValue(QJsonValue::Null));
            member.insert(k("wrapGeneration"), generation);
            member.insert(k("keyState"), k("ready"));
            member.remove(k("reason"));
            recordWrap(caller.docId, userId, generation, member);
        } else {
            member.insert(k("keyState"), k("waiting"));
            member.insert(k("reason"), k("reset"));
        }
        m_store.put(kMember, caller.docId, userId, member);
    }
    m_store.put(kNote, caller.docId, QString::number(generation),
                QJsonObject{{k("generation"), generation}, {k("authorId"), caller.userId}, {k("ct"), body.value(k("noteCt"))}});
    caller.doc.insert(k("generation"), generation);
    caller.doc.insert(k("metaCt"), body.value(k("metaCt")));
    caller.doc.insert(k("metaAuthorId"), caller.userId);
    caller.doc.insert(k("rotationRequired"), false);
    caller.doc.insert(k("snapshot"), QJsonObject{{k("generation"), generation},
                                                  {k("throughSeq"), body.value(k("throughSeq"))},
                                                  {k("snapshotRevision"), revision + 1},
                                                  {k("holdsUnlogged"), false},
                                                  {k("unloggedRevision"), snapshot.value(k("unloggedRevision")).toInteger()},
                                                  {k("authorId"), caller.userId},
                                                  {k("ct"), body.value(k("snapshotCt"))}});
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    m_store.commit();
    return ok();
}

Answer Collaboration::rotations(Caller& caller)
{
    QJsonArray notes;
    for (const QJsonObject& note : m_store.records(kNote, caller.docId))
        notes.append(note);
    QJsonArray wraps;
    for (QJsonObject wrap : m_store.records(kWrap, caller.docId)) {
        if (wrap.value(k("userId")).toString() != caller.userId)
            continue;
        wrap.remove(k("userId"));
        wraps.append(wrap);
    }
    return Answer::json(200, QJsonObject{{k("notes"), notes}, {k("wraps"), wraps}});
}

// ---- access requests ---------------------------------------------------------------------------------

Answer Collaboration::addAccessRequest(const QJsonObject& request)
{
    const QString docId = request.value(k("documentId")).toString();
    const QString requesterId = request.value(k("requesterId")).toString();
    QSqlQuery user = m_store.run(QStringLiteral("SELECT name, email FROM users WHERE id = ?"), {requesterId});
    if (!m_store.record(kDoc, {}, docId) || !user.next())
        return badRequest(QStringLiteral("Name a shared script and a known requester."));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.begin();
    m_store.put(kRequest, docId, id,
                QJsonObject{{k("id"), id}, {k("requesterId"), requesterId}, {k("name"), user.value(0).toString()},
                            {k("email"), user.value(1).toString()}, {k("image"), QJsonValue::Null},
                            {k("createdAt"), now()}});
    for (const QJsonObject& member : m_store.records(kMember, docId)) {
        const QString role = member.value(k("role")).toString();
        if (role == QLatin1String("root") || role == QLatin1String("owner"))
            notify(member.value(k("userId")).toString(), k("access_requested"), docId, requesterId);
    }
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("id"), id}});
}

Answer Collaboration::accessRequests(Caller& caller)
{
    QJsonArray list;
    for (const QJsonObject& request : m_store.records(kRequest, caller.docId))
        list.append(request);
    return Answer::json(200, QJsonObject{{k("requests"), list}});
}

Answer Collaboration::resolveAccessRequest(const Call& call, const QString& requestId, Caller& caller)
{
    const QJsonValue approve = bodyOf(call).value(k("approve"));
    const auto request = m_store.record(kRequest, caller.docId, requestId);
    if (!approve.isBool() || !request)
        return badRequest(QStringLiteral("Send an open request and \"approve\"."));
    m_store.begin();
    m_store.remove(kRequest, caller.docId, requestId);
    if (approve.toBool())
        join(caller.docId, request->value(k("requesterId")).toString(), k("editor"), k("invite"), caller.userId);
    m_store.commit();
    return ok();
}
