#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class EncryptionUnlockView;
class NativeAccessController;
class NativeEncryptionController;

// What one test peer holds: the application's account and encryption controllers over its private home,
// and the unlock screen as the writer would use it, made but never shown. Commands reach everything
// through here; a command group that needs more state adds it here.
class TestPeerSession : public QObject {
    Q_OBJECT

public:
    TestPeerSession();
    ~TestPeerSession() override;

    // Makes the account controller (its launch restore reads the stored session token) and the encryption
    // controller on first use.
    NativeAccessController& access();
    NativeEncryptionController& encryption();
    EncryptionUnlockView& unlockView();
    bool hasStarted() const { return m_started; }

    // Whether `condition` held within `timeout`; checked at once, then while the event loop runs.
    static QCoro::Task<bool> waitUntil(std::function<bool()> condition,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    bool m_started = false;
    std::unique_ptr<EncryptionUnlockView> m_unlockView;
};

// The encryption status as one word ("locked", "unlocked", "needsSetup" …); "unavailable: <text>".
QString statusWord(const NativeEncryptionController& controller);
