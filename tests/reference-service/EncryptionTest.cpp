/*
 * Checks how a ReferenceService enrolls an account in encryption, which methods it accepts, and
 * what it stores and shows afterwards. Two small builders make the JSON: one gives a method of
 * some kind, the other wraps it in an enrollment body, so a test varies just the part it is about.
 * Refused bodies are followed by a read of the account, to show that nothing was kept. The storage
 * test runs on a database file, restarts the service and reads everything again.
 */
#include "support/ReferenceService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Reply = ReferenceService::Reply;

QString jsonText(const char* key)
{
    return QString::fromLatin1(key);
}

// The members are all strings. A method with a member of another type has to be written out by
// hand, as the numeric "wrapped" below is.
QJsonObject method(const char* kind, std::initializer_list<std::pair<const char*, const char*>> members = {})
{
    QJsonObject object{{jsonText("kind"), jsonText(kind)}};
    for (const auto& [key, value] : members)
        object.insert(jsonText(key), jsonText(value));
    return object;
}

// A full enrollment body, valid whenever its method is. Tests that need a broken one remove a
// member afterwards.
QJsonObject enrollment(const QJsonObject& first)
{
    return {
        {jsonText("amkId"), jsonText("aWQ")}, {jsonText("amkCheck"), jsonText("Y2hlY2s")}, {jsonText("method"), first}};
}

} // namespace

TEST(ReferenceEncryption, refusesCallsWithoutAValidSession)
{
    ReferenceService service;
    const QList<std::pair<QByteArray, QByteArray>> calls = {
        {"GET", "/api/encryption/account"},
        {"POST", "/api/encryption/account"},
        {"POST", "/api/encryption/methods"},
        {"DELETE", "/api/encryption/methods/m"},
        {"GET", "/api/encryption/methods/m/wrapped"},
        {"POST", "/api/encryption/pairings"},
        {"GET", "/api/encryption/pairings/pending"},
        {"GET", "/api/encryption/pairings/p"},
        {"POST", "/api/encryption/pairings/p/approve"},
        {"POST", "/api/encryption/pairings/p/reveal"},
        {"POST", "/api/encryption/pairings/p/key"},
        {"POST", "/api/encryption/pairings/p/decline"},
    };
    // Every route is tried with no token and with an unknown one. The ids in the paths match
    // nothing, so 401 has to come before any lookup.
    for (const auto& [method, path] : calls) {
        EXPECT_EQ(service.sendJson(method, path, {}, {}).status, 401) << path.constData();
        EXPECT_EQ(service.sendJson(method, path, {}, QStringLiteral("not-a-token")).status, 401) << path.constData();
    }
}

TEST(ReferenceEncryption, methodsMustCarryWhatTheirKindNeeds)
{
    ReferenceService service;
    const auto ada = service.signIn(QStringLiteral("ada@example.test"));
    // Each entry fails for one reason: no wrapped key; a passkey without its prfSalt; a passkey
    // without its credentialId; a kind the service does not take; an empty wrapped key; a wrapped
    // key that is a number. The other members are filled in so that no second fault can cause the
    // 400.
    const QList<QJsonObject> incomplete = {
        method("recovery-key"),
        method("passkey", {{"wrapped", "dw"}, {"credentialId", "Y3I"}}),
        method("passkey", {{"wrapped", "dw"}, {"prfSalt", "c2E"}}),
        method("hardware-token", {{"wrapped", "dw"}}),
        method("recovery-key", {{"wrapped", ""}}),
        QJsonObject{{jsonText("kind"), jsonText("recovery-key")}, {jsonText("wrapped"), 5}},
    };
    for (const QJsonObject& first : incomplete) {
        const Reply reply = service.sendJson("POST", "/api/encryption/account", enrollment(first), ada.token);
        EXPECT_EQ(reply.status, 400) << QJsonDocument(first).toJson().constData();
    }
    // An iCloud method needs no wrapped key, as the next test shows, so the missing amkCheck is
    // what gets this refused.
    QJsonObject noCheck = enrollment(method("icloud"));
    noCheck.remove(jsonText("amkCheck"));
    EXPECT_EQ(service.sendJson("POST", "/api/encryption/account", noCheck, ada.token).status, 400);
    // The state is still "none" after seven refusals: a refused enrollment must not leave half an
    // account behind.
    EXPECT_EQ(service.sendJson("GET", "/api/encryption/account", {}, ada.token)
                  .json()[jsonText("account")][jsonText("state")],
              jsonText("none"));
    EXPECT_EQ(service.sendJson("POST", "/api/encryption/pairings", {}, ada.token).status, 400);
}

TEST(ReferenceEncryption, keepsWhatWasSentAndShowsNoWrappedKeyInTheAccount)
{
    // Declared before the service so that it is destroyed after it; the directory has to outlast
    // the service that keeps its database there.
    QTemporaryDir dir;
    ReferenceService service({dir.filePath(QStringLiteral("service.sqlite")), true});
    const auto ada = service.signIn(QStringLiteral("ada@example.test"));
    ASSERT_EQ(service
                  .sendJson("POST", "/api/encryption/account",
                            enrollment(method("recovery-key", {{"wrapped", "c2VhbGVkLXJlY292ZXJ5"}})), ada.token)
                  .status,
              201);
    ASSERT_EQ(service.sendJson("POST", "/api/encryption/methods", method("icloud"), ada.token).status, 201);

    // Everything below is read from the file by a restarted service. The token from before still
    // works, so the sessions are kept as well.
    service.restart();
    const QJsonObject account =
        service.sendJson("GET", "/api/encryption/account", {}, ada.token).json()[jsonText("account")].toObject();
    EXPECT_EQ(account[jsonText("state")], jsonText("encrypted"));
    EXPECT_EQ(account[jsonText("amkId")], jsonText("aWQ"));
    EXPECT_EQ(account[jsonText("amkCheck")], jsonText("Y2hlY2s"));
    const QJsonArray methods = account[jsonText("methods")].toArray();
    ASSERT_EQ(methods.size(), 2);
    // The label was not sent with the method; the service supplied it from the kind.
    EXPECT_EQ(methods[0][jsonText("label")], jsonText("Recovery key"));
    // Searches the whole account as text, so the wrapped key is caught under whatever member it
    // might appear.
    EXPECT_FALSE(QJsonDocument(account).toJson().contains("c2VhbGVkLXJlY292ZXJ5"));
    // The iCloud method has no wrapped key to give.
    const QByteArray icloudId = methods[1][jsonText("id")].toString().toUtf8();
    EXPECT_EQ(service.sendJson("GET", "/api/encryption/methods/" + icloudId + "/wrapped", {}, ada.token).status, 404);

    // Older scripts still readable: the state the service's own work sets.
    EXPECT_EQ(service.setEncryptionState(ada.userId, QStringLiteral("migrating")), 204);
    EXPECT_EQ(service.sendJson("GET", "/api/encryption/account", {}, ada.token)
                  .json()[jsonText("account")][jsonText("state")],
              jsonText("migrating"));
    const auto ben = service.signIn(QStringLiteral("ben@example.test"));
    // Ben has signed in but never enrolled, so there is no encryption account whose state could be
    // set.
    EXPECT_EQ(service.setEncryptionState(ben.userId, QStringLiteral("migrating")), 404);
    // An enrolled account cannot be set back to "none"; the value itself is refused with 400.
    EXPECT_EQ(service.setEncryptionState(ada.userId, QStringLiteral("none")), 400);
}
