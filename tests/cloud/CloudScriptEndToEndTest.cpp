// Two computers of one writer edit one private cloud script through the reference service: each a headless
// peer with a home of its own, signed in and unlocked with the recovery key this computer set up, the script
// in a window's document bound to its sync object. Afterwards the service's files hold no text of it.
#include "service/NativeCloudAPIClient.h"
#include "service/NativeKeychain.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPeer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeEncryptionController::Status::Kind;

namespace {

const QString title = u"Harbour Lights"_s;
const QString heading = u"INT. HOUSE - DAY"_s;

class CloudScriptEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        credentials->storeSessionToken(writer.token);
        NativeEncryptionController::Services services;
        services.api =
            std::make_shared<NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{&log});
        services.credentials = credentials;
        services.clock = &clock;
        services.keychain = keychain;
        services.keyStoreService = u"quirewell.cloud-end-to-end.tests"_s;
        services.identity = [this] {
            return std::optional<NativeEncryptionController::Identity>({writer.userId, u"writer@example.com"_s});
        };
        services.isApplicationActive = [] { return true; };
        NativeEncryptionController controller(std::move(services));
        waitForTask(controller.refresh());
        ASSERT_TRUE(controller.status().is(Kind::needsSetup));
        controller.prepareRecoveryKey();
        recoveryKey = controller.setupStage().recoveryKey;
        ASSERT_TRUE(waitForTask(controller.confirmRecoveryKey(recoveryKey.right(4))));

        for (TestPeer* peer : {&a, &b}) {
            ASSERT_EQ(peer->ok(u"sign-in "_s + service.signIn(u"writer@example.com"_s).token), u"locked"_s);
            ASSERT_EQ(peer->ok(u"unlock-recovery "_s + recoveryKey), u"unlocked"_s);
        }
        id = a.ok(u"cloud-new "_s + title);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_EQ(b.ok(u"cloud-open "_s + id), u"1"_s);
        ASSERT_EQ(a.ok(u"wait-live"_s), u"live"_s);
        ASSERT_EQ(b.ok(u"wait-live"_s), u"live"_s);
    }

    // Lets the live sockets talk again and signals the script's newest revision, as the service would have.
    void signalNewest()
    {
        service.silenceLive(writer.userId, false);
        const auto revision = service.keptRevisions(writer.userId, id).size();
        EXPECT_EQ(service.sendLive(uR"({"id":")"_s + id + uR"(","revision":)"_s + QString::number(revision) + u'}',
                                   writer.userId),
                  2);
    }

    static QString lines(const QStringList& rest) { return (QStringList{heading} + rest).join(u" | "_s); }

    // The service's database and its journals hold none of `texts`, nor the title; the script's id, which
    // the service must read, shows these are the files that hold the script.
    void expectNothingReadableAtService(QStringList texts)
    {
        texts.append(title);
        int files = 0;
        bool idFound = false;
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-journal"_s}) {
            QFile file(dataFile + suffix);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray bytes = file.readAll();
            idFound = idFound || bytes.contains(id.toUtf8());
            for (const QString& text : texts)
                EXPECT_FALSE(bytes.contains(text.toUtf8()))
                    << QString(dataFile + suffix + u": "_s + text).toStdString();
        }
        EXPECT_GE(files, 1);
        EXPECT_TRUE(idFound);
    }

    QTemporaryDir dir;
    QString dataFile = dir.filePath(u"service.sqlite"_s);
    ReferenceService service{{dataFile, true}};
    ReferenceService::Account writer = service.signIn(u"writer@example.com"_s);
    ManualClock clock;
    NativeSupportLog log{nullptr};
    std::shared_ptr<MemoryKeychain> keyring = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(keyring);
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    QString recoveryKey;
    TestPeer a{service.baseUrl()};
    TestPeer b{service.baseUrl()};
    QString id;
};

