/*
 * Reruns one GoogleTest case of the current executable in a child process and turns the child's
 * outcome into assertions in the parent. The test must ask inChild() first and call run() only in
 * the parent, or each child would start another.
 */
#include "support/ChildTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

bool ChildTest::inChild(const char* mark)
{
    return qEnvironmentVariableIsSet(mark);
}

void ChildTest::run(const char* test, const char* mark, std::function<void()> beforeExec)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mark), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (beforeExec)
        child.setChildProcessModifier(std::move(beforeExec));
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
    ASSERT_TRUE(child.waitForStarted(30'000));
    // A bound for a child that hangs, not the test's condition: the child reports its own failures.
    const bool finished = child.waitForFinished(300'000);
    // Read before the assertions so that every failure below can show the child's merged output.
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter that matches no test still exits with 0, so the exit code alone would not prove
    // that the test ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
