// quirewell-shared-harness: one writer's application instance with one shared script open in a real
// shared session and its document window, offscreen, for tests and benchmarks that need two writers on two
// computers. HOME and the XDG folders are the caller's (each instance its own); the store lives there. The
// writer's account has encryption set up at the service (the caller's part); its account key comes from
// the seed.
//
//   quirewell-shared-harness --service URL --token T --user ID --document ID [--seed N] [--clock manual|system]
//                            [--share OWNER-EMAIL [--invite EMAIL]... [--script FILE]]
//
// With --share it first shares the script as its owner (the lines of FILE, a JSON array of [type, text]
// pairs, when given), then invites the others through its session. It
// reads one command per line on stdin and answers each with one line on stdout, in order ("ok ..." or
// "error ..."); its first line is "ready" once the session is open and its window made (the window shows
// the script, or the card while the script's key is awaited), or "error ..." when it could not open it. "quit" or
// the end of stdin closes the script and ends it. Commands: SharedHarnessCommands.cpp.

#include "SharedHarnessCommands.h"
#include "SharedHarnessMessages.h"
#include "SharedHarnessScript.h"
#include "SharedHarnessSession.h"
#include "support/line-commands/LineCommandRunner.h"

#include "platform/PluralText.h"
#include "shared_session/NativeSharedSession.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void answer(const QString& line)
{
    LineCommandRunner::answer(line);
}

QCoro::Task<LineCommandRunner::Answer> runCommand(std::shared_ptr<SharedHarnessSession> session,
                                                  std::shared_ptr<SharedHarnessCommands> commands, QString line)
{
    const QString name = line.section(u' ', 0, 0).trimmed();
    const QString argument = line.section(u' ', 1);
    if (name == "quit"_L1) {
        co_await session->close();
        answer(u"ok"_s);
        QApplication::exit(0);
        co_return LineCommandRunner::Answer{{}, true};
    }
    auto running = commands->run(name, argument);
    const QString reply = co_await std::move(running);
    co_return LineCommandRunner::Answer{reply, false};
}

QCoro::Task<void> start(SharedHarnessOptions options, QString owner, QStringList invitees,
                        std::shared_ptr<SharedHarnessSession>& session, std::unique_ptr<LineCommandRunner>& runner)
{
    if (!owner.isEmpty()) {
        auto sharing = shareHarnessScript(options, owner);
        const auto shared = co_await sharing;
        if (!shared) {
            answer(u"error "_s + shared.error());
            QApplication::exit(1);
            co_return;
        }
    }
    session = std::make_shared<SharedHarnessSession>(options);
    auto beginning = session->begin();
    const auto begun = co_await beginning;
    if (!begun) {
        answer(u"error "_s + begun.error());
        QApplication::exit(1);
        co_return;
    }
    if (!invitees.isEmpty()) {
        auto inviting = session->session()->invite(invitees, NativeInviteRole::editor);
        const auto invited = co_await inviting;
        if (!invited) {
            answer(u"error the invitation was refused"_s);
            QApplication::exit(1);
            co_return;
        }
    }
    auto commands = std::make_shared<SharedHarnessCommands>(session);
    runner = std::make_unique<LineCommandRunner>(
        [session, commands](QString line) { return runCommand(session, commands, std::move(line)); });
    runner->readStandardInput();
    answer(u"ready"_s);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SharedHarnessMessages::startCounting();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(u"Quirewell"_s);
    QApplication::setApplicationName(u"Quirewell"_s);
    PluralText::installEnglishPlurals();
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    const QCommandLineOption service(u"service"_s, u"The service's base URL."_s, u"url"_s);
    const QCommandLineOption token(u"token"_s, u"The writer's session token."_s, u"token"_s);
    const QCommandLineOption user(u"user"_s, u"The writer's user id."_s, u"id"_s);
    const QCommandLineOption document(u"document"_s, u"The shared script's id."_s, u"id"_s);
    const QCommandLineOption seed(u"seed"_s, u"Seed of the writer's account key."_s, u"n"_s, u"0"_s);
    const QCommandLineOption clock(u"clock"_s, u"manual or system."_s, u"kind"_s, u"manual"_s);
    const QCommandLineOption share(u"share"_s, u"Share the script first, as this owner."_s, u"email"_s);
    const QCommandLineOption invite(u"invite"_s, u"Invite this address when sharing."_s, u"email"_s);
    const QCommandLineOption script(u"script"_s, u"The lines to share: [type, text] pairs in JSON."_s, u"file"_s);
    parser.addOptions({service, token, user, document, seed, clock, share, invite, script});
    parser.process(application);
    for (const QCommandLineOption& needed : {service, token, user, document}) {
        if (!parser.isSet(needed)) {
            answer(u"error missing --"_s + needed.names().first());
            return 2;
        }
    }
    SharedHarnessOptions options;
    options.service = QUrl(parser.value(service));
    options.token = parser.value(token);
    options.userId = parser.value(user);
    options.documentId = parser.value(document);
    options.keySeed = parser.value(seed).toUInt();
    options.manualClock = parser.value(clock) != "system"_L1;
    options.scriptFile = parser.value(script);

    std::shared_ptr<SharedHarnessSession> session;
    std::unique_ptr<LineCommandRunner> runner;
    start(options, parser.value(share), parser.values(invite), session, runner);
    const int status = QApplication::exec();
    // The reader may still be blocked on stdin: leave without unwinding what it points at.
    std::fflush(stdout);
    std::_Exit(status);
}