// The other computer hears of each save through the live socket alone: the peer runs no check timer, so
// the text arriving there proves the signal brought it, and the signal count says it came.
TEST_F(CloudScriptEndToEnd, aSaveCrossesByTheLiveSignalAndDisjointEditsMergeSilently)
{
    const int heard = b.ok(u"signals"_s).section(u' ', 0, 0).toInt();
    a.ok(u"type Rain."_s);
    EXPECT_EQ(a.ok(u"settle"_s), u"Saved to Quirewell Cloud"_s);
    EXPECT_EQ(b.ok(u"wait-text "_s + lines({u"Rain."_s})), lines({u"Rain."_s}));
    const QStringList counts = b.ok(u"signals"_s).split(u' ');
    ASSERT_EQ(counts.size(), 2);
    EXPECT_GT(counts[0].toInt(), heard);
    EXPECT_EQ(counts[1], u"0"_s); // no retry ran a check

    // The second edits before it hears of the first's save (the socket is silent meanwhile): refused, it
    // merges the different lines without a copy, and the first hears of the result by a signal.
    service.silenceLive(writer.userId, true);
    a.ok(u"set-line 1 EXT. DOCK - NIGHT"_s);
    a.ok(u"settle"_s);
    b.ok(u"set-line 2 Rain on the dock."_s);
    b.ok(u"settle"_s);
    signalNewest();
    const QString merged = u"EXT. DOCK - NIGHT | Rain on the dock."_s;
    EXPECT_EQ(a.ok(u"wait-text "_s + merged), merged);
    EXPECT_EQ(b.ok(u"wait-text "_s + merged), merged);
    for (TestPeer* peer : {&a, &b}) {
        EXPECT_EQ(peer->ok(u"conflicts"_s), QString());
        EXPECT_EQ(peer->ok(u"notice"_s), u"none"_s);
    }
    expectNothingReadableAtService({u"Rain on the dock."_s, u"EXT. DOCK - NIGHT"_s});
}

TEST_F(CloudScriptEndToEnd, overlappingEditsKeepTheLocalTextAndAConflictedCopy)
{
    a.ok(u"type Rain."_s);
    a.ok(u"settle"_s);
    ASSERT_EQ(b.ok(u"wait-text "_s + lines({u"Rain."_s})), lines({u"Rain."_s}));

    service.silenceLive(writer.userId, true);
    a.ok(u"set-line 2 Rain from the first."_s);
    a.ok(u"settle"_s);
    b.ok(u"set-line 2 Rain from the second."_s);
    b.ok(u"settle"_s);
    signalNewest();

    // The second computer was refused and found the same line changed there: its own text stays, the
    // first computer's version is kept as a copy, as an other-device version and in the notice.
    const QString second = lines({u"Rain from the second."_s});
    EXPECT_EQ(b.ok(u"wait-text "_s + second), second);
    EXPECT_EQ(b.ok(u"conflicts"_s), title + u" (conflicted copy): "_s + lines({u"Rain from the first."_s}));
    EXPECT_TRUE(b.ok(u"versions"_s).split(u' ').contains(u"otherDevice"_s)) << b.ok(u"versions"_s).toStdString();
    EXPECT_EQ(b.ok(u"notice"_s), title + u" (conflicted copy)"_s);
    // The first computer then takes the second's text in.
    EXPECT_EQ(a.ok(u"wait-text "_s + second), second);
    EXPECT_EQ(a.ok(u"conflicts"_s), QString());
    expectNothingReadableAtService({u"Rain from the first."_s, u"Rain from the second."_s});
}

TEST_F(CloudScriptEndToEnd, aSaveHeldWhenTheComputerCrashedIsSentWhenItStartsAgain)
{
    service.addFault({.method = "PUT", .path = "/api/documents/*", .hold = true});
    b.ok(u"type Fog on the water."_s);
    b.ok(u"flush"_s);
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    b.kill();
    service.release(-1, false);
    ASSERT_EQ(service.keptRevisions(writer.userId, id).size(), 1); // the held save never landed

    b.restart();
    EXPECT_EQ(b.ok(u"sign-in"_s), u"unlocked"_s);
    EXPECT_EQ(b.ok(u"cloud-open "_s + id), u"2"_s);
    const QString expected = lines({u"Fog on the water."_s});
    EXPECT_EQ(a.ok(u"wait-text "_s + expected), expected);
    EXPECT_EQ(b.ok(u"wait-label Saved to Quirewell Cloud"_s), u"Saved to Quirewell Cloud"_s);
    EXPECT_EQ(service.keptRevisions(writer.userId, id).size(), 2);
    expectNothingReadableAtService({u"Fog on the water."_s});
}

TEST_F(CloudScriptEndToEnd, editsMadeWhileTheServiceIsDownArriveOnceItIsBack)
{
    service.stopService();
    a.ok(u"type Snow in the harbour."_s);
    a.ok(u"flush"_s);
    EXPECT_EQ(a.ok(u"wait-label Offline: changes will sync"_s), u"Offline: changes will sync"_s);

    service.startAgain();
    const QString expected = lines({u"Snow in the harbour."_s});
    EXPECT_EQ(b.ok(u"wait-text "_s + expected), expected);
    EXPECT_EQ(a.ok(u"wait-label Saved to Quirewell Cloud"_s), u"Saved to Quirewell Cloud"_s);
    expectNothingReadableAtService({u"Snow in the harbour."_s});
}

} // namespace
