/*
 * Seals a script key into a member box in C++ and has a Python script open it in a separate
 * process, with the request sent as JSON on standard input and the key read back from standard
 * output.
 */
#include "KeyringSupport.h"

#include "support/TestPaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

// A box sealed here, for a recipient whose id holds non-ASCII text, opened by an independent reader.
TEST(MemberBoxInterop, ABoxMadeHereOpensInPythonCryptography)
{
    const QString python = u"/usr/bin/python3"_qs;
    QProcess probe;
    probe.start(python, {u"-c"_qs, u"import cryptography"_qs});
    // waitForFinished() also returns false when the program could not start, so a computer with no
    // Python at that path skips the test too.
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-cryptography is not installed (scripts/install-deps installs it)";

    const TestMember sender = TestMember::make(u"user-sam"_qs);
    const TestMember recipient = TestMember::make(u"user-zoë"_qs);
    const E2EEKey key = freshScriptKey();
    const QString document = u"quirewell-0b0e3a4c-5d2f-4c1e-9a77-1f0c2d3e4f50"_qs;
    const QByteArray box = boxBytes(key, sender, recipient, document, 7);
    const QString text = E2EEBytes::base64URL(box);
    // Unpadded base64url turns a 160-byte box into 53 groups of four characters plus two for the
    // last byte, 214 in all.
    ASSERT_EQ(text.size(), 214);

    QByteArray privateRaw = recipient.privateKey.raw();
    const QJsonObject request{{u"recipientPrivate"_qs, E2EEBytes::base64URL(privateRaw)},
                              {u"box"_qs, text},
                              {u"sender"_qs, sender.userId},
                              {u"recipient"_qs, recipient.userId},
                              {u"document"_qs, document},
                              {u"generation"_qs, 7}};
    E2EEBytes::wipe(privateRaw);
    QProcess reader;
    reader.start(python, {QwTest::sourceDir() + u"/tests/shared_keys/open_member_box.py"_qs});
    reader.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Closing the channel lets the reader see the end of its input once the buffered request is
    // written.
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished());
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QByteArray raw = key.raw();
    EXPECT_EQ(QString::fromLatin1(reader.readAllStandardOutput().trimmed()), E2EEBytes::base64URL(raw));
}
