/*
 * Drives the service's shared scripts from the first share through invites, key wraps, the
 * numbered change log, snapshots, rotations and live-update frames, and checks identity keys on
 * their own. The fixture signs in two writers, gives both encryption and an identity key, and
 * shares one script as Ada, so its tests begin with Ada as sole member at generation 1. State
 * builds up in the service during a test, which makes the order of calls part of what is checked:
 * an invitee's first fetch of the row joins it, and each accepted snapshot or rotation moves the
 * base that the next one must name.
 */
#include "support/ReferenceService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {

using Account = ReferenceService::Account;
using Reply = ReferenceService::Reply;

// Text that is not a JSON object gives an empty object and no error, so a malformed literal shows
// up later, as an unexpected reply.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// QJsonObject returns its keys sorted, so a list compared with this must be in alphabetical order.
// A value that is not an object gives an empty list.
QStringList keysOf(const QJsonValue& value)
{
    return value.toObject().keys();
}

// Two writers: Ada shares a script whose id holds "/" and " ", Ben is invited to it.
class Collaboration : public ::testing::Test {
protected:
    // Enrolment comes first because an identity key is refused without it. Both come before the
    // share, since Ada's row names the identity key her wrap was made with.
    void SetUp() override
    {
        for (const Account* account : {&ada, &ben}) {
            ASSERT_EQ(service.enrollEncryption(account->token), 201);
            const Reply key =
                service.sendJson("POST", "/api/encryption/identity-key",
                                 {{QStringLiteral("publicKey"), QString(QStringLiteral("pk-") + account->userId)},
                                  {QStringLiteral("keyId"), QString(QStringLiteral("kid-") + account->userId)},
                                  {QStringLiteral("sealedPrivateKey"), QStringLiteral("sealed")}},
                                 account->token);
            ASSERT_EQ(key.status, 200);
        }
        // The service keeps the revision named here: the same share sent again with 3 is accepted,
        // while one with 4 is answered as stale with revision 3.
        const Reply shared = service.sendJson("POST", "/api/shared-documents", firstShare(3), ada.token);
        ASSERT_EQ(shared.status, 200) << shared.body.constData();
    }

    // Only the revision varies, so two calls with the same number give identical bodies. A test
    // that needs another script overwrites documentId in the result.
    static QJsonObject firstShare(int fromRevision)
    {
        return {{QStringLiteral("documentId"), QStringLiteral("a/b c")},
                {QStringLiteral("fromRevision"), fromRevision},
                {QStringLiteral("generation"), 1},
                {QStringLiteral("wrappedKey"), QStringLiteral("wrap-ada-1")},
                {QStringLiteral("snapshotCt"), QStringLiteral("snap-1")},
                {QStringLiteral("metaCt"), QStringLiteral("meta-1")},
                {QStringLiteral("folderId"), QJsonValue::Null}};
    }

    // The body is given as JSON text and parsed here; for a GET it is ignored and an empty object
    // is passed on. The suffix goes into the path as it stands, so ids in it must already be
    // percent-encoded, and it may carry a query.
    Reply call(const Account& who, const QByteArray& method, const QByteArray& suffix, const QByteArray& body = "{}")
    {
        return service.sendJson(method, doc + suffix, method == "GET" ? QJsonObject() : parse(body), who.token);
    }

    // Must stay ahead of the accounts, whose initialisers call it.
    ReferenceService service;
    Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    // The encoded form of the id in firstShare: %2F keeps the slash inside one path segment and
    // %20 stands for the space. The two must change together.
    const QByteArray doc = "/api/shared-documents/a%2Fb%20c";
};

