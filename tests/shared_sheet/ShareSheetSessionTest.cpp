// The share sheet over a real shared session at the reference service: what the controller sends arrives,
// the service's refusals show as the sheet's texts, and a request let in disappears.
#include "../shared_session/SharedScriptFixture.h"

#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/NativeSharedSheetSession.h"
#include "shared_sheet/ShareSheetInviteArea.h"
#include "shared_sheet/ShareSheetView.h"
#include "shared_sheet/SharedMemberRow.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class ShareSheetSession : public SharedScript {
protected:
    std::shared_ptr<NativeShareSheetController> sheet(const std::shared_ptr<NativeSharedSession>& session)
    {
        return NativeShareSheetController::make(std::make_shared<NativeSharedSheetSession>(session), {});
    }
    QStringList pending()
    {
        QStringList emails;
        const auto list = service.sendJson("GET", "/api/shared-documents/doc-1/members", {}, ada.token).json();
        for (const QJsonValue& member : list.value(QStringLiteral("members")).toArray())
            if (member.toObject().value(QStringLiteral("pending")).toBool())
                emails.append(member.toObject().value(QStringLiteral("email")).toString());
        return emails;
    }
};

TEST_F(ShareSheetSession, InvitesLimitsRolesAndRequests)
{
    auto session = begun(row());
    auto controller = sheet(session);
    ASSERT_TRUE(eventually([&] { return controller->members().size() == 2; }));

    controller->take(QStringLiteral("Cy@Example.com, dee@example.com"), false);
    waitForTask(controller->invite());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_TRUE(controller->chips().isEmpty());
    EXPECT_EQ(pending(),
              (QStringList{QStringLiteral("ben@example.com"), QStringLiteral("cy@example.com"),
                           QStringLiteral("dee@example.com")}));
    ASSERT_TRUE(eventually([&] { return controller->members().size() == 4; })) << "the list grows through the session";

    // Ada and three invites: 47 more pass the limit of 50 people; nothing is sent of that batch.
    QStringList many;
    for (int i = 0; i < 47; ++i)
        many.append(QStringLiteral("p%1@example.com").arg(i));
    controller->setChips(many);
    waitForTask(controller->invite());
    EXPECT_EQ(controller->error(), QStringLiteral("A script can have up to 50 people."));
    EXPECT_EQ(controller->chips().size(), 7) << "the first 40 went out in two batches";

    // Ben, an editor, may not invite: the service says so and the sheet shows it.
    auto bens = begun(row(false, &ben), &ben);
    auto benSheet = sheet(bens);
    benSheet->setChips({QStringLiteral("zed@example.com")});
    waitForTask(benSheet->invite());
    EXPECT_EQ(benSheet->error(), QStringLiteral("Your role can't do that."));

    // A request to join, let in from Ada's sheet, goes from the list once the service took the answer.
    const auto cy = service.signIn(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    const QString id =
        service
            .sendJson("POST", "/__control/access-requests",
                      {{QStringLiteral("documentId"), ScriptId}, {QStringLiteral("requesterId"), cy.userId}})
            .json()
            .value(QStringLiteral("id"))
            .toString();
    waitForTask(controller->refreshRequests());
    ASSERT_EQ(controller->requests().size(), 1);
    EXPECT_EQ(controller->requests().first().id, id);
    controller->setChips({});
    controller->setError(std::nullopt);
    waitForTask(controller->answer(controller->requests().first(), false));
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_TRUE(controller->requests().isEmpty());
}

TEST_F(ShareSheetSession, AnInviteThatWentOutLeavesTheFieldEmpty)
{
    auto session = begun(row());
    auto controller = sheet(session);
    ShareSheetView view(controller, [] {});
    view.show();
    ASSERT_TRUE(eventually([&] { return controller->members().size() == 2; }));

    // Typed as the writer types it, then "Invite": the address becomes a chip while it goes out.
    QTest::keyClicks(view.inviteArea()->field(), QStringLiteral("cy@example.com"));
    ASSERT_TRUE(view.inviteArea()->inviteButton()->isEnabled());
    QTest::mouseClick(view.inviteArea()->inviteButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !controller->busy(); }));
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(pending(), (QStringList{QStringLiteral("ben@example.com"), QStringLiteral("cy@example.com")}));
    ASSERT_TRUE(eventually([&] {
        for (const SharedMemberRow* row : view.memberRows())
            if (row->secondLine() == QStringLiteral("Invited") && row->row().email == QStringLiteral("cy@example.com"))
                return true;
        return false;
    })) << "Cy is listed as invited";

    // What the writer sees: no chip left, an empty field with its placeholder, nothing to send.
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->chips().isEmpty());
    for (const QWidget* chip : view.inviteArea()->chipWidgets())
        EXPECT_FALSE(chip->isVisible()) << "a chip is still in the field";
    EXPECT_TRUE(view.inviteArea()->chipWidgets().isEmpty());
    EXPECT_EQ(view.inviteArea()->field()->text(), QString());
    EXPECT_EQ(view.inviteArea()->field()->placeholderText(), QStringLiteral("Add people by email"));
    EXPECT_FALSE(view.inviteArea()->inviteButton()->isEnabled());
    EXPECT_FALSE(view.inviteArea()->messageLine()->isVisible());
    const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_sheet");
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/sheet-after-invite.png")));
}

} // namespace
