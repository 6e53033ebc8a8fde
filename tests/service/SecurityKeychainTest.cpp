// The system keyring for real: each test runs this program again as a child on a private session bus,
// with a Secret Service unlocked by a test password (or with no bus at all), so that no test reaches
// the keyring of the person running them.
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "platform/SecurityKeychain.h"

#include "platform/QtPrinters.h"
#include "support/PrivateKeyring.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <optional>

#include <gtest/gtest.h>

namespace {

const QString securityKeychainService = QStringLiteral("com.quirewellapp.desktop.secure.v2.tests");
const QString account = QStringLiteral("session");
const QByteArray childMode = "QW_KEYRING_CHILD";

// Runs one test of this program in a child: under a private keyring in `state`, or with none at all.
void runChild(const char* test, std::optional<PrivateKeyring::State> state, const QProcessEnvironment& extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMode), QStringLiteral("1"));
    // The child makes a private home of its own; the keyring daemon keeps its files in this one.
    environment.insert(QStringLiteral("QW_KEYRING_HOME"), QDir::homePath());
    PrivateKeyring::prepare(environment);
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    QStringList command{QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)};
    if (state)
        command = PrivateKeyring::command(*state, command.takeFirst(), command);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForFinished(180'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

bool filesUnderHold(const QString& folder, const QByteArray& secret);

// Whether any file in either private home holds `secret` as it is.
bool filesHold(const QByteArray& secret)
{
    for (const QString& folder : {QDir::homePath(), qEnvironmentVariable("QW_KEYRING_HOME")}) {
        if (!folder.isEmpty() && filesUnderHold(folder, secret))
            return true;
    }
    return false;
}

bool filesUnderHold(const QString& folder, const QByteArray& secret)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            return true;
    }
    return false;
}

} // namespace

TEST(SecurityKeychainOnPrivateBus, keepsReplacesAndDeletesItemsInTheSecretService)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        SecurityKeychain keyring;
        const QByteArray token = "quirewell-test-token-4f1c9a";

        const auto missing = keyring.copy(securityKeychainService, account);
        const auto wrote = keyring.write("first", securityKeychainService, account, false);
        const auto replaced = keyring.write("second", securityKeychainService, account, false);
        const auto read = keyring.copy(securityKeychainService, account);
        const auto removed = keyring.remove(securityKeychainService, account);
        const auto gone = keyring.copy(securityKeychainService, account);
        const auto stored = NativeCloudCredentialStore(NativeKeychain::make(std::make_shared<SecurityKeychain>()))
                                .storeSessionToken(QString::fromLatin1(token));
        // Read by a keychain of its own, from the keyring and not from the writer's cache.
        const auto loaded =
            NativeCloudCredentialStore(NativeKeychain::make(std::make_shared<SecurityKeychain>())).loadSessionToken();

        EXPECT_EQ(missing.first, NativeKeychainBackend::itemNotFound);
        EXPECT_EQ(wrote, NativeKeychainBackend::success);
        EXPECT_EQ(replaced, NativeKeychainBackend::success);
        EXPECT_EQ(read, std::pair(NativeKeychainBackend::success, std::optional(QByteArray("second"))));
        EXPECT_EQ(removed, NativeKeychainBackend::success);
        EXPECT_EQ(gone.first, NativeKeychainBackend::itemNotFound);
        EXPECT_TRUE(stored.has_value());
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(*loaded, std::optional(QString::fromLatin1(token)));
        EXPECT_FALSE(filesHold(token));
        return;
    }
    if (const QString missing = PrivateKeyring::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    runChild("SecurityKeychainOnPrivateBus.keepsReplacesAndDeletesItemsInTheSecretService",
             PrivateKeyring::State::unlocked);
}

TEST(SecurityKeychainOnPrivateBus, withoutASecretServiceEveryAnswerIsARefusalAndNothingIsWritten)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        SecurityKeychain keyring(std::chrono::seconds(20));

        const auto wrote = keyring.write("quirewell-unkept-secret", securityKeychainService, account, false);
        const auto read = keyring.copy(securityKeychainService, account);

        EXPECT_NE(wrote, NativeKeychainBackend::success);
        EXPECT_NE(read.first, NativeKeychainBackend::success);
        EXPECT_NE(read.first, NativeKeychainBackend::itemNotFound);
        EXPECT_FALSE(filesHold("quirewell-unkept-secret"));
        return;
    }
    // Without a Secret Service on the bus.
    QProcessEnvironment noBus;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quirewell-bus"));

    runChild("SecurityKeychainOnPrivateBus.withoutASecretServiceEveryAnswerIsARefusalAndNothingIsWritten", std::nullopt,
             noBus);
}

TEST(SecurityKeychainOnPrivateBus, aLockedKeyringIsARefusal)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        SecurityKeychain keyring(std::chrono::seconds(20));

        const auto wrote = keyring.write("quirewell-unkept-secret", securityKeychainService, account, false);
        const auto read = keyring.copy(securityKeychainService, account);

        EXPECT_NE(wrote, NativeKeychainBackend::success);
        EXPECT_NE(read.first, NativeKeychainBackend::success);
        EXPECT_FALSE(filesHold("quirewell-unkept-secret"));
        return;
    }
    if (const QString missing = PrivateKeyring::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    // The daemon runs, but nobody gives it the password, and no prompt can be shown.
    runChild("SecurityKeychainOnPrivateBus.aLockedKeyringIsARefusal", PrivateKeyring::State::locked);
}