TEST_F(Collaboration, LibraryRowCarriesEveryFieldTheClientReads)
{
    const QJsonObject row = call(ada, "GET", "").json().value(QStringLiteral("document")).toObject();

    // Comparing the whole key list catches an added field as well as a missing one. The names are
    // grouped by meaning here and sorted below, because keys() returns them in sorted order.
    QStringList expected{"id",
                         "role",
                         "generation",
                         "wrappedKey",
                         "wrappedBy",
                         "wrappedByKeyId",
                         "metaCt",
                         "metaAuthorId",
                         "folderId",
                         "joinedAt",
                         "lastSeq",
                         "updatedAt",
                         "deletedAt",
                         "access",
                         "listenAndAnalysisAllowed",
                         "sharedBy",
                         "rotationRequired"};
    expected.sort();
    EXPECT_EQ(row.keys(), expected);
    EXPECT_EQ(row.value(QStringLiteral("id")).toString(), QStringLiteral("a/b c"));
    EXPECT_EQ(row.value(QStringLiteral("role")).toString(), QStringLiteral("root"));
    EXPECT_EQ(row.value(QStringLiteral("generation")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("wrappedKey")).toString(), QStringLiteral("wrap-ada-1"));
    EXPECT_EQ(row.value(QStringLiteral("wrappedByKeyId")).toString(), QStringLiteral("kid-") + ada.userId);
    EXPECT_TRUE(row.value(QStringLiteral("folderId")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("deletedAt")).isNull());
    // Null for the writer who shared the script; an invited member's row names the sharer here
    // instead.
    EXPECT_TRUE(row.value(QStringLiteral("sharedBy")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("access")).toString(), QStringLiteral("edit"));
    EXPECT_EQ(service.sendJson("POST", "/api/shared-documents", firstShare(3), ada.token).status, 200)
        << "the same share again answers as before";
    // Differs from the accepted share only in its revision, 4 against the stored 3, and the reply
    // carries the 3.
    const Reply stale = service.sendJson("POST", "/api/shared-documents", firstShare(4), ada.token);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json().value(QStringLiteral("code")).toString(), QStringLiteral("share_stale"));
    EXPECT_EQ(stale.json().value(QStringLiteral("revision")).toInt(), 3);
}

// A first share names the private revision it was made from: one the private script has moved past, or
// one still in the clear, is answered "share_stale" with the revision the service holds.
TEST_F(Collaboration, AFirstShareMustStartFromThePrivateScriptAsStored)
{
    // Saves a sealed private script and returns the status alone. The base is null for a first
    // save and otherwise the revision being replaced: m1 on null gives revision 1, m2 on 1 gives
    // revision 2. The id goes into the path unencoded, so it must hold no reserved characters.
    const auto save = [&](const QString& id, const QJsonValue& base, const QString& mutation) {
        return service
            .sendJson("PUT", "/api/documents/" + id.toUtf8(),
                      {{QStringLiteral("baseRevision"), base},
                       {QStringLiteral("mutationId"), mutation},
                       {QStringLiteral("encVersion"), 1},
                       {QStringLiteral("wrappedDek"), QStringLiteral("dek")},
                       {QStringLiteral("contentCt"), QStringLiteral("content")},
                       {QStringLiteral("metaCt"), QStringLiteral("meta")}},
                      ada.token)
            .status;
    };
    ASSERT_EQ(save(QStringLiteral("sealed-1"), QJsonValue::Null, QStringLiteral("m1")), 200);
    ASSERT_EQ(save(QStringLiteral("sealed-1"), 1, QStringLiteral("m2")), 200);
    // Seeded with a readable title instead of ciphertext, which makes this the script still in the
    // clear. It stands at revision 1.
    ASSERT_EQ(
        service.seedDocument(ada.userId, QStringLiteral("clear-1"), {{QStringLiteral("title"), QStringLiteral("T")}}),
        201);
    // insert replaces the documentId that firstShare filled in and keeps the other fields.
    const auto share = [&](const QString& id, int fromRevision) {
        QJsonObject body = firstShare(fromRevision);
        body.insert(QStringLiteral("documentId"), id);
        return service.sendJson("POST", "/api/shared-documents", body, ada.token);
    };

    // Two saves brought the script to revision 2, so a share made from 1 is behind.
    const Reply behind = share(QStringLiteral("sealed-1"), 1);
    EXPECT_EQ(behind.status, 409);
    EXPECT_EQ(behind.json().value(QStringLiteral("code")).toString(), QStringLiteral("share_stale"));
    EXPECT_EQ(behind.json().value(QStringLiteral("revision")).toInt(), 2);
    // Revision 1 is the current one here, so the refusal comes from the script being in the clear
    // and not from a mismatch of numbers.
    const Reply clear = share(QStringLiteral("clear-1"), 1);
    EXPECT_EQ(clear.status, 409);
    EXPECT_EQ(clear.json().value(QStringLiteral("code")).toString(), QStringLiteral("share_stale"));
    EXPECT_EQ(clear.json().value(QStringLiteral("revision")).toInt(), 1) << "the very revision sent";
    // The refused share changed nothing: the same script is accepted once the right revision is
    // named.
    EXPECT_EQ(share(QStringLiteral("sealed-1"), 2).status, 200);

    // The private script it was made from is the shared one now: gone from the cloud listing, and its saves and
    // reads are answered as shared, so no second version goes its own way.
    const QJsonArray listed = service.sendJson("GET", "/api/documents", {}, ada.token)
                                  .json()
                                  .value(QStringLiteral("library"))
                                  .toObject()
                                  .value(QStringLiteral("documents"))
                                  .toArray();
    for (const QJsonValue& row : listed)
        EXPECT_NE(row[QStringLiteral("id")].toString(), QStringLiteral("sealed-1"));
    // Base 2 is the revision the private script last had, so a 410 rather than a conflict shows
    // that the script itself has moved.
    EXPECT_EQ(save(QStringLiteral("sealed-1"), 2, QStringLiteral("m3")), 410);
    EXPECT_EQ(service.sendJson("GET", "/api/documents/sealed-1", {}, ada.token).status, 410);
}

