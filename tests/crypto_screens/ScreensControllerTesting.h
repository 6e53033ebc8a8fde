#pragma once

// Screen tests set the encryption controller's published values directly; its setters only store and
// notify, as the controller's own operations do.

#include "service/encryption/NativeEncryptionController.h"

#include <memory>

class NativeEncryptionControllerTesting {
public:
    using Controller = NativeEncryptionController;

    static void setStatus(Controller& c, const Controller::Status& value) { c.setStatus(value); }
    static void setAccount(Controller& c, const std::optional<NativeEncryptionAccount>& value) { c.setAccount(value); }
    static void setSheet(Controller& c, std::optional<Controller::Sheet> value) { c.setSheet(value); }
    static void setError(Controller& c, std::optional<QString> message, std::optional<QString> code)
    {
        c.setErrorMessage(message);
        c.setErrorSupportCode(code);
    }
    static void setIsWorking(Controller& c, bool value) { c.setIsWorking(value); }
    static void setPairingApproval(Controller& c, const std::optional<Controller::PairingApproval>& value)
    {
        c.setPairingApproval(value);
    }
    static void setApprovalError(Controller& c, std::optional<QString> message, std::optional<QString> code)
    {
        c.setApprovalError(message);
        c.setApprovalSupportCode(code);
    }
    static void setUnavailableSupportCode(Controller& c, std::optional<QString> code)
    {
        c.setUnavailableSupportCode(code);
    }
    static void setOlderScripts(Controller& c, const Controller::OlderScripts& value) { c.setOlderScripts(value); }
    static void setOlderScriptsCardHidden(Controller& c, bool value) { c.setOlderScriptsCardHidden(value); }
};

// A controller with no services: nothing it is asked reaches a service.
inline std::unique_ptr<NativeEncryptionController> makeScreensController(
    std::shared_ptr<NativePasskeyAuthorizing> passkeys = {})
{
    NativeEncryptionController::Services services;
    services.passkeys = std::move(passkeys);
    services.relyingParty = QStringLiteral("quirewell.test");
    return std::make_unique<NativeEncryptionController>(std::move(services));
}

inline NativeEncryptionAccount::Method makeMethod(QString id, QString kind, std::optional<QString> label = {},
                                                  std::optional<QString> createdAt = {})
{
    NativeEncryptionAccount::Method method;
    method.id = std::move(id);
    method.kindName = std::move(kind);
    method.label = std::move(label);
    method.createdAt = std::move(createdAt);
    return method;
}

inline NativeEncryptionAccount makeAccount(NativeEncryptionAccount::State state,
                                           QList<NativeEncryptionAccount::Method> methods)
{
    NativeEncryptionAccount account;
    account.state = state;
    account.methods = std::move(methods);
    return account;
}
