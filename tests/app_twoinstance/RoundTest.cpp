#include "AppInstance.h"
#include "RoundSteps.h"

#include "support/ReferenceService.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// Waits (the event loop running) until the service has had a request of that method whose path ends so.
bool waitForRequest(ReferenceService& service, const QByteArray& method, const QByteArray& pathEnd)
{
    return QTest::qWaitFor(
        [&] {
            for (const auto& request : service.requestLog())
                if (request.method == method && request.path.endsWith(pathEnd))
                    return true;
            return false;
        },
        60000);
}

qsizetype countRequests(ReferenceService& service, const QByteArray& method, const QByteArray& pathEnd)
{
    qsizetype count = 0;
    for (const auto& request : service.requestLog())
        count += request.method == method && request.path.endsWith(pathEnd) ? 1 : 0;
    return count;
}

// The shared script's id, from the service's log of its calls.
QString sharedDocumentId(ReferenceService& service)
{
    for (const auto& request : service.requestLog()) {
        const QList<QByteArray> parts = request.path.split('/');
        if (parts.size() >= 5 && parts[2] == "shared-documents" && parts[3].size() == 36)
            return QString::fromLatin1(parts[3]);
    }
    return {};
}

// The files under that home whose path names the script.
int filesNaming(const QString& home, const QString& documentId)
{
    int count = 0;
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        if (files.next().contains(documentId))
            ++count;
    return count;
}