// All the calls of the scenario run first and their replies are kept; the assertions follow. Each
// reply therefore shows the service at one moment, and moving a call changes what the later ones
// see.
TEST_F(Collaboration, InvitedWriterWaitsForAWrapUntilAMemberSealsOne)
{
    // One address belongs to an account and is typed in capitals, the other has no account. The
    // first must still find Ben, yet be echoed as typed while his invite is pending.
    const Reply invited =
        call(ada, "POST", "/members", R"({"emails":["BEN@example.com","new@example.com"],"role":"editor"})");
    // An invitee with an account is not a member before its first fetch of the row, whatever else it calls.
    const Reply early = call(ben, "GET", "/members");
    EXPECT_EQ(service.sendJson("GET", "/api/collaboration/notices", {}, ben.token).status, 200);
    EXPECT_EQ(call(ben, "GET", "/members").status, 403);
    // This fetch makes Ben a member. The listing after it shows him by user id with his key state,
    // where the reply to the invite had a pending address.
    const Reply joined = call(ben, "GET", "");
    const Reply listed = call(ada, "GET", "/members");
    const QJsonArray pending = service.sendJson("GET", "/api/shared-documents/pending-wraps", {}, ada.token)
                                   .json()
                                   .value(QStringLiteral("documents"))
                                   .toArray();
    // The user id is spliced into the JSON text as it is. The generation has to be the script's
    // current one, which is 1 until a rotation.
    const QByteArray wraps = R"({"generation":1,"wraps":[{"userId":")" + ben.userId.toUtf8()
        + R"(","identityKeyId":"kid","wrappedKey":"wrap-ben-1"}]})";
    const Reply put = call(ada, "PUT", "/wraps", wraps);
    // Ben's second fetch, after Ada's wrap was stored, so the row now carries the key sealed for
    // him.
    const QJsonObject benRow = call(ben, "GET", "").json().value(QStringLiteral("document")).toObject();

    ASSERT_EQ(invited.status, 200);
    const QJsonArray answered = invited.json().value(QStringLiteral("members")).toArray();
    // Ada and the two pending invites.
    ASSERT_EQ(answered.size(), 3);
    EXPECT_EQ(answered[1][QStringLiteral("pending")], QJsonValue(true));
    EXPECT_EQ(answered[1][QStringLiteral("email")].toString(), QStringLiteral("BEN@example.com"));
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(joined.status, 200);
    const QJsonArray members = listed.json().value(QStringLiteral("members")).toArray();
    // Still three: Ben's invite became his membership instead of standing beside it.
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[1][QStringLiteral("userId")].toString(), ben.userId);
    EXPECT_TRUE(members[0][QStringLiteral("you")].toBool());
    EXPECT_EQ(members[1][QStringLiteral("keyState")].toString(), QStringLiteral("waiting"));
    EXPECT_EQ(keysOf(members[1][QStringLiteral("identityKey")]), (QStringList{"keyId", "publicKey", "version"}));
    // The whole object is compared, so a user id or key state on a mere address would fail. The
    // time can't be known beforehand and is copied from the reply itself.
    EXPECT_EQ(members[2].toObject(),
              (QJsonObject{{"pending", true},
                           {"email", "new@example.com"},
                           {"role", "editor"},
                           {"invitedAt", members[2][QStringLiteral("invitedAt")]}}));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][QStringLiteral("documentId")].toString(), QStringLiteral("a/b c"));
    EXPECT_EQ(pending[0][QStringLiteral("pending")][0][QStringLiteral("userId")].toString(), ben.userId);
    EXPECT_EQ(pending[0][QStringLiteral("pending")][0][QStringLiteral("reason")].toString(), QStringLiteral("invite"));
    EXPECT_EQ(put.json().value(QStringLiteral("ok")), QJsonValue(true));
    EXPECT_EQ(benRow.value(QStringLiteral("role")).toString(), QStringLiteral("editor"));
    EXPECT_EQ(benRow.value(QStringLiteral("wrappedKey")).toString(), QStringLiteral("wrap-ben-1"));
    EXPECT_EQ(benRow.value(QStringLiteral("sharedBy")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Ada"));
    const QJsonArray notices = service.sendJson("GET", "/api/collaboration/notices", {}, ben.token)
                                   .json()
                                   .value(QStringLiteral("notices"))
                                   .toArray();
    // The invite alone left a notice; neither joining nor receiving the wrap added another to
    // Ben's list.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][QStringLiteral("kind")].toString(), QStringLiteral("shared"));
    EXPECT_EQ(notices[0][QStringLiteral("actorId")].toString(), ada.userId);
}

// A writer's live-update socket: counts the {"library":"changed"} frames it hears.
class LiveLink {
public:
    // The handler is connected before the socket opens, so that no frame can arrive unheard. It
    // captures this, which ties the link to its place in memory.
    LiveLink(const ReferenceService& service, const Account& who)
    {
        // Host and port come from the HTTP address; the scheme and the path are what differ for
        // the socket.
        QUrl url = service.baseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/api/sync/live"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + who.token.toUtf8());
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& frame) {
            // Compares the whole object, so a frame with any further key is not counted.
            if (QJsonDocument::fromJson(frame.toUtf8()).object()
                == QJsonObject{{QStringLiteral("library"), QStringLiteral("changed")}})
                ++m_changes;
        });
        m_socket.open(request);
    }

    // Not a plain getter: it runs the event loop until the handshake is done or the deadline
    // passes.
    bool connected()
    {
        return spin([&] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    // Waits until more library changes than `seen` were heard.
    bool heardMoreThan(int seen)
    {
        // The running total is compared, so a frame handled before this call still counts. For
        // that, `seen` must be read before the request that should cause the frame.
        return spin([&] { return m_changes > seen; });
    }
    int changes() const { return m_changes; }

private:
    // The socket makes progress and delivers its frames through this thread's event loop, so
    // waiting has to process events; a plain sleep would hear nothing. The condition is asked once
    // more after the loop, so that one met during the last pass still counts as success.
    static bool spin(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return done();
    }

    QWebSocket m_socket;
    // Never reset, so a test measures against an earlier reading.
    int m_changes = 0;
};

// What changes a writer's "Shared with you" reaches that writer's live-update socket, so that an open list follows.
TEST_F(Collaboration, EveryoneWhoseSharedListChangedHearsOfIt)
{
    // Both links must be up before the first change, since a frame sent earlier would not reach
    // them.
    LiveLink adaLive(service, ada);
    LiveLink benLive(service, ben);
    ASSERT_TRUE(adaLive.connected());
    ASSERT_TRUE(benLive.connected());

    // Each step below has the same shape: read the count, make the change, wait for the count to
    // rise. A reading taken after the request might already include the awaited frame, and the
    // wait would then run out.
    const int benBefore = benLive.changes();
    ASSERT_EQ(call(ada, "POST", "/members", R"({"emails":["ben@example.com"],"role":"editor"})").status, 200);
    EXPECT_TRUE(benLive.heardMoreThan(benBefore)) << "the invitee, who sees a new row";

    const int adaBefore = adaLive.changes();
    ASSERT_EQ(call(ben, "GET", "").status, 200); // Ben joins
    EXPECT_TRUE(adaLive.heardMoreThan(adaBefore)) << "the root, who wraps the key to the new member";

    const QByteArray wraps = R"({"generation":1,"wraps":[{"userId":")" + ben.userId.toUtf8()
        + R"(","identityKeyId":"kid","wrappedKey":"wrap-ben-1"}]})";
    const int benBeforeWrap = benLive.changes();
    ASSERT_EQ(call(ada, "PUT", "/wraps", wraps).status, 200);
    EXPECT_TRUE(benLive.heardMoreThan(benBeforeWrap)) << "the member whose key came";

    // Ben is no longer waiting for anything of his own here; the change concerns the script, and
    // he hears of it as a member.
    const int benBeforeMeta = benLive.changes();
    ASSERT_EQ(call(ada, "PUT", "/meta", R"({"generation":1,"metaCt":"meta-2"})").status, 200);
    EXPECT_TRUE(benLive.heardMoreThan(benBeforeMeta)) << "every member: the title and counts changed";
}

