/*
 * Drives a reference service over HTTP to check how the wrapped key of one shared script is handed
 * out, kept, dropped and asked for again. The fixture's setup leaves Ada with a wrap and Ben and
 * Cy as members without one, and the tests start from that state. They change it by uploading or
 * deleting wraps or by publishing identity keys, then read it back through the pending list and
 * the script's row. The last test also listens on a WebSocket, so it has to run the Qt event loop
 * itself while it waits for frames.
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

// Ada shares a script and invites Ben and Cy; only Ada holds the key at first.
class CollaborationWraps : public ::testing::Test {
protected:
    // Order matters here: accounts enrol and publish keys, then Ada shares, then she invites. A
    // failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so no test runs
    // on a half-built script.
    void SetUp() override
    {
        for (const Account* account : {&ada, &ben, &cy}) {
            ASSERT_EQ(service.enrollEncryption(account->token), 201);
            ASSERT_EQ(publishKey(*account, "POST", "pk-"), 200);
        }
        // The share carries Ada's own wrap, which makes her a key holder from the start. The
        // invitation below hands out no key, so Ben and Cy become members who still wait for one.
        const QJsonObject share{{QStringLiteral("documentId"), QStringLiteral("doc-1")},
                                {QStringLiteral("fromRevision"), 1},
                                {QStringLiteral("generation"), 1},
                                {QStringLiteral("wrappedKey"), QStringLiteral("wrap-ada")},
                                {QStringLiteral("snapshotCt"), QStringLiteral("snap")},
                                {QStringLiteral("metaCt"), QStringLiteral("meta")},
                                {QStringLiteral("folderId"), QJsonValue::Null}};
        ASSERT_EQ(service.sendJson("POST", "/api/shared-documents", share, ada.token).status, 200);
        QJsonObject invite;
        invite.insert(QStringLiteral("emails"),
                      QJsonArray{QStringLiteral("ben@example.com"), QStringLiteral("cy@example.com")});
        invite.insert(QStringLiteral("role"), QStringLiteral("editor"));
        ASSERT_EQ(call(ada, "POST", "/members", invite).status, 200);
        // Each invitee joins with its first fetch of the row.
        for (const Account* invitee : {&ben, &cy})
            ASSERT_EQ(call(*invitee, "GET", "", {}).status, 200);
    }

    // Key and key id are built only from the prefix and the user id, so the same prefix always
    // gives an account the same key. Tests pass a new prefix, such as "pk2-", for a changed key
    // and repeat "pk-" for an unchanged one. POST is used for a first key and PUT for a later one.
    int publishKey(const Account& who, const QByteArray& method, const QString& prefix)
    {
        return service
            .sendJson(method, "/api/encryption/identity-key",
                      {{QStringLiteral("publicKey"), QString(prefix + who.userId)},
                       {QStringLiteral("keyId"), QString(QStringLiteral("kid-") + prefix + who.userId)},
                       {QStringLiteral("sealedPrivateKey"), QStringLiteral("sealed")}},
                      who.token)
            .status;
    }

    // The suffix is appended to the script's path as it stands, so it needs its own leading slash;
    // an empty suffix addresses the script's row itself.
    Reply call(const Account& who, const QByteArray& method, const QByteArray& suffix, const QJsonObject& body = {})
    {
        return service.sendJson(method, "/api/shared-documents/doc-1" + suffix, body, who.token);
    }

    // Uploads a single box for one member under generation 1, the generation the script was shared
    // with in SetUp. A 200 does not prove that the box was stored: tests that care read it back
    // with wrappedKey().
    Reply wrap(const Account& sealer, const Account& member, const QString& box)
    {
        const QJsonObject upload{{QStringLiteral("userId"), member.userId},
                                 {QStringLiteral("identityKeyId"), QStringLiteral("kid")},
                                 {QStringLiteral("wrappedKey"), box}};
        return call(sealer, "PUT", "/wraps",
                    {{QStringLiteral("generation"), 1}, {QStringLiteral("wraps"), QJsonArray{upload}}});
    }

    // user id → reason, of the members the account is asked to serve.
    QMap<QString, QString> waiting(const Account& who)
    {
        QMap<QString, QString> reasons;
        const QJsonArray documents = service.sendJson("GET", "/api/shared-documents/pending-wraps", {}, who.token)
                                         .json()[QStringLiteral("documents")]
                                         .toArray();
        // Entries of all documents go into one map, which is enough while the fixture shares one
        // script; with more, a user pending in two would keep only the reason read last. A reply
        // without documents gives an empty map.
        for (const QJsonValue& document : documents) {
            for (const QJsonValue& entry : document[QStringLiteral("pending")].toArray())
                reasons.insert(entry[QStringLiteral("userId")].toString(), entry[QStringLiteral("reason")].toString());
        }
        return reasons;
    }

    QString wrappedKey(const Account& who)
    {
        // The row is fetched with the account's own token, so this is the wrap served to that
        // account. A missing or null field turns into an empty string, which the tests read as
        // "holds no wrap".
        return call(who, "GET", "").json()[QStringLiteral("document")][QStringLiteral("wrappedKey")].toString();
    }

    // Must stay declared ahead of the accounts: members are initialised in declaration order, and
    // each account's initialiser signs in through this service.
    ReferenceService service;
    Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    Account cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
};

TEST_F(CollaborationWraps, OnlyKeyHoldersAreAskedToServeWaitingMembers)
{
    const QMap<QString, QString> expected{{ben.userId, QStringLiteral("invite")},
                                          {cy.userId, QStringLiteral("invite")}};

    EXPECT_EQ(waiting(ada), expected);
    EXPECT_TRUE(waiting(ben).isEmpty()) << "Ben holds no key to wrap";
    ASSERT_EQ(wrap(ada, ben, QStringLiteral("wrap-ben")).status, 200);
    // Ben's new wrap changes two things at once: he leaves the pending list, and he is now asked
    // to serve Cy, who is still waiting.
    EXPECT_EQ(waiting(ben), (QMap<QString, QString>{{cy.userId, QStringLiteral("invite")}}));
}

TEST_F(CollaborationWraps, AWrapThatOpensIsNeverReplacedByAnotherUpload)
{
    ASSERT_EQ(wrap(ada, ben, QStringLiteral("wrap-ben")).status, 200);

    // Cy, who holds no key, uploads for Ben, and Ada uploads for herself. Both calls succeed, yet
    // the reads below must still return the first boxes.
    EXPECT_EQ(wrap(cy, ben, QStringLiteral("wrap-from-cy")).status, 200);
    EXPECT_EQ(wrap(ada, ada, QStringLiteral("wrap-ada-again")).status, 200);

    EXPECT_EQ(wrappedKey(ben), QStringLiteral("wrap-ben"));
    EXPECT_EQ(wrappedKey(ada), QStringLiteral("wrap-ada"));
}

TEST_F(CollaborationWraps, TheLastKeyHolderKeepsTheWrapItCannotOpen)
{
    // Ada is the sole holder at this point, so her delete must be refused with 409. It has to run
    // before Ben gets his wrap; afterwards she would no longer be the last one.
    const Reply last = call(ada, "DELETE", "/wraps/mine", {{QStringLiteral("wrappedKey"), QStringLiteral("wrap-ada")}});
    ASSERT_EQ(wrap(ada, ben, QStringLiteral("wrap-ben")).status, 200);
    // The same request is accepted from Ben, because Ada still holds a wrap that can serve the
    // script.
    const Reply dropped =
        call(ben, "DELETE", "/wraps/mine", {{QStringLiteral("wrappedKey"), QStringLiteral("wrap-ben")}});

    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(last.json()[QStringLiteral("code")].toString(), QStringLiteral("last_key_holder"));
    EXPECT_EQ(wrappedKey(ada), QStringLiteral("wrap-ada"));
    EXPECT_EQ(dropped.status, 200);
    EXPECT_TRUE(wrappedKey(ben).isEmpty());
    // Dropping a wrap puts Ben back on Ada's list with the reason "reseal", not the "invite" he
    // started with.
    EXPECT_EQ(waiting(ada).value(ben.userId), QStringLiteral("reseal"));
}

TEST_F(CollaborationWraps, ANewIdentityKeyMakesEveryScriptWaitAgain)
{
    ASSERT_EQ(wrap(ada, ben, QStringLiteral("wrap-ben")).status, 200);

    // The "pk2-" prefix makes this a different key from the one published in SetUp. Ben's stored
    // wrap must vanish with the change, and his reason becomes "reset".
    ASSERT_EQ(publishKey(ben, "PUT", "pk2-"), 200);

    EXPECT_TRUE(wrappedKey(ben).isEmpty());
    EXPECT_EQ(waiting(ada).value(ben.userId), QStringLiteral("reset"));
    // Cy never had a wrap, so the reason is what tells the cases apart: had this PUT counted as a
    // new key, it would no longer read "invite".
    ASSERT_EQ(publishKey(cy, "PUT", "pk-"), 200);
    EXPECT_EQ(waiting(ada).value(cy.userId), QStringLiteral("invite")) << "the same key again changes nothing";
}

} // namespace

TEST_F(CollaborationWraps, AWaitingMembersFirstIdentityKeyIsAnnouncedOnTheRelay)
{
    // Dan joins before he has an identity key: nobody can wrap to him until he publishes one.
    const Account dan = service.signIn(QStringLiteral("dan@example.com"), QStringLiteral("Dan"));
    ASSERT_EQ(service.enrollEncryption(dan.token), 201);
    QJsonObject invite;
    invite.insert(QStringLiteral("emails"), QJsonArray{QStringLiteral("dan@example.com")});
    invite.insert(QStringLiteral("role"), QStringLiteral("editor"));
    ASSERT_EQ(call(ada, "POST", "/members", invite).status, 200);
    ASSERT_EQ(call(dan, "GET", "", {}).status, 200);
    // Dan has joined and has no wrap, but without a published key he must not be listed yet.
    EXPECT_FALSE(waiting(ada).contains(dan.userId));

    // Ada has the script open: her relay link hears the members frame once Dan's key is on file.
    QUrl url = service.baseUrl();
    // Only scheme and path change, so the socket reaches the same host and port as the HTTP calls.
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/sync/shared/doc-1"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + ada.token.toUtf8());
    QWebSocket link;
    QStringList frames;
    QObject::connect(&link, &QWebSocket::textMessageReceived, [&](const QString& frame) { frames.append(frame); });
    // open() returns before the connection is made; the handshake and incoming frames are handled
    // later, while heard() processes events.
    link.open(request);
    // Looks through the frames already received before processing more events, so a frame that
    // came early still counts. After 10 s without a match it returns false, and the test fails
    // instead of hanging.
    const auto heard = [&](const QString& type) {
        const QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired()) {
            for (const QString& frame : std::as_const(frames))
                if (QJsonDocument::fromJson(frame.toUtf8())[QStringLiteral("t")].toString() == type)
                    return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return false;
    };
    // Waiting for "hello" shows the link is up before Dan publishes; otherwise the announcement
    // could go out before Ada is listening.
    ASSERT_TRUE(heard(QStringLiteral("hello")));
    // Drops what has arrived so far, so that an earlier "members" frame cannot satisfy the check
    // below.
    frames.clear();

    ASSERT_EQ(publishKey(dan, "POST", "pk-"), 200);
    EXPECT_TRUE(heard(QStringLiteral("members")));
    EXPECT_EQ(waiting(ada).value(dan.userId), QStringLiteral("invite"));
    link.close();
}
