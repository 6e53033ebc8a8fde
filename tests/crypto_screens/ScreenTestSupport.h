#pragma once

#include "service/NativeCloudAPIClient.h"

#include "service/encryption/NativeEncryptionController.h"
#include "support/AccessFakes.h"
#include "support/TestPaths.h"
#include "service/NativeKeychain.h"
#include "support/MemoryKeychain.h"

#include <QApplication>
#include <QWidget>

#include <memory>

// Sets the controller's published values directly, as its own operations would, so each screen state can
// be shown without a service.
class NativeEncryptionControllerTesting {
public:
    using Controller = NativeEncryptionController;

    explicit NativeEncryptionControllerTesting(Controller& controller)
        : m_controller(controller)
    {}

    void setStatus(Controller::Status::Kind kind) { m_controller.setStatus(Controller::Status::of(kind)); }
    void setAccount(const std::optional<NativeEncryptionAccount>& account) { m_controller.setAccount(account); }
    void setSheet(std::optional<Controller::Sheet> sheet) { m_controller.setSheet(sheet); }
    void setStage(const Controller::SetupStage& stage) { m_controller.setSetupStage(stage); }
    void setError(std::optional<QString> message, std::optional<QString> code = std::nullopt)
    {
        m_controller.setErrorMessage(message);
        m_controller.setErrorSupportCode(code);
    }
    void setWorking(bool working) { m_controller.setIsWorking(working); }
    void setPairingRequest(const std::optional<Controller::PairingRequest>& request)
    {
        m_controller.setPairingRequest(request);
    }
    void setIdentity(std::optional<Controller::Identity> identity) { m_controller.m_identityInUse = identity; }
    // A pending recovery as prepareRecoveryKey() leaves it, without a real wrap.
    void setPending(const QString& formatted)
    {
        m_controller.m_pendingRecovery = Controller::PendingRecovery{formatted, QByteArrayLiteral("wrap")};
    }
    void setHoldsAccountKey(bool holds);
    void setStatus(const Controller::Status& status) { m_controller.setStatus(status); }
    void setPairingApproval(const std::optional<Controller::PairingApproval>& approval)
    {
        m_controller.setPairingApproval(approval);
    }
    void setApprovalError(std::optional<QString> message, std::optional<QString> code)
    {
        m_controller.setApprovalError(message);
        m_controller.setApprovalSupportCode(code);
    }
    void setUnavailableSupportCode(std::optional<QString> code) { m_controller.setUnavailableSupportCode(code); }
    void setOlderScripts(const Controller::OlderScripts& state) { m_controller.setOlderScripts(state); }
    void setOlderScriptsCardHidden(bool hidden) { m_controller.setOlderScriptsCardHidden(hidden); }

private:
    Controller& m_controller;
};

namespace ScreenTest {

inline const QString key = QStringLiteral("7K2Q-FM9X-WA3T-HB6N-R4DC-8VJE-P0SY");

inline NativeEncryptionAccount::Method method(const QString& id, const QString& kind)
{
    NativeEncryptionAccount::Method result;
    result.id = id;
    result.kindName = kind;
    return result;
}

// An encrypted account with the given methods and a check value.
inline NativeEncryptionAccount account(QList<NativeEncryptionAccount::Method> methods)
{
    NativeEncryptionAccount result;
    result.state = NativeEncryptionAccount::State::encrypted;
    result.amkId = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA");
    result.amkCheck = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    result.methods = std::move(methods);
    return result;
}

// A controller with a signed-in writer and a session token, and nothing more.
struct Fixture {
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::unique_ptr<NativeEncryptionController> controller;
    std::unique_ptr<NativeEncryptionControllerTesting> testing;

    Fixture()
    {
        credentials->storeSessionToken(QStringLiteral("token"));
        NativeEncryptionController::Services services;
        services.keychain = NativeKeychain::make(std::make_shared<MemoryKeychain>());
        services.credentials = credentials;
        // A service nobody answers on: a refresh (a library window showing the cloud asks for one) fails
        // as offline instead of reaching no client at all.
        services.api = std::make_shared<NativeCloudAPIClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), nullptr,
                                                              NativeCloudAPIClient::Reports{});
        services.identity = [] {
            return std::optional<NativeEncryptionController::Identity>({"u1", "writer@example.com"});
        };
        controller = std::make_unique<NativeEncryptionController>(std::move(services));
        testing = std::make_unique<NativeEncryptionControllerTesting>(*controller);
        testing->setIdentity(NativeEncryptionController::Identity{"u1", "writer@example.com"});
    }
};

// A picture of the screen at its own size, for people to look at.
inline void snapshot(QWidget& widget, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    widget.adjustSize();
    widget.grab().save(QwTest::artifactDir() + "/encryption-" + name + ".png");
}

} // namespace ScreenTest
