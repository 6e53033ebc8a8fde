/*
 * Hands out the application's controllers through a chain of calls, so asking for a later one
 * brings up those before it: unlockView() asks encryption(), which asks access(). The assembly is
 * built with the session, the unlock screen on first request. waitUntil() lets commands wait on
 * such state while events run.
 */
#include "TestPeerSession.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellEncryption.h"
#include "crypto_screens/EncryptionUnlockView.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>

using namespace std::chrono_literals;

TestPeerSession::TestPeerSession(std::shared_ptr<NativeKeychainBackend> keyring)
    : m_assembly(std::make_unique<QuirewellAssembly>(QuirewellAppEdges{.keyring = std::move(keyring)}))
{}

// Defaulted here, where the types the header only forward-declares are complete, as unique_ptr
// needs to delete them.
TestPeerSession::~TestPeerSession() = default;

NativeCloudCredentialStore& TestPeerSession::credentials()
{
    return m_assembly->credentials();
}

NativeAccessController& TestPeerSession::access()
{
    // Set through encryption() and a first unlockView() too, but not through credentials().
    m_started = true;
    return m_assembly->account().controller();
}

NativeEncryptionController& TestPeerSession::encryption()
{
    access();
    return m_assembly->encryption().controller();
}

EncryptionUnlockView& TestPeerSession::unlockView()
{
    if (!m_unlockView)
        m_unlockView = std::make_unique<EncryptionUnlockView>(encryption());
    return *m_unlockView;
}

QCoro::Task<bool> TestPeerSession::waitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // Looked at only after the condition has failed, so a zero timeout still gets one check.
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(20ms);
    }
    co_return true;
}

QString statusWord(const NativeEncryptionController& controller)
{
    using Kind = NativeEncryptionController::Status::Kind;
    const auto& status = controller.status();
    switch (status.kind) {
    case Kind::unavailable:
        return QStringLiteral("unavailable: ") + status.message;
    case Kind::inactive:
        return QStringLiteral("inactive");
    case Kind::notOffered:
        return QStringLiteral("notOffered");
    case Kind::checking:
        return QStringLiteral("checking");
    case Kind::needsSetup:
        return QStringLiteral("needsSetup");
    case Kind::locked:
        return QStringLiteral("locked");
    case Kind::unlocked:
        return QStringLiteral("unlocked");
    // Leaves the switch for the return below, which also covers a value outside the listed kinds.
    case Kind::updateRequired:
        break;
    }
    return QStringLiteral("updateRequired");
}
