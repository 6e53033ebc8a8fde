/*
 * Checks who may do what with a shared script, and what each person is told about it. The fixture
 * signs three people in, has Ada share a script and invites Ben as an editor, which leaves Cy
 * outside. The tests then act with the tokens of different people on the same script and compare
 * the refusal codes, the listings and the notices each of them gets. Removing a member, trashing
 * the script and letting someone in are each followed by a fresh read, as the effect shows there
 * and not just in the status.
 */
#include "support/ReferenceService.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Account = ReferenceService::Account;
using Reply = ReferenceService::Reply;

// Ada shares a script and invites Ben as an editor; Cy has an account of her own.
class SharedLibraryRules : public ::testing::Test {
protected:
    // Runs once the members below exist, so all three people have accounts before the invitation
    // goes out. A failed ASSERT in here makes GoogleTest skip the test body, so no test runs on a
    // half-shared script.
    void SetUp() override
    {
        const QJsonObject share{{QStringLiteral("documentId"), QStringLiteral("doc-1")},
                                {QStringLiteral("fromRevision"), 0},
                                {QStringLiteral("generation"), 1},
                                {QStringLiteral("wrappedKey"), QStringLiteral("wrap")},
                                {QStringLiteral("snapshotCt"), QStringLiteral("snap")},
                                {QStringLiteral("metaCt"), QStringLiteral("meta")},
                                {QStringLiteral("folderId"), QJsonValue::Null}};
        ASSERT_EQ(service.sendJson("POST", "/api/shared-documents", share, ada.token).status, 200);
        // The invitation goes by email address, which has to match the one Ben signed in with.
        const Reply invited =
            service.sendJson("POST", doc + "/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200);
    }

    // The whole listing rather than its "shared" array, since the ids of scripts a person has lost
    // come beside it under "removed".
    QJsonObject listing(const Account& who)
    {
        return service.sendJson("GET", "/api/shared-documents", {}, who.token).json();
    }
    QJsonArray notices(const Account& who)
    {
        return service.sendJson("GET", "/api/collaboration/notices", {}, who.token)
            .json()
            .value(QStringLiteral("notices"))
            .toArray();
    }
    // An answer without a code gives an empty string, so a call that wrongly succeeds fails the
    // comparison with the expected code.
    QString code(const Reply& reply) { return reply.json().value(QStringLiteral("code")).toString(); }

    ReferenceService service;
    // These sign in through the service during construction and so must stay below it.
    Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    Account cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    // A byte array, so that the routes below the script can be built by appending to it.
    const QByteArray doc = "/api/shared-documents/doc-1";
};

} // namespace

TEST_F(SharedLibraryRules, AnInviteeListsTheScriptWithASharedNoticeAndItsRemovalAfterwards)
{
    const QJsonArray shared = listing(ben).value(QStringLiteral("shared")).toArray();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0][QStringLiteral("sharedBy")][QStringLiteral("name")].toString(), QStringLiteral("Ada"));
    const QJsonArray heard = notices(ben);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0][QStringLiteral("kind")].toString(), QStringLiteral("shared"));
    EXPECT_EQ(heard[0][QStringLiteral("actorId")].toString(), ada.userId);

    const Reply marked =
        service.sendJson("POST", "/api/collaboration/notices",
                         {{QStringLiteral("ids"), QJsonArray{heard[0][QStringLiteral("id")]}}}, ben.token);
    EXPECT_EQ(marked.json().value(QStringLiteral("marked")).toInt(), 1);
    // Marking takes a notice out of the list, so the list holds just those not yet marked.
    EXPECT_TRUE(notices(ben).isEmpty());

    // Members are addressed by user id here, although they are invited by email.
    ASSERT_EQ(service.sendJson("DELETE", doc + "/members/" + ben.userId.toUtf8(), {}, ada.token).status, 200);
    const QJsonObject after = listing(ben);
    EXPECT_TRUE(after.value(QStringLiteral("shared")).toArray().isEmpty());
    // The script moves from "shared" to "removed", which is how Ben's side can tell a script he
    // lost from one he never had.
    EXPECT_EQ(after.value(QStringLiteral("removed")).toArray(), QJsonArray{QStringLiteral("doc-1")});
    const Reply row = service.sendJson("GET", doc, {}, ben.token);
    // 403 with its own code, not 404: someone who was removed is told so.
    EXPECT_EQ(row.status, 403);
    EXPECT_EQ(code(row), QStringLiteral("not_a_member"));
}

