// Two whole applications at one service: a script made with File ▸ New while new scripts use AutoSave goes to
// the cloud, is shared, and a new title typed on its title page reaches both writers' "Shared with you".
#include "AppInstance.h"
#include "RoundSteps.h"

#include "support/ReferenceService.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

TEST(AppRound, ANewTitleReachesBothWritersSharedWithYou)
{
    ReferenceService service;
    service.setDeviceTiming(600, 1);
    AppInstance ada(service.baseUrl(), QStringLiteral("rename-ada"));
    AppInstance ben(service.baseUrl(), QStringLiteral("rename-ben"));
    ASSERT_NO_FATAL_FAILURE(signIn(service, ada, QStringLiteral("Ada"), QStringLiteral("ada@example.com")));
    ASSERT_NO_FATAL_FAILURE(signIn(service, ben, QStringLiteral("Ben"), QStringLiteral("ben@example.com")));
    setUpEncryption(ada);
    setUpEncryption(ben);

    // New scripts use AutoSave unless the writer said otherwise: File ▸ New makes a cloud script.
    ada.ok(QStringLiteral("raise Quirewell"));
    ada.ok(QStringLiteral("menu New Screenplay"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Saved to Quirewell Cloud"), QStringLiteral("1")));
    ada.png(QStringLiteral("01-new-cloud-script"), QStringLiteral("Untitled"));

    ada.ok(QStringLiteral("click Share"));
    ASSERT_NO_FATAL_FAILURE(invite(ada, QStringLiteral("ben@example.com"), QStringLiteral("02")));
    ada.ok(QStringLiteral("key Escape"));

    // Ben finds the script under Shared with you, its key wrapped to him by Ada's application, once he is back
    // from his mail (a return is handled at most once per 5 s, and the launch counted as one).
    ASSERT_TRUE(ben.waitFor(QStringLiteral("return-due?"), QStringLiteral("1")));
    ben.ok(QStringLiteral("away"));
    ben.ok(QStringLiteral("back"));
    ben.ok(QStringLiteral("raise Quirewell"));
    ben.ok(QStringLiteral("item Shared with you"));
    const bool listed = ben.waitFor(QStringLiteral("shown? Shared by Ada"), QStringLiteral("1"));
    ben.png(QStringLiteral("03-shared-with-you"), QStringLiteral("Quirewell"));
    show(ben, QStringLiteral("texts? Quirewell"));
    ASSERT_TRUE(listed);
    const bool titled = ben.waitFor(QStringLiteral("shown? Untitled Screenplay"), QStringLiteral("1"));
    ben.png(QStringLiteral("03b-shared-with-you-titled"), QStringLiteral("Quirewell"));
    show(ben, QStringLiteral("texts? Quirewell"));
    ASSERT_TRUE(titled);

    // Ada types a new title on the title page.
    ada.ok(QStringLiteral("raise Untitled Screenplay"));
    ada.ok(QStringLiteral("menu Title Page…"));
    ada.ok(QStringLiteral("raise Title Page"));
    ada.ok(QStringLiteral("focus Title page title"));
    ada.ok(QStringLiteral("key Ctrl+A"));
    ada.ok(QStringLiteral("type Kitchen Night"));
    ada.png(QStringLiteral("04-title-typed"), QStringLiteral("Title Page"));
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    ada.ok(QStringLiteral("key Escape"));

    // Within 15 s both lists name it so: Ada's cloud list, where her shared script lives, and Ben's "Shared
    // with you".
    ada.ok(QStringLiteral("raise Untitled Screenplay"));
    ada.ok(QStringLiteral("menu Show Local Library"));
    ada.ok(QStringLiteral("item Quirewell Cloud"));
    const auto names = [](AppInstance& writer) {
        return writer.send(QStringLiteral("texts? Quirewell")).contains(QStringLiteral("Kitchen Night"));
    };
    const bool adaFollowed = waitUntil([&] { return names(ada); });
    const bool benFollowed = waitUntil([&] { return names(ben); });
    const qint64 took = sinceTyped.elapsed();
    ada.png(QStringLiteral("05-renamed"), QStringLiteral("Quirewell"));
    ben.png(QStringLiteral("05-renamed"), QStringLiteral("Quirewell"));
    show(ada, QStringLiteral("texts? Quirewell"));
    show(ben, QStringLiteral("texts? Quirewell"));
    EXPECT_TRUE(adaFollowed);
    // The private script it was made from is gone from her list: one script, shared.
    EXPECT_FALSE(ada.send(QStringLiteral("texts? Quirewell")).contains(QStringLiteral("Untitled Screenplay")));
    EXPECT_TRUE(benFollowed);
    EXPECT_LT(took, 15000);
}

} // namespace
