/*
 * Builds the one-line replies of the peer and joins the account, pairing and cloud groups, in that
 * order, into a single list.
 */
#include "TestPeerCommands.h"

QString TestPeerCommand::ok(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text;
}

QString TestPeerCommand::error(const QString& text)
{
    return QStringLiteral("error ") + text;
}

QList<TestPeerCommand> testPeerCommands()
{
    QList<TestPeerCommand> commands;
    for (const auto& group : {testPeerAccountCommands, testPeerPairingCommands, testPeerCloudCommands})
        commands += group();
    return commands;
}
