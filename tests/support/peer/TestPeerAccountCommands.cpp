// Signing in with a token the test made, the encryption status, unlocking with a recovery key on the
// unlock screen, and a picture of that screen.
#include "TestPeerCommands.h"
#include "TestPeerSession.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionUnlockView.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using Command = TestPeerCommand;

namespace {

// "sign-in [token]": stores the token (none: the one kept from an earlier run on this home) and starts the
// application's account and encryption controllers; answers the encryption status once it is known.
QCoro::Task<QString> signIn(TestPeerSession& session, QString token)
{
    if (session.hasStarted())
        co_return Command::error(u"already signed in"_s);
    if (!token.isEmpty()) {
        if (auto stored = session.credentials().storeSessionToken(token); !stored)
            co_return Command::error(stored.error().messageText());
    }
    NativeAccessController& access = session.access();
    if (!co_await TestPeerSession::waitUntil([&] { return access.hasCompletedInitialRestore(); })
        || !access.signedInAccount())
        co_return Command::error(u"not signed in"_s);
    NativeEncryptionController& encryption = session.encryption();
    co_await encryption.refresh();
    co_return Command::ok(statusWord(encryption));
}

QCoro::Task<QString> encryptionStatus(TestPeerSession& session, QString)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    co_return Command::ok(statusWord(session.encryption()));
}

// "wait-status <word>": until the encryption status reads so.
QCoro::Task<QString> waitStatus(TestPeerSession& session, QString word)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    NativeEncryptionController& encryption = session.encryption();
    if (!co_await TestPeerSession::waitUntil([&] { return statusWord(encryption) == word; }))
        co_return Command::error(statusWord(encryption));
    co_return Command::ok(word);
}

// "unlock-recovery <key>": typed into the unlock screen's field, then Unlock; answers the status, or the
// error the screen shows.
QCoro::Task<QString> unlockWithRecoveryKey(TestPeerSession& session, QString key)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    NativeEncryptionController& encryption = session.encryption();
    EncryptionUnlockView& view = session.unlockView();
    view.setMode(EncryptionUnlockView::Mode::recoveryKey);
    view.recoveryKeyField()->setText(key);
    if (!view.unlockButton()->isEnabled())
        co_return Command::error(u"Unlock is disabled"_s);
    view.unlockButton()->click();
    co_await TestPeerSession::waitUntil([&] {
        return !encryption.isWorking()
            && (encryption.status().is(NativeEncryptionController::Status::Kind::unlocked)
                || encryption.errorMessage());
    });
    if (view.errorText()->isVisibleTo(&view))
        co_return Command::error(view.errorText()->message());
    co_return Command::ok(statusWord(encryption));
}

// "grab-unlock <path>": the unlock screen as it stands, saved as a PNG.
QCoro::Task<QString> grabUnlock(TestPeerSession& session, QString path)
{
    if (!session.hasStarted())
        co_return Command::error(u"not signed in"_s);
    EncryptionUnlockView& view = session.unlockView();
    view.adjustSize();
    if (!view.grab().save(path))
        co_return Command::error(u"could not save "_s + path);
    co_return Command::ok(path);
}

} // namespace

QList<TestPeerCommand> testPeerAccountCommands()
{
    return {
        {u"sign-in"_s, signIn},         {u"status"_s, encryptionStatus},
        {u"wait-status"_s, waitStatus}, {u"unlock-recovery"_s, unlockWithRecoveryKey},
        {u"grab-unlock"_s, grabUnlock},
    };
}
