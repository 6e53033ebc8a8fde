#include "AppInstance.h"

#include "support/ReferenceService.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void show(AppInstance& app, const QString& query)
{
    std::fprintf(stderr, "%s %s -> %s\n", qPrintable(app.name()), qPrintable(query), qPrintable(app.send(query)));
}

// Signs the instance in from its Account settings: the browser's page is the test's, which approves.
void signIn(ReferenceService& service, AppInstance& app, const QString& name, const QString& email)
{
    app.ok(QStringLiteral("click Use These Settings"));
    app.ok(QStringLiteral("menu Settings…"));
    app.waitFor(QStringLiteral("shown? Sign In in Browser…"), QStringLiteral("1"));
    app.ok(QStringLiteral("click Sign In in Browser…"));
    const QString opened = app.ok(QStringLiteral("wait browser? != none"));
    const QString code = QUrlQuery(QUrl(opened)).queryItemValue(QStringLiteral("user_code"));
    ASSERT_FALSE(code.isEmpty()) << "the browser got " << opened.toStdString();
    app.png(QStringLiteral("01-sign-in-waiting"), QStringLiteral("Settings"));
    EXPECT_EQ(service.approve(code, name, email), 200);
}

TEST(AppRound, Explore)
{
    ReferenceService service;
    AppInstance ada(service.baseUrl(), QStringLiteral("ada"));
    signIn(service, ada, QStringLiteral("Ada"), QStringLiteral("ada@example.com"));
    ada.waitFor(QStringLiteral("shown? ada@example.com"), QStringLiteral("1"));
    show(ada, QStringLiteral("texts? Settings"));
    ada.png(QStringLiteral("02-signed-in"), QStringLiteral("Settings"));
    ada.ok(QStringLiteral("click Privacy"));
    ada.waitFor(QStringLiteral("shown? Set Up…"), QStringLiteral("1"));
    ada.ok(QStringLiteral("click Set Up…"));
    show(ada, QStringLiteral("windows?"));
    show(ada, QStringLiteral("texts?"));
    ada.ok(QStringLiteral("click Save a recovery key"));
    const QString key = ada.ok(QStringLiteral("wait accessible? Recovery key != none"));
    show(ada, QStringLiteral("windows?"));
    show(ada, QStringLiteral("texts?"));
    ada.png(QStringLiteral("03-recovery-key"));
    ada.ok(QStringLiteral("focus Last four characters"));
    ada.ok(QStringLiteral("type ") + key.right(4));
    ada.ok(QStringLiteral("click Continue"));
    ada.waitFor(QStringLiteral("shown? Your scripts are private"), QStringLiteral("1"));
    ada.png(QStringLiteral("04-encryption-set-up"));
    ada.ok(QStringLiteral("click Done"));
    show(ada, QStringLiteral("windows?"));
    show(ada, QStringLiteral("texts? Settings"));
}

} // namespace