// Three counters are followed at once: the log's sequence, the snapshot revision and the key
// generation. Each request names the values it was built on and is refused when they are not the
// current ones.
TEST_F(Collaboration, ChangeLogNumbersBatchesOnceAndSnapshotsAndRotationsCheckTheirBase)
{
    // Each row gives method, suffix, body, status and the full reply, and rows build on each
    // other. b1 and b2 take 1 and 2, and b1 sent again gets its old 1. The share left snapshot
    // revision 1, so base 0 is stale and base 1 makes revision 2; its carried batch b3 takes
    // number 3, hence throughSeq 3. A rotation must go to generation 2, the next after 1, so 3 is
    // refused. The accepted one makes snapshot revision 3, and b4 under generation 1 comes too
    // late.
    const std::vector<std::tuple<QByteArray, QByteArray, const char*, int, const char*>> steps{
        {"POST", "/changes", R"({"batchId":"b1","generation":1,"ct":"c1"})", 200, R"({"seq":1,"duplicate":false})"},
        {"POST", "/changes", R"({"batchId":"b2","generation":1,"ct":"c2"})", 200, R"({"seq":2,"duplicate":false})"},
        {"POST", "/changes", R"({"batchId":"b1","generation":1,"ct":"c1"})", 200, R"({"seq":1,"duplicate":true})"},
        {"PUT", "/snapshot",
         R"({"generation":1,"throughSeq":2,"baseRevision":0,"holdsUnlogged":false,"ct":"s","carried":[]})", 409,
         R"({"code":"snapshot_stale","error":"The snapshot is out of date."})"},
        {"PUT", "/snapshot",
         R"({"generation":1,"throughSeq":3,"baseRevision":1,"holdsUnlogged":true,"ct":"s2","carried":[{"batchId":"b3","ct":"c3"}]})",
         200, R"({"ok":true})"},
        {"PUT", "/meta", R"({"generation":1,"metaCt":"meta-2"})", 200, R"({"ok":true})"},
        {"POST", "/rotate",
         R"({"generation":3,"throughSeq":3,"baseRevision":2,"snapshotCt":"s3","metaCt":"m3","noteCt":"n2","wraps":[],"pending":[],"carried":[]})",
         409, R"({"code":"rotation_stale","error":"The rotation is out of date."})"},
        {"POST", "/rotate",
         R"({"generation":2,"throughSeq":3,"baseRevision":2,"snapshotCt":"s3","metaCt":"m3","noteCt":"n2","wraps":[],"pending":[],"carried":[]})",
         200, R"({"ok":true})"},
        {"POST", "/changes", R"({"batchId":"b4","generation":1,"ct":"c4"})", 409,
         R"({"code":"key_rotated","error":"The script's key has been rotated."})"},
    };
    // Replies are compared as parsed objects, so key order and spacing in the literals don't
    // matter.
    for (const auto& [method, suffix, body, status, answer] : steps) {
        const Reply reply = call(ada, method, suffix, body);
        EXPECT_EQ(reply.status, status) << method.constData() << suffix.constData() << body;
        EXPECT_EQ(reply.json(), parse(answer)) << method.constData() << suffix.constData() << body;
    }

    // After 1 come batches 2 and 3. Both keep generation 1, under which they were written, though
    // the script is at 2 by now. b3 is listed like a posted batch although it came in with the
    // snapshot. unloggedRevision stays at 2, the snapshot sent with holdsUnlogged true, while the
    // rotation's snapshot sets the flag back to false.
    const QJsonObject page = service.sendJson("GET", doc + "/changes?after=1", {}, ada.token).json();
    const QJsonObject snapshot = call(ada, "GET", "/snapshot").json().value(QStringLiteral("snapshot")).toObject();
    const QJsonObject history = call(ada, "GET", "/rotations").json();
    EXPECT_EQ(page,
              parse(QByteArray() + R"({"generation":2,"lastSeq":3,"snapshotThroughSeq":3,"snapshotRevision":3,
        "holdsUnlogged":false,"unloggedRevision":2,"changes":[
        {"seq":2,"authorId":")"
                    + ada.userId.toUtf8() + R"(","generation":1,"ct":"c2"},
        {"seq":3,"authorId":")"
                    + ada.userId.toUtf8() + R"(","generation":1,"ct":"c3"}]})"));
    EXPECT_EQ(snapshot.value(QStringLiteral("ct")).toString(), QStringLiteral("s3"));
    EXPECT_EQ(snapshot.value(QStringLiteral("generation")).toInt(), 2);
    // The refused rotation left no note; the one here came with the accepted rotation.
    EXPECT_EQ(history.value(QStringLiteral("notes")).toArray().size(), 1);
    EXPECT_EQ(history.value(QStringLiteral("wraps")).toArray().size(), 1) << "Ada's wrap of generation 1";
}

// Numbers chosen to tell the limits apart: 130 batches exceed one page of 100, and the snapshot
// reaches 120, so trimming leaves ten rows.
TEST_F(Collaboration, ChangeLogPagesAndTrimsWhatTheSnapshotHolds)
{
    for (int n = 1; n <= 130; ++n)
        ASSERT_EQ(call(ada, "POST", "/changes",
                       QByteArray(R"({"batchId":"b)") + QByteArray::number(n) + R"(","generation":1,"ct":"c"})")
                      .status,
                  200);
    // Base 1 is the snapshot made by the first share; posting changes does not move that revision.
    ASSERT_EQ(call(ada, "PUT", "/snapshot",
                   R"({"generation":1,"throughSeq":120,"baseRevision":1,"holdsUnlogged":false,"ct":"s","carried":[]})")
                  .status,
              200);

    // Read before trimming, because afterwards a reader starting from 0 would be sent to the
    // snapshot, as the one starting from 119 is.
    const QJsonObject first = call(ada, "GET", "/changes?after=0").json();
    const int trimmed = service.trimChangeLog(QStringLiteral("a/b c"));
    // A reader at 119 still needs row 120, which is gone, so it must load the snapshot. A reader
    // at 120 has all that was trimmed and gets 121 to 130.
    const Reply below = call(ada, "GET", "/changes?after=119");
    const QJsonObject past = call(ada, "GET", "/changes?after=120").json();
    const Reply again = call(ada, "POST", "/changes", R"({"batchId":"b7","generation":1,"ct":"c"})");

    const QJsonArray rows = first.value(QStringLiteral("changes")).toArray();
    // The page is cut at 100 rows, while lastSeq still says 130, which tells the client that more
    // is to come.
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first()[QStringLiteral("seq")].toInt(), 1);
    EXPECT_EQ(rows.last()[QStringLiteral("seq")].toInt(), 100);
    EXPECT_EQ(first.value(QStringLiteral("lastSeq")).toInt(), 130);
    EXPECT_EQ(trimmed, 120);
    EXPECT_EQ(below.status, 409);
    EXPECT_EQ(below.json().value(QStringLiteral("code")).toString(), QStringLiteral("snapshot_required"));
    EXPECT_EQ(past.value(QStringLiteral("changes")).toArray().size(), 10);
    EXPECT_EQ(past.value(QStringLiteral("snapshotThroughSeq")).toInt(), 120);
    EXPECT_EQ(again.json(), parse(R"({"seq":7,"duplicate":true})")) << "a trimmed batch is still known";
}

// A walk through the remaining routes that looks at the status and at one key of each reply, then
// at where the script has ended up.
TEST_F(Collaboration, EveryOtherCallAnswersInItsShape)
{
    // Ben has to be a member before the table starts, as the root role is handed to him there.
    call(ada, "POST", "/members", R"({"emails":["ben@example.com"],"role":"owner"})");
    call(ben, "GET", "");
    const QString request = service
                                .sendJson("POST", "/__control/access-requests",
                                          {{QStringLiteral("documentId"), QStringLiteral("a/b c")},
                                           {QStringLiteral("requesterId"), ben.userId}})
                                .json()
                                .value(QStringLiteral("id"))
                                .toString();
    const QByteArray benPath = "/members/" + QUrl::toPercentEncoding(ben.userId);

    // One request; `who` points at an account of the fixture, whose token is sent.
    struct Step {
        const Account* who;
        QByteArray method;
        QByteArray path;
        QByteArray body;
        // A top-level key the reply must contain; its value is not compared.
        const char* key;
    };
    // The order carries the script from Ada to Ben. He is made an editor, then root, and only as
    // root can he remove Ada; from there on he acts on the script. The restore needs the trashing
    // before it. Cancelling an invite nobody has, or dropping a wrap that doesn't match, is
    // answered "ok" all the same.
    const std::vector<Step> steps{
        {&ada, "GET", doc + "/members", "{}", "members"},
        {&ada, "GET", doc + "/access-requests", "{}", "requests"},
        {&ada, "POST", doc + "/access-requests/" + QUrl::toPercentEncoding(request), R"({"approve":false})", "ok"},
        {&ada, "PATCH", doc + benPath, R"({"role":"editor"})", "ok"},
        {&ada, "POST", doc + "/root", "{\"userId\":\"" + ben.userId.toUtf8() + "\"}", "ok"},
        {&ben, "DELETE", doc + "/members/" + QUrl::toPercentEncoding(ada.userId), "{}", "ok"},
        {&ada, "GET", "/api/shared-documents", "{}", "removed"},
        {&ben, "DELETE", doc + "/members", R"({"email":"nobody@example.com"})", "ok"},
        {&ben, "DELETE", doc + "/wraps/mine", R"({"wrappedKey":"not mine"})", "ok"},
        {&ben, "DELETE", doc, "{}", "ok"},
        {&ben, "PATCH", doc, R"({"restore":true})", "ok"},
        {&ben, "GET", "/api/collaboration/notices", "{}", "notices"},
        {&ben, "POST", "/api/collaboration/notices", R"({"ids":[]})", "marked"},
        {&ben, "GET", "/api/encryption/identity-key", "{}", "identityKey"},
        {&ben, "PUT", "/api/encryption/identity-key", R"({"publicKey":"p2","keyId":"k2","sealedPrivateKey":"s2"})",
         "identityKey"},
    };
    for (const Step& step : steps) {
        const Reply reply = service.sendJson(step.method, step.path,
                                             step.method == "GET" ? QJsonObject() : parse(step.body), step.who->token);
        // EXPECT rather than ASSERT, so one failing step still lets the rest run and report.
        EXPECT_EQ(reply.status, 200) << step.method.constData() << ' ' << step.path.constData()
                                     << reply.body.constData();
        EXPECT_TRUE(reply.json().contains(QString::fromLatin1(step.key))) << step.path.constData();
    }

    // Ada was removed by Ben, so her library names the script as removed, for her client to drop,
    // and lists nothing as shared.
    const QJsonObject adaLibrary = service.sendJson("GET", "/api/shared-documents", {}, ada.token).json();
    EXPECT_EQ(adaLibrary.value(QStringLiteral("removed")).toArray(), QJsonArray{QStringLiteral("a/b c")});
    EXPECT_TRUE(adaLibrary.value(QStringLiteral("shared")).toArray().isEmpty());
    EXPECT_EQ(call(ada, "GET", "").json().value(QStringLiteral("code")).toString(), QStringLiteral("not_a_member"));
    // The role survived the trip to the trash and back.
    EXPECT_EQ(call(ben, "GET", "").json()[QStringLiteral("document")][QStringLiteral("role")].toString(),
              QStringLiteral("root"));
    EXPECT_EQ(service.sendJson("GET", "/api/shared-documents", {}, QStringLiteral("revoked")).status, 401);
}

} // namespace

