// The account key, the recovery key and the session token stay out of every file and log: after a setup,
// an unlock by recovery key and a few failed calls, none of them is found, raw or as text, in the data
// folder, the settings, the support log, the program's log output or the service's data file.
#include "EncryptionControllerFixture.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "platform/Defaults.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QMutex logLock;
QByteArray logOutput;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QMutexLocker locked(&logLock);
    logOutput += message.toUtf8() + '\n';
}

struct ServiceFolder {
    QTemporaryDir folder;
};

class EncryptionSecretsTest : protected ServiceFolder, public EncryptionControllerTest {
protected:
    EncryptionSecretsTest()
        : EncryptionControllerTest({folder.filePath(u"service.sqlite"_s), true})
    {}

    // Every file under `root`, whole.
    static QList<QPair<QString, QByteArray>> filesUnder(const QString& root)
    {
        QList<QPair<QString, QByteArray>> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.append({file.fileName(), file.readAll()});
        }
        return files;
    }
};

TEST_F(EncryptionSecretsTest, NoSecretIsWrittenAnywhere)
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    Defaults defaults(dataFolder + u"/settings.ini"_s);
    NativeSupportLog supportLog(&defaults);
    m_clientLog = &supportLog;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString recoveryKey = setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    m_service.addFault({.method = "GET", .path = "/api/encryption/methods/*", .status = 500});
    run(b->unlock(recoveryKey));
    run(b->unlock(recoveryKey));
    qInstallMessageHandler(previous);
    ASSERT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
    ASSERT_FALSE(supportLog.entries().isEmpty()); // the failed call was logged

    QByteArray raw = a->accountKey()->rawRepresentation();
    const QList<QByteArray> secrets = {
        raw,
        E2EEBytes::base64URL(raw).toUtf8(),
        raw.toBase64(),
        recoveryKey.toUtf8(),
        Controller::normalized(recoveryKey).toUtf8(),
        a.credentials->token()->toUtf8(),
        b.credentials->token()->toUtf8(),
    };
    E2EEBytes::wipe(raw);
    QList<QPair<QString, QByteArray>> places = filesUnder(QDir::homePath()) + filesUnder(folder.path());
    places.append({u"log output"_s, logOutput});
    ASSERT_FALSE(filesUnder(folder.path()).isEmpty()); // the service's data file is there

    for (const auto& [place, contents] : places) {
        for (int i = 0; i < secrets.size(); ++i)
            EXPECT_FALSE(contents.contains(secrets[i])) << "secret " << i << " found in " << place.toStdString();
    }
}

} // namespace
