/*
 * Checks over HTTP what a root, an owner and an editor of one shared script may do to its list of
 * people, and where that list stops growing. Both tests start from the same three members, because
 * the fixture shares the script, invites two writers and has each fetch the script once, which
 * turns an invite into a membership. Requests about the script go through one helper that prefixes
 * its path and adds the caller's token, so a case names who acts, the method, the suffix and the
 * body.
 */
#include "support/ReferenceService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Account = ReferenceService::Account;
using Reply = ReferenceService::Reply;

// Ada (root) shares a script; Ben joins as owner and Cy as editor.
class CollaborationRoles : public ::testing::Test {
protected:
    // The order is fixed: the script must exist before anyone is invited to it, and each invite
    // must be there before its writer's first fetch. A failed ASSERT here also keeps the test body
    // from running on a half-built script.
    void SetUp() override
    {
        const QJsonObject share{{QStringLiteral("documentId"), QStringLiteral("doc-1")},
                                {QStringLiteral("fromRevision"), 0},
                                {QStringLiteral("generation"), 1},
                                {QStringLiteral("wrappedKey"), QStringLiteral("w")},
                                {QStringLiteral("snapshotCt"), QStringLiteral("s")},
                                {QStringLiteral("metaCt"), QStringLiteral("m")},
                                {QStringLiteral("folderId"), QJsonValue::Null}};
        ASSERT_EQ(service.sendJson("POST", "/api/shared-documents", share, ada.token).status, 200);
        ASSERT_EQ(invite(ada, {QStringLiteral("ben@example.com")}, "owner").status, 200);
        ASSERT_EQ(invite(ada, {QStringLiteral("cy@example.com")}, "editor").status, 200);
        ASSERT_EQ(call(ben, "GET", "").status, 200);
        ASSERT_EQ(call(cy, "GET", "").status, 200);
    }

    // An empty suffix addresses the script itself, as in the joining GETs of SetUp and the DELETE
    // that trashes it.
    Reply call(const Account& who, const QByteArray& method, const QByteArray& suffix, const QJsonObject& body = {})
    {
        return service.sendJson(method, "/api/shared-documents/doc-1" + suffix, body, who.token);
    }
    Reply invite(const Account& who, const QStringList& emails, const char* role)
    {
        return call(who, "POST", "/members",
                    {{QStringLiteral("emails"), QJsonArray::fromStringList(emails)},
                     {QStringLiteral("role"), QString::fromLatin1(role)}});
    }
    static QString code(const Reply& reply) { return reply.json().value(QStringLiteral("code")).toString(); }
    // The id is percent-encoded so that it stays one path segment whatever characters it holds.
    static QByteArray member(const Account& who) { return "/members/" + QUrl::toPercentEncoding(who.userId); }
    // Asks as Ada, who stays a member throughout, and counts pending invites along with members. A
    // refused listing would count as 0.
    int people() { return int(call(ada, "GET", "/members").json().value(QStringLiteral("members")).toArray().size()); }

    // Declared before the accounts, since members are initialised in declaration order and each
    // account signs in through it.
    ReferenceService service;
    Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    Account cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
};

