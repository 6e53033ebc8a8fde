// quirewell-test-peer: the application without windows, for tests that need a second computer. HOME and the
// XDG folders are the test's; QUIREWELL_API_URL points at the reference service. It reads one command per
// line on stdin and answers each with one line on stdout, in order; "quit" or the end of stdin ends it.
// Its first line is "ready <process id>".
#include "FileKeychain.h"
#include "TestPeerCommands.h"
#include "TestPeerSession.h"
#include "support/line-commands/LineCommandRunner.h"

#include "platform/PluralText.h"

#include <QApplication>
#include <QDir>
#include <QHash>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<LineCommandRunner::Answer>
runCommand(TestPeerSession& session, std::shared_ptr<const QHash<QString, TestPeerCommand>> commands, QString line)
{
    const QString trimmed = line.trimmed();
    const QString name = trimmed.section(u' ', 0, 0);
    const QString argument = trimmed.section(u' ', 1).trimmed();
    if (name == "quit"_L1) {
        LineCommandRunner::answer(TestPeerCommand::ok());
        QApplication::exit(0);
        co_return LineCommandRunner::Answer{{}, true};
    }
    const auto found = commands->constFind(name);
    if (found == commands->cend())
        co_return LineCommandRunner::Answer{TestPeerCommand::error(u"unknown command: "_s + name), false};
    auto running = found->run(session, argument);
    const QString reply = co_await std::move(running);
    co_return LineCommandRunner::Answer{reply, false};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(u"Quirewell"_s);
    QApplication::setApplicationName(u"Quirewell"_s);
    PluralText::installEnglishPlurals();
    QApplication::setQuitOnLastWindowClosed(false);

    // The system keyring may be missing here: each peer keeps its own in its home, unless the test gave it a
    // private one (TestPeer::Keyring::system), which the application then uses as it stands.
    std::shared_ptr<NativeKeychainBackend> keyring;
    if (qEnvironmentVariable("QW_TEST_PEER_KEYRING") != "system"_L1)
        keyring = std::make_shared<FileKeychain>(QDir::homePath() + u"/.quirewell-test-peer/keyring.json"_s);

    TestPeerSession session(std::move(keyring));
    auto commands = std::make_shared<QHash<QString, TestPeerCommand>>();
    for (TestPeerCommand& command : testPeerCommands())
        commands->insert(command.name, std::move(command));
    LineCommandRunner runner([&session, commands = std::shared_ptr<const QHash<QString, TestPeerCommand>>(commands)](
                                 QString line) { return runCommand(session, commands, std::move(line)); });
    runner.readStandardInput();

    // Its process id: under a private keyring the test's child is the session around it, not the peer.
    LineCommandRunner::answer(u"ready "_s + QString::number(QApplication::applicationPid()));
    const int status = QApplication::exec();
    // The reader may still be blocked on stdin: leave without unwinding what it points at.
    std::fflush(stdout);
    std::_Exit(status);
}
