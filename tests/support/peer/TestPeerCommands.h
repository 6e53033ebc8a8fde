#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class TestPeerSession;

// One line command of the test peer: its first word, and what it does with the rest of the line. Every
// command answers exactly one line: "ok" with what it found, or "error" with why not.
struct TestPeerCommand {
    QString name;
    std::function<QCoro::Task<QString>(TestPeerSession& session, QString argument)> run;

    static QString ok(const QString& text = {});
    static QString error(const QString& text);
};

// Every command the peer knows. A group of commands lives in a file of its own and is listed once, in
// TestPeerCommands.cpp.
QList<TestPeerCommand> testPeerCommands();

// The groups.
QList<TestPeerCommand> testPeerAccountCommands();
QList<TestPeerCommand> testPeerPairingCommands();
QList<TestPeerCommand> testPeerCloudCommands();