TEST_F(CollaborationRoles, WhoMayChangeTheScriptsPeople)
{
    const QJsonObject toOwner{{QStringLiteral("role"), QStringLiteral("owner")}};
    const QJsonObject toRoot{{QStringLiteral("userId"), cy.userId}};
    struct Case {
        const char* name;
        // Stored as a closure, so that the request is sent when the loop reaches the row, not when
        // the table is built.
        std::function<Reply()> step;
        int status;
    };
    // Rows run in order on one script. The refused ones must change nothing: Ben has to be an
    // owner still, and Cy an editor, when the later rows run. Dee's invite has to precede its
    // cancelling.
    const std::vector<Case> cases{
        {"an editor invites", [&] { return invite(cy, {QStringLiteral("x@example.com")}, "editor"); }, 403},
        {"an owner invites an owner", [&] { return invite(ben, {QStringLiteral("x@example.com")}, "owner"); }, 403},
        {"an owner changes a role", [&] { return call(ben, "PATCH", member(cy), toOwner); }, 403},
        {"an owner hands over the root role", [&] { return call(ben, "POST", "/root", toRoot); }, 403},
        {"an editor removes an owner", [&] { return call(cy, "DELETE", member(ben)); }, 403},
        {"an editor lists access requests", [&] { return call(cy, "GET", "/access-requests"); }, 403},
        {"an owner moves the script to the trash", [&] { return call(ben, "DELETE", ""); }, 403},
        {"an owner invites an editor", [&] { return invite(ben, {QStringLiteral("dee@example.com")}, "editor"); }, 200},
        {"an owner cancels an editor's invite",
         [&] {
             // An invite is cancelled by address on the collection itself; a member who has joined
             // is removed by user id in the path.
             return call(ben, "DELETE", "/members", {{QStringLiteral("email"), QStringLiteral("dee@example.com")}});
         },
         200},
        {"an owner lists access requests", [&] { return call(ben, "GET", "/access-requests"); }, 200},
    };
    for (const Case& c : cases) {
        const Reply reply = c.step();
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        if (c.status == 403)
            EXPECT_EQ(code(reply), QStringLiteral("role_not_allowed")) << c.name;
    }
    // An owner may not cancel an owner's invite; the root may.
    ASSERT_EQ(invite(ada, {QStringLiteral("eve@example.com")}, "owner").status, 200);
    const QJsonObject eve{{QStringLiteral("email"), QStringLiteral("eve@example.com")}};
    EXPECT_EQ(call(ben, "DELETE", "/members", eve).status, 403);
    EXPECT_EQ(call(ada, "DELETE", "/members", eve).status, 200);
    // An owner removes an editor; anyone leaves.
    EXPECT_EQ(call(ben, "DELETE", member(cy)).status, 200);
    // Leaving is the same DELETE with the caller's own id. It comes after Cy's removal, as Ben has
    // no say once he is out.
    EXPECT_EQ(call(ben, "DELETE", member(ben)).status, 200);
    // From three people: the invites to x were refused, those to dee and eve cancelled, Cy was
    // removed and Ben left, so 3 - 2 = 1, Ada alone.
    EXPECT_EQ(people(), 1);
}

// The limit counts pending invites as well as members. Addresses are matched without regard to
// case, so "P1" further down is the p1 already invited and passes although the list is full.
TEST_F(CollaborationRoles, AScriptHoldsAtMostFiftyPeople)
{
    QStringList emails;
    // Three members and the 47 addresses p0 to p46 make exactly 50.
    for (int i = 0; i < 47; ++i)
        emails.append(QStringLiteral("p%1@example.com").arg(i));
    ASSERT_EQ(invite(ada, emails, "editor").status, 200);
    EXPECT_EQ(people(), 50);
    // One more, in a batch with an address already invited: refused whole.
    const Reply refused = invite(ada, {QStringLiteral("p0@example.com"), QStringLiteral("p99@example.com")}, "editor");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(code(refused), QStringLiteral("member_limit"));
    EXPECT_EQ(people(), 50);
    // Inviting again someone already invited adds nobody.
    EXPECT_EQ(invite(ada, {QStringLiteral("P1@example.com")}, "editor").status, 200);

    // A request to join can't be let in beyond the limit either, but may be declined.
    const Account dee = service.signIn(QStringLiteral("dee@example.com"), QStringLiteral("Dee"));
    // The request is planted through the control route, and the id in its reply names it in the
    // calls below.
    const QString id = service
                           .sendJson("POST", "/__control/access-requests",
                                     {{QStringLiteral("documentId"), QStringLiteral("doc-1")},
                                      {QStringLiteral("requesterId"), dee.userId}})
                           .json()
                           .value(QStringLiteral("id"))
                           .toString();
    const QByteArray request = "/access-requests/" + QUrl::toPercentEncoding(id);
    // Letting Dee in would make 51. The refusal leaves the list as it was, and the same request is
    // then declined.
    const Reply letIn = call(ada, "POST", request, {{QStringLiteral("approve"), true}});
    EXPECT_EQ(letIn.status, 409);
    EXPECT_EQ(code(letIn), QStringLiteral("member_limit"));
    EXPECT_EQ(call(ada, "POST", request, {{QStringLiteral("approve"), false}}).status, 200);
    EXPECT_EQ(people(), 50);
}

} // namespace
