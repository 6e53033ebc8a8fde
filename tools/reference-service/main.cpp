/*
 * Starts the service on the loopback address and runs it until a stop signal arrives. Options are
 * checked first, then the store is opened, the server listens and the signal handlers are set, and
 * only then is the bound port printed. Exit code 2 means a bad port, 1 that the data or the port
 * couldn't be opened.
 */
#include "ReferenceServer.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler receives no context. The handler writes to end 1 and the event
// loop watches end 0.
int signalSockets[2] = {-1, -1};

// A stop request ends the event loop, so the data file is closed like on any other exit.
void onStopSignal(int)
{
    // write() may be called inside a signal handler, while Qt functions such as quit() may not, so
    // the byte carries the request into the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[1], &byte, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quirewell-reference-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A loopback stand-in for the Quirewell Cloud service."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("SQLite file for the state; in memory without."),
                                  QStringLiteral("file"));
    const QCommandLineOption control(QStringLiteral("test-control"),
                                     QStringLiteral("Enable the test-control endpoint (faults, request log, clock)."));
    const QCommandLineOption maxDocument(QStringLiteral("max-document-bytes"),
                                         QStringLiteral("Refuse sealed saves with a larger body (413); 0: no limit."),
                                         QStringLiteral("bytes"), QStringLiteral("0"));
    parser.addOptions({port, data, control, maxDocument});
    parser.process(app);

    bool portIsNumber = false;
    const uint portValue = parser.value(port).toUInt(&portIsNumber);
    // The range is checked before the cast to quint16, which would silently turn 70000 into 4464.
    if (!portIsNumber || portValue > 65535) {
        std::fprintf(stderr, "quirewell-reference-service: --port takes a number from 0 to 65535\n");
        return 2;
    }

    // Declared before the server, so it is destroyed after it.
    Store store;
    QString error;
    if (!store.open(parser.value(data), &error)) {
        std::fprintf(stderr, "quirewell-reference-service: cannot open the data: %s\n", qPrintable(error));
        return 1;
    }
    ReferenceServer server(store, parser.isSet(control));
    server.setMaxDocumentBytes(parser.value(maxDocument).toLongLong());
    const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(portValue));
    if (bound == 0) {
        std::fprintf(stderr, "quirewell-reference-service: cannot listen on 127.0.0.1:%u\n", portValue);
        return 1;
    }
    // With --port 0 the real number is known only once listening has succeeded.
    server.setPort(bound);

    // The handlers are installed only once the pair and its notifier exist; if the pair can't be
    // made, the signals keep their previous handling.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) == 0) {
        auto* stop = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, &app);
        QObject::connect(stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onStopSignal);
        std::signal(SIGINT, onStopSignal);
    }
    std::printf("%u\n", unsigned(bound));
    // Output to a pipe is buffered and exec() blocks, so without the flush a launching process
    // could wait for the port indefinitely.
    std::fflush(stdout);
    return app.exec();
}