// Uses a service of its own instead of the fixture, whose SetUp has already enrolled its writers
// and given them their keys.
TEST(CollaborationIdentityKeys, AFirstKeyWaitsForEncryptionAndEachReplacementIsTheNextVersion)
{
    ReferenceService service;
    const ReferenceService::Account cleo = service.signIn(QStringLiteral("cleo@example.com"), QStringLiteral("Cleo"));
    // All three fields end in the same suffix, so a key id in a reply tells which request it came
    // from.
    const auto key = [](const QString& n) {
        return QJsonObject{{QStringLiteral("publicKey"), QString(QStringLiteral("pk-") + n)},
                           {QStringLiteral("keyId"), QString(QStringLiteral("kid-") + n)},
                           {QStringLiteral("sealedPrivateKey"), QString(QStringLiteral("sealed-") + n)}};
    };

    // Before enrolment neither a first key nor a replacement is taken, and both get the same code.
    const Reply early = service.sendJson("POST", "/api/encryption/identity-key", key(QStringLiteral("1")), cleo.token);
    const Reply replaceNothing =
        service.sendJson("PUT", "/api/encryption/identity-key", key(QStringLiteral("1")), cleo.token);
    ASSERT_EQ(service.enrollEncryption(cleo.token), 201);
    const Reply first = service.sendJson("POST", "/api/encryption/identity-key", key(QStringLiteral("1")), cleo.token);
    // A second POST never replaces a key; that takes a PUT.
    const Reply again = service.sendJson("POST", "/api/encryption/identity-key", key(QStringLiteral("2")), cleo.token);
    const Reply second = service.sendJson("PUT", "/api/encryption/identity-key", key(QStringLiteral("2")), cleo.token);
    const Reply read = service.sendJson("GET", "/api/encryption/identity-key", {}, cleo.token);

    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.json().value(QStringLiteral("code")).toString(), QStringLiteral("identity_key_missing"));
    EXPECT_EQ(replaceNothing.json().value(QStringLiteral("code")).toString(), QStringLiteral("identity_key_missing"));
    EXPECT_EQ(first.json()[QStringLiteral("identityKey")][QStringLiteral("version")].toInt(), 1);
    EXPECT_EQ(again.json().value(QStringLiteral("code")).toString(), QStringLiteral("identity_key_exists"));
    // Version 2 and not 3: the POST refused in between used up no number.
    EXPECT_EQ(second.json()[QStringLiteral("identityKey")][QStringLiteral("version")].toInt(), 2);
    EXPECT_EQ(read.json()[QStringLiteral("identityKey")][QStringLiteral("keyId")].toString(), QStringLiteral("kid-2"));
}

