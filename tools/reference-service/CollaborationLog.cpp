/*
 * Keeps a script's change log, its current snapshot and its key rotations, tied together by the
 * script's stored row, whose generation, lastSeq and snapshot fields decide which writes are
 * accepted. Writers compare the generation they were sent with that row, snapshots and rotations
 * also the snapshot revision, and a stale request is refused before anything is written. New
 * batches go through logChange, which numbers them and updates the row in memory; the calling
 * method then stores the row in the same transaction. Readers page the log by sequence number and
 * need the snapshot once trimLog has dropped the rows they ask for.
 */
#include "Collaboration.h"

#include "CollaborationWire.h"
#include "Relay.h"
#include "Store.h"

#include <QHash>

#include <algorithm>

using namespace wire;

// ---- snapshots, the change log and rotations ---------------------------------------------------------

Answer Collaboration::snapshot(Caller& caller)
{
    return Answer::json(200, QJsonObject{{k("snapshot"), caller.doc.value(k("snapshot"))}});
}

// Changes `doc` in memory only. The caller must store it under kDoc in the same transaction, or
// the next batch would take the same sequence number and overwrite this one's row.
qint64 Collaboration::logChange(const QString& docId, QJsonObject& doc, const QString& batchId, const QString& authorId,
                                qint64 generation, const QString& ct, bool* duplicate)
{
    // A batch sent again gets its first number back and writes nothing: logged as 7 and repeated
    // when lastSeq is 9, it still answers 7, and the repeated ct is ignored.
    if (const auto logged = m_store.record(kBatch, docId, batchId)) {
        if (duplicate)
            *duplicate = true;
        return logged->value(k("seq")).toInteger();
    }
    // A missing lastSeq reads as 0, so the first change of a script is number 1.
    const qint64 seq = doc.value(k("lastSeq")).toInteger() + 1;
    m_store.put(kChange, docId, QString::number(seq),
                QJsonObject{{k("seq"), seq}, {k("authorId"), authorId}, {k("generation"), generation}, {k("ct"), ct}});
    // Kept apart from the change row: trimLog removes change rows but leaves these, so a late
    // retry is still recognised after a trim.
    m_store.put(kBatch, docId, batchId, QJsonObject{{k("seq"), seq}});
    doc.insert(k("lastSeq"), seq);
    doc.insert(k("updatedAt"), now());
    if (duplicate)
        *duplicate = false;
    if (m_relay)
        m_relay->change(docId, seq, authorId, generation, ct);
    return seq;
}

