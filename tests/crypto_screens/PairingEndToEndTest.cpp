// Two computers of one writer against the reference service: this one unlocked, with the approval panel;
// the other a headless peer, locked, asking from its unlock screen. The peer keeps its secrets in a file of
// its home, or in the system keyring as the application does (a private session bus and keyring daemon).
#include "crypto_screens/NativePairingNoticePresenter.h"
#include "crypto_screens/PairingApprovalView.h"
#include "crypto_screens/PairingCodeText.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeKeychain.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/PrivateKeyring.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "support/TestPeer.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeEncryptionController::Status::Kind;

class PairingEndToEnd : public ::testing::Test {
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
        services.keyStoreService = u"quirewell.pairing.tests"_s;
        services.identity = [this] {
            return std::optional<NativeEncryptionController::Identity>({writer.userId, u"writer@example.com"_s});
        };
        services.isApplicationActive = [] { return true; };
        controller = std::make_unique<NativeEncryptionController>(std::move(services));
        window.resize(900, 640);
        window.show();
        presenter.start(controller.get());

        // This computer sets encryption up with a recovery key.
        waitForTask(controller->refresh());
        ASSERT_TRUE(controller->status().is(Kind::needsSetup));
        controller->prepareRecoveryKey();
        recoveryKey = controller->setupStage().recoveryKey;
        ASSERT_FALSE(recoveryKey.isEmpty());
        ASSERT_TRUE(waitForTask(controller->confirmRecoveryKey(recoveryKey.right(4))));
        controller->dismissSheet();
        ASSERT_TRUE(controller->status().is(Kind::unlocked));
    }

    void TearDown() override { controller.reset(); }

    // The peer asks from its unlock screen; this computer's watch (every 5 s on its clock) answers with its
    // key, the peer reveals and shows its code, a later pass reads the reveal and raises the panel. Gives
    // the peer's code.
    QString askAndShowTheCodes(TestPeer& peer)
    {
        EXPECT_EQ(peer.ok(u"sign-in "_s + other.token), u"locked"_s);
        EXPECT_EQ(peer.ok(u"pair-request"_s), u"Waiting for your other device"_s);
        clock.advance(5);
        const QString shown = peer.ok(u"pair-code"_s);
        EXPECT_TRUE(QRegularExpression(u"^\\d{3} \\d{3}$"_s).match(shown).hasMatch()) << shown.toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                clock.advance(5);
                return presenter.panel() != nullptr;
            },
            30000));
        return shown;
    }

    // Approve on the panel the asking peer raised; the panel goes and the peer unlocks.
    void approve(TestPeer& peer)
    {
        ASSERT_NE(presenter.panel(), nullptr);
        QPointer<QWidget> panel = presenter.panel();
        QTest::mouseClick(presenter.view()->approveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isWorking() && !controller->pairingApproval(); }, 30000));
        QApplication::processEvents();
        EXPECT_TRUE(!panel || !panel->isVisible());
        EXPECT_EQ(presenter.panel(), nullptr);
        EXPECT_FALSE(controller->approvalError());
        EXPECT_EQ(peer.ok(u"wait-status unlocked"_s), u"unlocked"_s);
    }

    ManualClock clock;
    ReferenceService service;
    ReferenceService::Account writer = service.signIn(u"writer@example.com"_s);
    ReferenceService::Account other = service.signIn(u"writer@example.com"_s);
    NativeSupportLog log{nullptr};
    std::shared_ptr<MemoryKeychain> keyring = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(keyring);
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::unique_ptr<NativeEncryptionController> controller;
    NativePairingNoticePresenter presenter;
    QMainWindow window;
    QString recoveryKey;
};

// The approve and restart cases, with the peer's secrets in its keyring file and in the system keyring.
class PairingEndToEndOnEitherKeyring : public PairingEndToEnd, public ::testing::WithParamInterface<TestPeer::Keyring> {
protected:
    void SetUp() override
    {
        if (GetParam() == TestPeer::Keyring::system) {
            if (const QString missing = PrivateKeyring::unavailableReason(); !missing.isEmpty())
                GTEST_SKIP() << missing.toStdString();
        }
        PairingEndToEnd::SetUp();
    }

    QString artifact(const QString& name) const
    {
        return QwTest::artifactDir() + u"/pairing-end-to-end-"_s
            + (GetParam() == TestPeer::Keyring::system ? u"system-keyring-"_s : QString()) + name + u".png"_s;
    }
};

INSTANTIATE_TEST_SUITE_P(, PairingEndToEndOnEitherKeyring,
                         ::testing::Values(TestPeer::Keyring::file, TestPeer::Keyring::system), [](const auto& info) {
                             return info.param == TestPeer::Keyring::file ? "fileKeyring" : "systemKeyring";
                         });

