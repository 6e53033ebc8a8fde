// Asking another device for the account key from the unlock screen, as the writer does on a locked
// computer, and reading what the screen shows while it waits.
#include "TestPeerCommands.h"
#include "TestPeerSession.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionUnlockView.h"
#include "crypto_screens/PairingCodeText.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using Command = TestPeerCommand;

namespace {

bool failureShown(EncryptionUnlockView& view)
{
    return view.failureText()->isVisibleTo(&view) && !view.failureText()->text().isEmpty();
}

// "pair-request": "Approve from your other device"; answers once the service holds the request.
QCoro::Task<QString> request(TestPeerSession& session, QString)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    NativeEncryptionController& encryption = session.encryption();
    EncryptionUnlockView& view = session.unlockView();
    if (!view.approveOption()->isEnabled())
        co_return Command::error(u"the options are disabled"_s);
    view.approveOption()->click();
    co_await TestPeerSession::waitUntil([&] { return !encryption.isWorking(); });
    if (encryption.errorMessage())
        co_return Command::error(*encryption.errorMessage());
    if (!encryption.pairingRequest())
        co_return Command::error(u"no request"_s);
    co_return Command::ok(view.waitingText()->text());
}

// "pair-code": the code the screen shows once the other device has answered; the failure text if it ended.
QCoro::Task<QString> code(TestPeerSession& session, QString)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    EncryptionUnlockView& view = session.unlockView();
    co_await TestPeerSession::waitUntil([&] { return view.codeText()->isVisibleTo(&view) || failureShown(view); });
    if (failureShown(view))
        co_return Command::error(view.failureText()->text());
    if (!view.codeText()->isVisibleTo(&view))
        co_return Command::error(u"no code yet"_s);
    co_return Command::ok(view.codeText()->text());
}

// "pair-failure": the text the screen shows once the request has ended without the key.
QCoro::Task<QString> failure(TestPeerSession& session, QString)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    EncryptionUnlockView& view = session.unlockView();
    if (!co_await TestPeerSession::waitUntil([&] { return failureShown(view); }))
        co_return Command::error(u"no failure shown"_s);
    co_return Command::ok(view.failureText()->text());
}

} // namespace

QList<TestPeerCommand> testPeerPairingCommands()
{
    return {
        {u"pair-request"_s, request},
        {u"pair-code"_s, code},
        {u"pair-failure"_s, failure},
    };
}