Answer Collaboration::changes(const Call& call, Caller& caller)
{
    // A missing or unreadable `after` becomes 0, the start of the log. With trimmedThrough at 40,
    // asking after 39 is refused because row 40 is gone, while asking after 40 starts at row 41
    // and is served.
    const qint64 after = call.queryValue(QStringLiteral("after")).toLongLong();
    // Rows a trim dropped live on only in the snapshot.
    if (after < caller.doc.value(k("trimmedThrough")).toInteger())
        return refused(409, "snapshot_required", QStringLiteral("Load the snapshot first."));
    QJsonArray list;
    for (const QJsonObject& change : m_store.recordsAfter(kChange, caller.docId, after, ChangesPageRows))
        list.append(change);
    // Without a snapshot these fields read as 0 and false, and revision 0 is then the baseRevision
    // a first putSnapshot has to name.
    const QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    // lastSeq is the end of the whole log, not of this page. With 250 changes and `after` 0 the
    // page ends at row 100 while lastSeq says 250, so the client goes on with 100 and then 200.
    return Answer::json(200,
                        QJsonObject{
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
    // A batch logged already passes even with an older generation: a client that lost the answer
    // and retries after a rotation gets its number, not "key_rotated". logChange writes nothing
    // for it, so no text under an old key enters the log.
    if (!m_store.record(kBatch, caller.docId, batchId) && generation != caller.doc.value(k("generation")).toInteger())
        return refused(409, "key_rotated", QStringLiteral("The script's key has been rotated."));
    bool duplicate = false;
    m_store.begin();
    const qint64 seq = logChange(caller.docId, caller.doc, batchId, caller.userId, generation,
                                 body.value(k("ct")).toString(), &duplicate);
    // Stores the lastSeq that logChange raised, together with the change and batch rows.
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
    // The revision guards against overwriting someone else's snapshot. If two clients both build
    // on revision 4, the first stores 5 and the second, still naming 4, is refused.
    QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    const qint64 revision = snapshot.value(k("snapshotRevision")).toInteger();
    if (body.value(k("baseRevision")).toInteger() != revision)
        return refused(409, "snapshot_stale", QStringLiteral("The snapshot is out of date."));

    m_store.begin();
    // Changes sent along with the snapshot enter the log here. A batch that already arrived
    // through postChange keeps its number and is not logged twice.
    for (const QJsonValue& batch : carried) {
        logChange(caller.docId, caller.doc, batch[k("batchId")].toString(), caller.userId, generation,
                  batch[k("ct")].toString());
    }
    const bool holdsUnlogged = body.value(k("holdsUnlogged")).toBool();
    // unloggedRevision remembers the latest revision that held unlogged content. From revision 4
    // with unloggedRevision 2, an upload with holdsUnlogged set stores 5 and 5, one without it
    // stores 5 and 2. The right-hand side still reads the old `snapshot`, since the new object is
    // built before it is assigned.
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
    // Announced after the commit, so a client that fetches at once finds the new revision.
    if (m_relay)
        m_relay->snapshot(caller.docId, revision + 1);
    return ok();
}

// There is no revision check here: among writers with the current generation the last one wins. It
// is a single row, so no transaction is opened, and the news goes to the members' libraries
// instead of the relay.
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
    announce(caller.docId);
    return ok();
}

// Moves the script to its next key in one transaction: wraps, note, metadata, snapshot and
// generation change together, so no reader finds a new generation beside a snapshot of the old
// one.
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
    // The new generation must be exactly one higher. If two members rotate from 3 at once, both
    // send 4; the first succeeds, and the second is refused because the script now expects 5.
    const qint64 generation = body.value(k("generation")).toInteger();
    if (generation != caller.doc.value(k("generation")).toInteger() + 1)
        return refused(409, "rotation_stale", QStringLiteral("The rotation is out of date."));
    const QJsonObject snapshot = caller.doc.value(k("snapshot")).toObject();
    const qint64 revision = snapshot.value(k("snapshotRevision")).toInteger();
    if (body.value(k("baseRevision")).toInteger() != revision)
        return refused(409, "snapshot_stale", QStringLiteral("The snapshot is out of date."));

    const QJsonValue ownKey = identityOf(caller.userId);
    m_store.begin();
    // `generation` is already the new number here, so the carried batches are logged under the new
    // key although the script's row still shows the old one.
    for (const QJsonValue& batch : carried) {
        logChange(caller.docId, caller.doc, batch[k("batchId")].toString(), caller.userId, generation,
                  batch[k("ct")].toString());
    }
    // Looked up by member below, so a wrap for someone who is not a member is ignored, and of two
    // wraps for the same person the later one counts.
    QHash<QString, QJsonObject> wrapFor;
    for (const QJsonValue& wrap : wraps)
        wrapFor.insert(wrap[k("userId")].toString(), wrap.toObject());
    // Members without a wrap of the new key wait for one.
    for (QJsonObject member : m_store.records(kMember, caller.docId)) {
        const QString userId = member.value(k("userId")).toString();
        // Clears the mark removeMember sets on the rows of the root and the owners.
        member.remove(k("rotationRequired"));
        if (const auto wrap = wrapFor.constFind(userId); wrap != wrapFor.cend()) {
            member.insert(k("wrappedKey"), wrap->value(k("wrappedKey")));
            member.insert(k("wrappedBy"), caller.userId);
            member.insert(k("wrappedByKeyId"), ownKey.isObject() ? ownKey[k("keyId")] : QJsonValue(QJsonValue::Null));
            member.insert(k("wrapGeneration"), generation);
            member.insert(k("keyState"), k("ready"));
            member.remove(k("reason"));
            // Copies the wrap fields out of `member`, so it has to come after the inserts above.
            recordWrap(caller.docId, userId, generation, member);
        } else {
            // The old wrap fields may stay on the row, but holdsKey no longer accepts them, and
            // pendingWraps lists the member for those who have the new key.
            member.insert(k("keyState"), k("waiting"));
            member.insert(k("reason"), k("reset"));
        }
        m_store.put(kMember, caller.docId, userId, member);
    }
    m_store.put(
        kNote, caller.docId, QString::number(generation),
        QJsonObject{{k("generation"), generation}, {k("authorId"), caller.userId}, {k("ct"), body.value(k("noteCt"))}});
    caller.doc.insert(k("generation"), generation);
    caller.doc.insert(k("metaCt"), body.value(k("metaCt")));
    caller.doc.insert(k("metaAuthorId"), caller.userId);
    caller.doc.insert(k("rotationRequired"), false);
    // Raising the revision makes a snapshot upload that was built before the rotation fail its
    // baseRevision check as well. Nothing unlogged is held now, while the last unloggedRevision is
    // carried over.
    caller.doc.insert(k("snapshot"),
                      QJsonObject{{k("generation"), generation},
                                  {k("throughSeq"), body.value(k("throughSeq"))},
                                  {k("snapshotRevision"), revision + 1},
                                  {k("holdsUnlogged"), false},
                                  {k("unloggedRevision"), snapshot.value(k("unloggedRevision")).toInteger()},
                                  {k("authorId"), caller.userId},
                                  {k("ct"), body.value(k("snapshotCt"))}});
    caller.doc.insert(k("updatedAt"), now());
    m_store.put(kDoc, {}, caller.docId, caller.doc);
    m_store.commit();
    if (m_relay)
        m_relay->rotated(caller.docId, generation);
    return ok();
}

// Notes go to every member, wraps only to the person they were made for. The wraps of earlier
// generations are included, because recordWrap files one row per generation.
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

Answer Collaboration::trimLog(const QJsonObject& request)
{
    const QString docId = request.value(k("documentId")).toString();
    auto doc = m_store.record(kDoc, {}, docId);
    if (!doc)
        return badRequest(QStringLiteral("Name a shared script."));
    // Without a snapshot this is 0, and since numbering starts at 1 nothing is dropped.
    const qint64 through = doc->value(k("snapshot")).toObject().value(k("throughSeq")).toInteger();
    qint64 trimmed = 0;
    m_store.begin();
    for (const QJsonObject& change : m_store.records(kChange, docId)) {
        const qint64 seq = change.value(k("seq")).toInteger();
        if (seq <= through) {
            m_store.remove(kChange, docId, QString::number(seq));
            ++trimmed;
        }
    }
    // The mark must not move back: if rows through 40 are gone and the snapshot now says 30, it
    // stays at 40, so `changes` goes on refusing requests for the missing rows.
    doc->insert(k("trimmedThrough"), std::max(through, doc->value(k("trimmedThrough")).toInteger()));
    m_store.put(kDoc, {}, docId, *doc);
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("trimmed"), trimmed}});
}