TEST(AppRound, TwoWritersFromSignInToRemoval)
{
    ReferenceService service;
    service.setDeviceTiming(600, 1);
    AppInstance ada(service.baseUrl(), QStringLiteral("round-ada"));
    AppInstance ben(service.baseUrl(), QStringLiteral("round-ben"));

    // Sign in: the browser's page is the test's, which approves.
    ASSERT_NO_FATAL_FAILURE(signIn(service, ada, QStringLiteral("Ada"), QStringLiteral("ada@example.com")));
    ASSERT_NO_FATAL_FAILURE(signIn(service, ben, QStringLiteral("Ben"), QStringLiteral("ben@example.com")));
    ada.png(QStringLiteral("02-signed-in"), QStringLiteral("Settings"));
    ben.png(QStringLiteral("02-signed-in"), QStringLiteral("Settings"));

    // Encryption, each account its own.
    setUpEncryption(ada);
    setUpEncryption(ben);

    // Ada writes a new script in her cloud library.
    ada.ok(QStringLiteral("raise Quirewell"));
    ada.ok(QStringLiteral("item Quirewell Cloud"));
    ada.ok(QStringLiteral("click New Screenplay"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Saved to Quirewell Cloud"), QStringLiteral("1")));
    ada.png(QStringLiteral("07-new-script"), QStringLiteral("Untitled"));

    // Ben reads his mail meanwhile.
    ben.ok(QStringLiteral("away"));

    // Ada shares it from the Share button: the first share, then the sheet, where she invites Ben.
    ada.ok(QStringLiteral("click Share"));
    ada.png(QStringLiteral("08-sharing"), QStringLiteral("Untitled"));
    show(ada, QStringLiteral("wait shown? Sharing this script => 0"));
    ASSERT_NO_FATAL_FAILURE(invite(ada, QStringLiteral("ben@example.com"), QStringLiteral("09")));

    // Ben comes back and finds the script under Shared with you. The application handles a return at most
    // once per 5 s, and its launch counted as one: a writer this quick comes back once that has passed.
    ASSERT_TRUE(ben.waitFor(QStringLiteral("return-due?"), QStringLiteral("1")));
    ben.ok(QStringLiteral("back"));
    ben.ok(QStringLiteral("raise Quirewell"));
    // The cloud list tells him first; "Shared with you" lists the script (and takes the notice as read).
    ben.ok(QStringLiteral("item Quirewell Cloud"));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("shown? Ada shared a script with you"), QStringLiteral("1")));
    ben.png(QStringLiteral("12-shared-notice"), QStringLiteral("Quirewell"));
    ben.ok(QStringLiteral("item Shared with you"));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("shown? Shared by Ada"), QStringLiteral("1")));
    ben.png(QStringLiteral("12-shared-with-you"), QStringLiteral("Quirewell"));
    // The row waits for Ada's application to wrap the script's key to him; he opens it meanwhile, and the
    // window binds once the key came.
    ben.ok(QStringLiteral("click Shared by Ada"));
    ben.png(QStringLiteral("13-opening"));
    // The list names the script too: wait for its window.
    ASSERT_TRUE(waitUntil(
        [&] { return ben.send(QStringLiteral("script? Untitled Screenplay")).startsWith(QStringLiteral("ok")); }));
    ben.png(QStringLiteral("14-opened"), QStringLiteral("Untitled Screenplay"));
    // Ada's open sheet follows: Ben is a member now, no longer invited.
    EXPECT_TRUE(ada.waitFor(QStringLiteral("shown? Invited"), QStringLiteral("0")));
    ada.png(QStringLiteral("12-ben-joined"), QStringLiteral("popup"));
    ada.ok(QStringLiteral("key Escape"));
    EXPECT_TRUE(ada.waitFor(QStringLiteral("shown? Move to trash for everyone"), QStringLiteral("0")));

    // Both type: Ada her scene, then Ben a line under it; both windows end with the same text.
    const QString script = QStringLiteral("script? Untitled Screenplay");
    ada.ok(QStringLiteral("raise Untitled Screenplay"));
    ada.ok(QStringLiteral("focus ScreenplayTextView"));
    ada.ok(QStringLiteral("type INT. KITCHEN - DAY"));
    ada.ok(QStringLiteral("key Return"));
    ada.ok(QStringLiteral("type Ada pours the coffee."));
    const QString adaLines = ada.ok(script);
    show(ada, script);
    ASSERT_TRUE(ben.waitFor(script, adaLines));
    typeLine(ben, QStringLiteral("Untitled Screenplay"), QStringLiteral("Ben reads the paper."));
    const QString bothLines = ben.ok(script);
    show(ben, script);
    ASSERT_TRUE(ada.waitFor(script, bothLines));
    ada.png(QStringLiteral("13-both-typed"), QStringLiteral("Untitled Screenplay"));
    ben.png(QStringLiteral("15-both-typed"), QStringLiteral("Untitled Screenplay"));

    // Changes names Ben on his line, Ada on hers.
    ada.ok(QStringLiteral("click Changes"));
    ada.ok(QStringLiteral("focus ScreenplayTextView"));
    ada.ok(QStringLiteral("key Ctrl+End"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Written by Ben."), QStringLiteral("1")));
    ada.png(QStringLiteral("14-changes"), QStringLiteral("Untitled Screenplay"));
    ada.ok(QStringLiteral("key Up"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Written by you."), QStringLiteral("1")));
    ada.ok(QStringLiteral("click Changes"));

    // Both rewrite Ben's line while the relay tells neither of the other's change: once it speaks again
    // each merges the other's rewrite and shows both versions under the line.
    const auto relay = [&](const QByteArray& what, const QJsonObject& body) {
        ASSERT_EQ(service.sendJson("POST", "/__control/relay/" + what, body, {}).status, 200);
    };
    // Their uploads fail meanwhile too, so each rewrite waits on its writer's computer and neither sees the
    // other's before writing its own; a rewrite that waited that long is searched for collisions once merged.
    relay("silence", {{QStringLiteral("silent"), true}});
    service.addFault({.method = "POST", .path = "/api/shared-documents/*", .count = 1000, .status = 503});
    const qsizetype posted = countRequests(service, "POST", "/changes");
    for (AppInstance* writer : {&ada, &ben}) {
        writer->ok(QStringLiteral("raise Untitled Screenplay"));
        writer->ok(QStringLiteral("focus ScreenplayTextView"));
        writer->ok(QStringLiteral("key Ctrl+End"));
        writer->ok(QStringLiteral("key Shift+Home"));
    }
    // Rewrites that keep almost nothing of the line, each pasted over it in one edit.
    ada.ok(QStringLiteral("paste SILENCE. THEN A KNOCK!"));
    ben.ok(QStringLiteral("paste ALL THE LIGHTS GO OUT!"));
    // Each writer's upload and its first retry fail (a second apart): both rewrites waited past the moment
    // an upload normally goes.
    ASSERT_TRUE(waitUntil([&] { return countRequests(service, "POST", "/changes") >= posted + 4; }));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("accessible? Offline"), QStringLiteral("Offline")));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("accessible? Offline"), QStringLiteral("Offline")));
    ada.png(QStringLiteral("15-rewritten-offline"), QStringLiteral("Untitled Screenplay"));
    ben.png(QStringLiteral("16-rewritten-offline"), QStringLiteral("Untitled Screenplay"));
    service.clearFaults();
    relay("silence", {{QStringLiteral("silent"), false}});
    relay("close", {});
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Keep this version"), QStringLiteral("1")));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("shown? Keep this version"), QStringLiteral("1")));
    ada.png(QStringLiteral("16-collision"), QStringLiteral("Untitled Screenplay"));
    ben.png(QStringLiteral("17-collision"), QStringLiteral("Untitled Screenplay"));

    // Ada keeps a version; both show it, the mark gone.
    ada.ok(QStringLiteral("click Keep this version"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Keep this version"), QStringLiteral("0")));
    if (!ben.waitFor(QStringLiteral("shown? Keep this version"), QStringLiteral("0"))) {
        show(ada, script);
        show(ben, script);
        show(ben, QStringLiteral("texts? Untitled Screenplay"));
        ben.png(QStringLiteral("18b-still-marked"), QStringLiteral("Untitled Screenplay"));
        FAIL();
    }
    const QString kept = ada.ok(script);
    const QString start = QStringLiteral("INT. KITCHEN - DAY | Ada pours the coffee. | ");
    EXPECT_TRUE(kept == start + QStringLiteral("SILENCE. THEN A KNOCK!")
                || kept == start + QStringLiteral("ALL THE LIGHTS GO OUT!"))
        << kept.toStdString();
    ASSERT_TRUE(ben.waitFor(script, kept));
    ada.png(QStringLiteral("17-version-kept"), QStringLiteral("Untitled Screenplay"));
    ben.png(QStringLiteral("18-version-kept"), QStringLiteral("Untitled Screenplay"));

    // Again through a service that drops, cuts, delays and refuses the script's calls: each writer types a
    // line; both end with the same script holding each typed line once, and nothing left to send.
    struct Trouble {
        const char* name;
        ReferenceService::Fault fault;
    };
    const QList<Trouble> troubles{
        {"dropping", {.path = "/api/shared-documents/*", .count = 4, .closeSocket = true}},
        {"cutting", {.path = "/api/shared-documents/*", .count = 4, .cutBodyAt = 10}},
        {"delaying", {.path = "/api/shared-documents/*", .count = 4, .delayMs = 1500}},
        {"refusing", {.path = "/api/shared-documents/*", .count = 4, .status = 503}},
    };
    int line = 0;
    for (const Trouble& trouble : troubles) {
        SCOPED_TRACE(trouble.name);
        service.addFault(trouble.fault);
        const QString adaLine = QStringLiteral("ADA WRITES LINE %1.").arg(++line);
        const QString benLine = QStringLiteral("BEN WRITES LINE %1.").arg(line);
        for (const auto& [writer, text] : {std::pair{&ada, adaLine}, std::pair{&ben, benLine}}) {
            typeLine(*writer, QStringLiteral("Untitled Screenplay"), text);
        }
        const auto settled = [&](AppInstance& writer, QString* lines) {
            const QString answer = writer.send(script);
            *lines = answer.mid(3);
            return answer.startsWith(QStringLiteral("ok ")) && answer.count(adaLine) == 1 && answer.count(benLine) == 1;
        };
        QString adaNow;
        QString benNow;
        const bool same = waitUntil([&] { return settled(ada, &adaNow) && settled(ben, &benNow) && adaNow == benNow; });
        EXPECT_TRUE(same) << "Ada: " << adaNow.toStdString() << "\nBen: " << benNow.toStdString();
        service.clearFaults();
        EXPECT_TRUE(ada.waitFor(QStringLiteral("accessible? Saved"), QStringLiteral("Saved")));
        EXPECT_TRUE(ben.waitFor(QStringLiteral("accessible? Saved"), QStringLiteral("Saved")));
        if (!same)
            break;
    }
    ada.png(QStringLiteral("18-after-trouble"), QStringLiteral("Untitled Screenplay"));
    ben.png(QStringLiteral("19-after-trouble"), QStringLiteral("Untitled Screenplay"));

    // Ada removes Ben from the share sheet: his window shows "No access" and, once he closes it, his copy of
    // the script is gone from his computer.
    ASSERT_TRUE(ben.waitFor(QStringLiteral("accessible? Saved"), QStringLiteral("Saved")));
    const QString documentId = sharedDocumentId(service);
    ASSERT_FALSE(documentId.isEmpty());
    EXPECT_GT(filesNaming(ben.home(), documentId), 0);
    ada.ok(QStringLiteral("raise Untitled Screenplay"));
    ada.ok(QStringLiteral("click Share"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Move to trash for everyone"), QStringLiteral("1")));
    ada.ok(QStringLiteral("choose Ben => Remove"));
    ada.png(QStringLiteral("19-remove-asks"), QStringLiteral("popup"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? Remove Ben from this script?"), QStringLiteral("1")));
    ada.ok(QStringLiteral("click Remove"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? ben@example.com"), QStringLiteral("0")));
    ada.png(QStringLiteral("20-removed"), QStringLiteral("popup"));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("accessible? No access"), QStringLiteral("No access")));
    ben.png(QStringLiteral("20-no-access"), QStringLiteral("A shared script"));
    // Nothing of his is left in it: the window closes without asking.
    ben.ok(QStringLiteral("menu Close"));
    ASSERT_TRUE(ben.waitFor(QStringLiteral("shown? A shared script"), QStringLiteral("0")));
    EXPECT_EQ(ben.ok(QStringLiteral("shown? Close anyway?")), QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return filesNaming(ben.home(), documentId) == 0; }));
    ben.png(QStringLiteral("21-purged"));
}

} // namespace
