/*
 * Steps that the two-application tests share, each played as driver commands through an
 * AppInstance. They build on what is already on the screen: signIn() opens Settings,
 * setUpEncryption() goes on from there with its Privacy button, and invite() expects the caller to
 * have clicked Share. A failed ASSERT leaves just the step it stands in, so a caller that must
 * stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "RoundSteps.h"

#include "AppInstance.h"

#include "support/ReferenceService.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>

void show(AppInstance& app, const QString& query)
{
    // Uses send() rather than ok(), so an error answer is printed without failing the test.
    std::fprintf(stderr, "%s %s -> %s\n", qPrintable(app.name()), qPrintable(query), qPrintable(app.send(query)));
}

void signIn(ReferenceService& service, AppInstance& app, const QString& name, const QString& email)
{
    app.ok(QStringLiteral("click Use These Settings"));
    app.ok(QStringLiteral("menu Settings…"));
    app.waitFor(QStringLiteral("shown? Sign In in Browser…"), QStringLiteral("1"));
    app.ok(QStringLiteral("click Sign In in Browser…"));
    // Blocks until the query answers something other than "none"; ok() strips its prefix, which
    // leaves the address the application opened.
    const QString opened = app.ok(QStringLiteral("wait browser? != none"));
    // An address ending in "?user_code=AB12" yields "AB12". If the wait failed, the error line has
    // no such query item and the check below stops the step.
    const QString code = QUrlQuery(QUrl(opened)).queryItemValue(QStringLiteral("user_code"));
    ASSERT_FALSE(code.isEmpty()) << "the browser got " << opened.toStdString();
    app.png(QStringLiteral("01-sign-in-waiting"), QStringLiteral("Settings"));
    // The test stands in for the browser page and approves the code at the service itself. The
    // application has to learn of it on its own, which the wait for the email address shows.
    EXPECT_EQ(service.approve(code, name, email), 200);
    ASSERT_TRUE(app.waitFor(QStringLiteral("shown? ") + email, QStringLiteral("1")));
}

bool waitUntil(const std::function<bool()>& done)
{
    // The 60 s bound the polling, not one call of done: a condition that blocks in send() can make
    // the whole wait longer.
    return QTest::qWaitFor(done, 60000);
}

void typeLine(AppInstance& app, const QString& window, const QString& text)
{
    app.ok(QStringLiteral("raise ") + window);
    app.ok(QStringLiteral("focus ScreenplayTextView"));
    // With the caret at the very end, Return starts a new last line instead of splitting an
    // existing one.
    app.ok(QStringLiteral("key Ctrl+End"));
    app.ok(QStringLiteral("key Return"));
    app.ok(QStringLiteral("type ") + text);
}

void invite(AppInstance& owner, const QString& email, const QString& step)
{
    // Asked once, without waiting. If the sheet opened before the script was saved, it is closed
    // and Share clicked again after the save, so both paths go on with an open sheet.
    if (owner.ok(QStringLiteral("shown? Sharing is ready once this script is saved")) == QStringLiteral("1")) {
        owner.png(step + QStringLiteral("-share-waits-for-save"), QStringLiteral("Untitled"));
        owner.ok(QStringLiteral("click Close"));
        ASSERT_TRUE(owner.waitFor(QStringLiteral("shown? Saved to Quirewell Cloud"), QStringLiteral("1")));
        owner.ok(QStringLiteral("click Share"));
    }
    ASSERT_TRUE(owner.waitFor(QStringLiteral("shown? Move to trash for everyone"), QStringLiteral("1")));
    owner.png(step + QStringLiteral("-share-sheet"), QStringLiteral("popup"));
    owner.ok(QStringLiteral("focus Add people by email"));
    owner.ok(QStringLiteral("type ") + email);
    owner.png(step + QStringLiteral("-invite-typed"), QStringLiteral("popup"));
    owner.ok(QStringLiteral("click Invite"));
    // The writer is listed, invited or (once their application heard of the invite and fetched it) a member.
    ASSERT_TRUE(owner.waitFor(QStringLiteral("shown? ") + email, QStringLiteral("1")));
    owner.png(step + QStringLiteral("-invited"), QStringLiteral("popup"));
}

void setUpEncryption(AppInstance& app)
{
    app.ok(QStringLiteral("click Privacy"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("shown? Set Up…"), QStringLiteral("1")));
    app.ok(QStringLiteral("click Set Up…"));
    app.ok(QStringLiteral("wait shown? Save a recovery key => 1"));
    app.png(QStringLiteral("03-encryption-choice"));
    app.ok(QStringLiteral("click Save a recovery key"));
    const QString key = app.ok(QStringLiteral("wait accessible? Recovery key != none"));
    app.png(QStringLiteral("04-recovery-key"));
    app.ok(QStringLiteral("focus Last four characters"));
    // The end of the key just read is typed back as confirmation: a key ending in "WXYZ" types
    // "WXYZ".
    app.ok(QStringLiteral("type ") + key.right(4));
    app.ok(QStringLiteral("click Continue"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("shown? Your scripts are private"), QStringLiteral("1")));
    app.png(QStringLiteral("05-encryption-done"));
    app.ok(QStringLiteral("click Done"));
    EXPECT_TRUE(
        app.waitFor(QStringLiteral("shown? Your scripts are encrypted. Only you can read them."), QStringLiteral("1")));
    app.png(QStringLiteral("06-encrypted"), QStringLiteral("Settings"));
}
