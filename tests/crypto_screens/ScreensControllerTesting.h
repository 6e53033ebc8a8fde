/*
 * Gives panel tests a controller with hardly any services, small builders for methods and
 * accounts, and free functions that set its published values. Each of those functions wraps the
 * controller in a temporary NativeEncryptionControllerTesting, which holds just a reference, so
 * the value lives in the controller and calls can be made in whatever order a test needs. A test
 * typically makes the controller, sets an account and a status, and then builds the panel over it.
 */
#pragma once

// The panels' tests: a controller without services, methods and accounts, and the published values set
// directly (the controller's setters only store and notify, as its own operations do).

#include "crypto_screens/ScreenTestSupport.h"
#include "service/encryption/NativeEncryptionController.h"
#include "service/NativeKeychain.h"
#include "support/MemoryKeychain.h"

#include <memory>

// The published values set through the screens' test access, one call each.
namespace PanelTesting {

using Controller = NativeEncryptionController;

inline void setStatus(Controller& c, const Controller::Status& value)
{
    NativeEncryptionControllerTesting(c).setStatus(value);
}
inline void setAccount(Controller& c, const std::optional<NativeEncryptionAccount>& value)
{
    NativeEncryptionControllerTesting(c).setAccount(value);
}
inline void setSheet(Controller& c, std::optional<Controller::Sheet> value)
{
    NativeEncryptionControllerTesting(c).setSheet(value);
}
// The code has no default here: pass std::nullopt to clear one set earlier, since message and code
// are both replaced.
inline void setError(Controller& c, std::optional<QString> message, std::optional<QString> code)
{
    NativeEncryptionControllerTesting(c).setError(message, code);
}
inline void setIsWorking(Controller& c, bool value)
{
    NativeEncryptionControllerTesting(c).setWorking(value);
}
inline void setPairingApproval(Controller& c, const std::optional<Controller::PairingApproval>& value)
{
    NativeEncryptionControllerTesting(c).setPairingApproval(value);
}
inline void setApprovalError(Controller& c, std::optional<QString> message, std::optional<QString> code)
{
    NativeEncryptionControllerTesting(c).setApprovalError(message, code);
}
inline void setUnavailableSupportCode(Controller& c, std::optional<QString> code)
{
    NativeEncryptionControllerTesting(c).setUnavailableSupportCode(code);
}
inline void setOlderScripts(Controller& c, const Controller::OlderScripts& value)
{
    NativeEncryptionControllerTesting(c).setOlderScripts(value);
}
inline void setOlderScriptsCardHidden(Controller& c, bool value)
{
    NativeEncryptionControllerTesting(c).setOlderScriptsCardHidden(value);
}

} // namespace PanelTesting

// A controller with no services: nothing it is asked reaches a service.
inline std::unique_ptr<NativeEncryptionController>
makeScreensController(std::shared_ptr<NativePasskeyAuthorizing> passkeys = {})
{
    // Credentials, API client and identity stay unset, and the keychain is kept in memory, so
    // nothing is left on the machine. Passkeys are absent unless the caller passes an object for
    // them.
    NativeEncryptionController::Services services;
    services.keychain = NativeKeychain::make(std::make_shared<MemoryKeychain>());
    services.passkeys = std::move(passkeys);
    services.relyingParty = QStringLiteral("quirewell.test");
    return std::make_unique<NativeEncryptionController>(std::move(services));
}

// The kind is given by its name, as text. A label or date left out stays empty, which lets a test
// show a method without them.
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

// Only state and methods are filled in; the key's id and check value keep their defaults, unlike
// in ScreenTest::account.
inline NativeEncryptionAccount makeAccount(NativeEncryptionAccount::State state,
                                           QList<NativeEncryptionAccount::Method> methods)
{
    NativeEncryptionAccount account;
    account.state = state;
    account.methods = std::move(methods);
    return account;
}
