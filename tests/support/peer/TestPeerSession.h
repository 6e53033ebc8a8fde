#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class EncryptionUnlockView;
class NativeAccessController;
class NativeCloudCredentialStore;
class NativeEncryptionController;
class NativeKeychainBackend;
class QuirewellAssembly;

// What one test peer holds: the application's account and encryption controllers (of an assembly of its
// own) over its private home, and the unlock screen as the writer would use it, made but never shown.
// Commands reach everything through here; a command group keeps its own state with state<T>().
class TestPeerSession : public QObject {
    Q_OBJECT

public:
    // Over `keyring`; none: the system keyring.
    explicit TestPeerSession(std::shared_ptr<NativeKeychainBackend> keyring);
    ~TestPeerSession() override;

    // Makes the account controller (its launch restore reads the stored session token) and the encryption
    // controller on first use.
    NativeAccessController& access();
    NativeEncryptionController& encryption();
    EncryptionUnlockView& unlockView();
    bool hasStarted() const { return m_started; }
    // The session token's store of the peer's assembly.
    NativeCloudCredentialStore& credentials();

    // The state of a command group (any default-constructible type of its own), made on first use and
    // kept for the life of the peer.
    template<class State> State& state()
    {
        std::shared_ptr<void>& slot = m_states[std::type_index(typeid(State))];
        if (!slot)
            slot = std::make_shared<State>();
        return *static_cast<State*>(slot.get());
    }

    // Whether `condition` held within `timeout`; checked at once, then while the event loop runs.
    static QCoro::Task<bool> waitUntil(std::function<bool()> condition,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    bool m_started = false;
    // The application's objects, of which the peer uses the account and encryption controllers.
    std::unique_ptr<QuirewellAssembly> m_assembly;
    std::unique_ptr<EncryptionUnlockView> m_unlockView;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

// The encryption status as one word ("locked", "unlocked", "needsSetup" …); "unavailable: <text>".
QString statusWord(const NativeEncryptionController& controller);