TEST_P(PairingEndToEndOnEitherKeyring, approveOnThisComputerUnlocksTheOtherWithTheSameCodeOnBoth)
{
    TestPeer peer(service.baseUrl(), {}, GetParam());
    const QString peerCode = askAndShowTheCodes(peer);

    ASSERT_NE(presenter.panel(), nullptr);
    EXPECT_TRUE(presenter.panel()->isVisible());
    EXPECT_EQ(presenter.view()->codeText()->text(), peerCode);
    presenter.panel()->grab().save(artifact(u"panel"_s));
    peer.ok(u"grab-unlock "_s + artifact(u"asking"_s));

    approve(peer);
}

TEST_F(PairingEndToEnd, declineOnThisComputerShowsItsTextOnTheAskingOne)
{
    TestPeer peer(service.baseUrl());
    askAndShowTheCodes(peer);
    ASSERT_NE(presenter.panel(), nullptr);
    QPointer<QWidget> panel = presenter.panel();

    QTest::mouseClick(presenter.view()->declineButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_EQ(presenter.panel(), nullptr);

    EXPECT_EQ(peer.ok(u"pair-failure"_s), u"Your other device declined. Start again if that wasn't meant."_s);
    EXPECT_EQ(peer.ok(u"status"_s), u"locked"_s);
    peer.ok(u"grab-unlock "_s + QwTest::artifactDir() + u"/pairing-end-to-end-declined.png"_s);
}

TEST_P(PairingEndToEndOnEitherKeyring, theRecoveryKeyUnlocksThePeerWhichThenUnlocksByItselfWhenStartedAgain)
{
    TestPeer peer(service.baseUrl(), {}, GetParam());
    EXPECT_EQ(peer.ok(u"sign-in "_s + other.token), u"locked"_s);
    const QString wrong = peer.send(u"unlock-recovery AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG"_s);
    EXPECT_TRUE(wrong.startsWith(u"error "_s)) << wrong.toStdString();
    EXPECT_EQ(peer.ok(u"status"_s), u"locked"_s);

    EXPECT_EQ(peer.ok(u"unlock-recovery "_s + recoveryKey.toLower()), u"unlocked"_s);

    // Its keyring and session live in its home: a new process there (after a crash) signs in and unlocks alone.
    peer.restart();
    EXPECT_EQ(peer.ok(u"sign-in"_s), u"unlocked"_s);
    EXPECT_EQ(peer.send(u"no-such-command"_s), u"error unknown command: no-such-command"_s);
}

namespace {

// "<file>: <secret's name>" for each file under `folder` (hidden ones too) that holds a secret as it is.
QStringList filesHolding(const QString& folder, const QList<std::pair<QString, QByteArray>>& secrets)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const auto& [name, secret] : secrets) {
            if (content.contains(secret))
                holding.append(QDir(folder).relativeFilePath(file.fileName()) + u": "_s + name);
        }
    }
    return holding;
}

} // namespace

// With the system keyring the peer keeps its session token and the account key in the keyring daemon's
// files in its home, sealed by the keyring's password: nothing under its home holds either in clear, in any
// of the usual spellings, although a new process there finds both.
TEST_F(PairingEndToEnd, onTheSystemKeyringThePeersHomeHoldsNeitherTheAccountKeyNorItsTokenInClear)
{
    if (const QString missing = PrivateKeyring::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QByteArray accountKey =
        keyring->items.value(MemoryKeychain::key(u"quirewell.pairing.tests"_s, u"e2ee-account-key."_s + writer.userId));
    ASSERT_EQ(accountKey.size(), 32);
    const QByteArray token = other.token.toUtf8();
    const QList<std::pair<QString, QByteArray>> secrets{
        {u"account key"_s, accountKey},
        {u"account key in base64"_s, accountKey.toBase64()},
        {u"account key in base64url"_s,
         accountKey.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)},
        {u"account key in hex"_s, accountKey.toHex()},
        {u"account key in upper-case hex"_s, accountKey.toHex().toUpper()},
        {u"session token"_s, token},
        {u"session token in base64"_s, token.toBase64(QByteArray::OmitTrailingEquals)},
    };

    TestPeer peer(service.baseUrl(), {}, TestPeer::Keyring::system);
    askAndShowTheCodes(peer);
    approve(peer);
    peer.quit();
    peer.restart();
    EXPECT_EQ(peer.ok(u"sign-in"_s), u"unlocked"_s);
    peer.quit();

    // The keyring daemon's files are in the home searched, so the search covers where the secrets went.
    EXPECT_FALSE(QDir(peer.home() + u"/.local/share/keyrings"_s).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(filesHolding(peer.home(), secrets).join(u"; "_s).toStdString(), "");
}
