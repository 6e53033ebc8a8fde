/*
 * Checks that launches sharing a socket path settle which one is the application. claim() makes
 * the first launch the primary, which listens; a later one passes its request over the socket, and
 * the primary emits requestReceived. The tests also cover a leftover file, a listener that does
 * not answer, and malformed input.
 */
#include "app/QuirewellSingleInstance.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using Role = QuirewellSingleInstance::Role;

namespace {

class QuirewellSingleInstanceTest : public ::testing::Test {
protected:
    // Declared before path, whose initialiser uses it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quirewell.socket"));
};

} // namespace

TEST_F(QuirewellSingleInstanceTest, aSecondLaunchHandsItsRequestToTheFirst)
{
    QuirewellSingleInstance first(path);
    QuirewellSingleInstance second(path);
    QSignalSpy received(&first, &QuirewellSingleInstance::requestReceived);
    const QuirewellOpenRequest request{{QUrl::fromLocalFile(QStringLiteral("/home/w/Pilot.qwg")),
                                        QUrl(QStringLiteral("quirewell://cloud.example.test/documents/x"))}};

    // The first claim must be finished before the second starts, or there would be nobody to hand
    // over to.
    EXPECT_EQ(waitForTask(first.claim({})), Role::primary);
    EXPECT_EQ(waitForTask(second.claim(request)), Role::handedOver);

    EXPECT_TRUE(first.isListening());
    EXPECT_FALSE(second.isListening());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].value<QuirewellOpenRequest>(), request);

    EXPECT_EQ(waitForTask(second.claim({})), Role::handedOver); // asking for the application again
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[1][0].value<QuirewellOpenRequest>().urls.isEmpty());
}

TEST_F(QuirewellSingleInstanceTest, theSocketIsTheUsersAlone)
{
    QuirewellSingleInstance instance(path);

    ASSERT_EQ(waitForTask(instance.claim({})), Role::primary);

    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask leaves out the owner's bits, so any remaining bit would let others in.
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
}

TEST_F(QuirewellSingleInstanceTest, aSocketLeftByAnEndedLaunchIsTakenOver)
{
    {
        // A plain file stands at the path with nobody listening behind it.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    QuirewellSingleInstance instance(path);

    EXPECT_EQ(waitForTask(instance.claim({})), Role::primary);
    EXPECT_TRUE(instance.isListening());
}

TEST_F(QuirewellSingleInstanceTest, aRunningApplicationThatDoesNotAnswerIsNotReplaced)
{
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(path));
    QuirewellSingleInstance second(path);

    // The connection succeeds but no answer comes within 50 ms. The result must be failed, not
    // primary, since the path is still in use.
    EXPECT_EQ(waitForTask(second.claim({}, std::chrono::milliseconds(50))), Role::failed);
    EXPECT_FALSE(second.isListening());
}

TEST_F(QuirewellSingleInstanceTest, refusesOversizedAndUnreadableRequests)
{
    QuirewellSingleInstance first(path);
    ASSERT_EQ(waitForTask(first.claim({})), Role::primary);
    QSignalSpy received(&first, &QuirewellSingleInstance::requestReceived);

    // Read as big-endian numbers, the first four bytes give 4294967295 in one payload and 5, the
    // length of "hello", in the other. The explicit 9 is needed because the literal starts with a
    // zero byte.
    for (const QByteArray& payload : {QByteArray(4, '\xff'), QByteArray("\0\0\0\x05hello", 9)}) {
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(1000));
        // Set up before writing, so the disconnect cannot be missed.
        QSignalSpy disconnected(&peer, &QLocalSocket::disconnected);
        peer.write(payload);
        peer.flush();
        EXPECT_TRUE(disconnected.wait(1000));
        EXPECT_EQ(peer.readAll(), QByteArray());
    }
    EXPECT_EQ(received.size(), 0);
}