TEST_F(SharedLibraryRules, OnlyTheRootTrashesAndRestores)
{
    // The result is dropped; the call is made for the service's sake, so that Ben has listed the
    // script before he acts as its editor.
    listing(ben);

    // The five calls run first and are judged afterwards, because each depends on the state the
    // one before it left. The deletion time can be read only between trashing and restoring, and
    // Ben's attempt to restore must come while the script is still in the trash.
    const Reply byEditor = service.sendJson("DELETE", doc, {}, ben.token);
    const Reply byRoot = service.sendJson("DELETE", doc, {}, ada.token);
    // Stays empty if the script is not listed or has no deletion time, which the check below would
    // then report. Trashed scripts therefore remain in the root's listing.
    const QString deletedAt = listing(ada).value(QStringLiteral("shared"))[0][QStringLiteral("deletedAt")].toString();
    const Reply restoreByEditor = service.sendJson("PATCH", doc, {{QStringLiteral("restore"), true}}, ben.token);
    const Reply restored = service.sendJson("PATCH", doc, {{QStringLiteral("restore"), true}}, ada.token);

    EXPECT_EQ(byEditor.status, 403);
    EXPECT_EQ(code(byEditor), QStringLiteral("role_not_allowed"));
    EXPECT_EQ(byRoot.status, 200);
    EXPECT_FALSE(deletedAt.isEmpty());
    EXPECT_EQ(code(restoreByEditor), QStringLiteral("role_not_allowed"));
    EXPECT_EQ(restored.status, 200);
    // isNull() is true for a JSON null but not for a missing member, so this also proves that the
    // script is back in Ben's listing with its deletedAt present.
    EXPECT_TRUE(listing(ben).value(QStringLiteral("shared"))[0][QStringLiteral("deletedAt")].isNull());
}

TEST_F(SharedLibraryRules, RequestsToJoinReachTheRootAndAreAnsweredOnlyByThoseWhoMayLetPeopleIn)
{
    listing(ben);
    // Cy's request is put in through the control route, with her id in the body and no token. The
    // id that comes back is needed to answer the request later.
    const QString request = service
                                .sendJson("POST", "/__control/access-requests",
                                          {{QStringLiteral("documentId"), QStringLiteral("doc-1")},
                                           {QStringLiteral("requesterId"), cy.userId}})
                                .json()
                                .value(QStringLiteral("id"))
                                .toString();
    ASSERT_FALSE(request.isEmpty());

    // The notice goes to Ada, who shared the script, and names Cy as the one who acted.
    const QJsonArray adaHeard = notices(ada);
    ASSERT_EQ(adaHeard.size(), 1);
    EXPECT_EQ(adaHeard[0][QStringLiteral("kind")].toString(), QStringLiteral("access_requested"));
    EXPECT_EQ(adaHeard[0][QStringLiteral("actorId")].toString(), cy.userId);
    EXPECT_EQ(notices(ben).size(), 1); // only his own "shared" notice
    // An editor may not even see who has asked, let alone answer.
    EXPECT_EQ(code(service.sendJson("GET", doc + "/access-requests", {}, ben.token)),
              QStringLiteral("role_not_allowed"));
    const QJsonArray listed = service.sendJson("GET", doc + "/access-requests", {}, ada.token)
                                  .json()
                                  .value(QStringLiteral("requests"))
                                  .toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("Cy"));
    EXPECT_EQ(listed[0][QStringLiteral("email")].toString(), QStringLiteral("cy@example.com"));

    const QByteArray answer = doc + "/access-requests/" + request.toUtf8();
    // Ben tries first, with the same body that Ada sends next. Her approval still works, so his
    // refused attempt did not use up the request.
    EXPECT_EQ(code(service.sendJson("POST", answer, {{QStringLiteral("approve"), true}}, ben.token)),
              QStringLiteral("role_not_allowed"));
    EXPECT_EQ(service.sendJson("POST", answer, {{QStringLiteral("approve"), true}}, ada.token).status, 200);
    // Once answered, a request leaves the list instead of staying there as approved.
    EXPECT_TRUE(service.sendJson("GET", doc + "/access-requests", {}, ada.token)
                    .json()
                    .value(QStringLiteral("requests"))
                    .toArray()
                    .isEmpty());
    const QJsonArray cys = listing(cy).value(QStringLiteral("shared")).toArray();
    ASSERT_EQ(cys.size(), 1);
    // The approval named no role; "editor" is what the service gives.
    EXPECT_EQ(cys[0][QStringLiteral("role")].toString(), QStringLiteral("editor"));
    // Cy is now a member but has no wrapped key of her own yet. The member is there and null,
    // which a missing one would not satisfy.
    EXPECT_TRUE(cys[0][QStringLiteral("wrappedKey")].isNull());
    // A request can be answered once. The second answer is a 400 even from Ada, so an approval
    // cannot be turned into a refusal afterwards.
    EXPECT_EQ(service.sendJson("POST", answer, {{QStringLiteral("approve"), false}}, ada.token).status, 400);
}