namespace {

// The flag rises for those who may rotate the key when a member is removed, and falls when a
// rotation is accepted.
TEST_F(Collaboration, ARemovalAsksTheRootAndOwnersForARotationUntilOneLands)
{
    const Account cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    call(ada, "POST", "/members", R"({"emails":["ben@example.com"],"role":"owner"})");
    call(ada, "POST", "/members", R"({"emails":["cy@example.com"],"role":"editor"})");
    // Fetching the row is not a mere read: an invitee's first call joins the script. The value is
    // returned as JSON, so a missing field would differ from false.
    const auto asks = [&](const Account& who) {
        return call(who, "GET", "").json()[QStringLiteral("document")][QStringLiteral("rotationRequired")];
    };
    // The list's type is spelled out because it mixes pointers to const and non-const accounts,
    // from which no single type could be deduced.
    for (const Account* member : std::initializer_list<const Account*>{&ada, &ben, &cy})
        EXPECT_EQ(asks(*member), QJsonValue(false));
    // Their rows were their first fetches: they joined. A fourth member goes.
    const Account dee = service.signIn(QStringLiteral("dee@example.com"), QStringLiteral("Dee"));
    call(ada, "POST", "/members", R"({"emails":["dee@example.com"],"role":"editor"})");
    // Dee must join first; otherwise there would be a pending invite and no member to remove.
    ASSERT_EQ(call(dee, "GET", "").status, 200);
    ASSERT_EQ(call(ada, "DELETE", "/members/" + QUrl::toPercentEncoding(dee.userId)).status, 200);
    EXPECT_EQ(call(dee, "GET", "").json().value(QStringLiteral("code")).toString(), QStringLiteral("not_a_member"));
    EXPECT_EQ(asks(ada), QJsonValue(true));
    EXPECT_EQ(asks(ben), QJsonValue(true));
    EXPECT_EQ(asks(cy), QJsonValue(false)) << "an editor's row does not ask";

    // Nothing was posted to the log and no snapshot followed the share, so the rotation covers
    // sequence 0, starts from snapshot revision 1 and goes from generation 1 to 2.
    const Reply rotated = call(
        ada, "POST", "/rotate",
        R"({"generation":2,"throughSeq":0,"baseRevision":1,"snapshotCt":"s2","metaCt":"m2","noteCt":"n2","wraps":[],"pending":[],"carried":[]})");
    ASSERT_EQ(rotated.status, 200) << rotated.body.constData();
    // One rotation settles it for both, though Ada alone sent it.
    EXPECT_EQ(asks(ada), QJsonValue(false));
    EXPECT_EQ(asks(ben), QJsonValue(false));
}

} // namespace
