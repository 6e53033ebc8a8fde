// quirewell-test-peer: the application without windows, for tests that need a second computer. HOME and the
// XDG folders are the test's; QUIREWELL_API_URL points at the reference service. It reads one command per
// line on stdin and answers each with one line on stdout, in order; "quit" or the end of stdin ends it.
// Its first line is "ready <process id>".
#include "FileKeychain.h"
#include "TestPeerCommands.h"
#include "TestPeerSession.h"

#include "service/NativeKeychain.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QQueue>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

void answer(QString line)
{
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs the commands one after another: a line waits until the command before it has answered.
class CommandRunner : public QObject {
public:
    explicit CommandRunner(TestPeerSession& session)
        : m_session(session)
    {
        for (TestPeerCommand& command : testPeerCommands())
            m_commands.insert(command.name, std::move(command));
    }

    void received(const QString& line)
    {
        m_lines.enqueue(line);
        if (!m_running)
            next();
    }

    void endOfInput()
    {
        m_lines.enqueue(u"quit"_s);
        if (!m_running)
            next();
    }

private:
    void next()
    {
        if (m_lines.isEmpty())
            return;
        m_running = true;
        run(m_lines.dequeue());
    }

    QCoro::Task<void> run(QString line)
    {
        const QString trimmed = line.trimmed();
        const QString name = trimmed.section(u' ', 0, 0);
        const QString argument = trimmed.section(u' ', 1).trimmed();
        if (name == "quit"_L1) {
            answer(TestPeerCommand::ok());
            QApplication::exit(0);
            co_return;
        }
        const auto found = m_commands.constFind(name);
        if (found == m_commands.cend()) {
            answer(TestPeerCommand::error(u"unknown command: "_s + name));
        } else {
            const QPointer self(this);
            const QString reply = co_await found->run(m_session, argument);
            if (!self)
                co_return;
            answer(reply);
        }
        m_running = false;
        next();
    }

    TestPeerSession& m_session;
    QHash<QString, TestPeerCommand> m_commands;
    QQueue<QString> m_lines;
    bool m_running = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(u"Quirewell"_s);
    QApplication::setApplicationName(u"Quirewell"_s);
    QApplication::setQuitOnLastWindowClosed(false);

    // The system keyring is process-wide and may be missing here: each peer keeps its own in its home,
    // unless the test gave it a private one (TestPeer::Keyring::system), which the application then uses
    // as it stands.
    if (qEnvironmentVariable("QW_TEST_PEER_KEYRING") != "system"_L1)
        NativeKeychain::setBackend(std::make_shared<FileKeychain>(QDir::homePath() + u"/.quirewell-test-peer/keyring.json"_s));

    TestPeerSession session;
    CommandRunner runner(session);
    // Blocking reads stay off the main thread; each line is handed over in order.
    std::thread reader([&runner] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(&runner, [&runner, text] { runner.received(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&runner, [&runner] { runner.endOfInput(); }, Qt::QueuedConnection);
    });
    reader.detach();

    // Its process id: under a private keyring the test's child is the session around it, not the peer.
    answer(u"ready "_s + QString::number(QApplication::applicationPid()));
    const int status = QApplication::exec();
    // The reader may still be blocked on stdin: leave without unwinding what it points at.
    std::fflush(stdout);
    std::_Exit(status);
}
