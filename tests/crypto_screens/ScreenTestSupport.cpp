/*
 * Gives a controller an account key made from 32 random bytes, or takes it away; a failed make
 * also leaves none.
 */
#include "ScreenTestSupport.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EERandom.h"

void NativeEncryptionControllerTesting::setHoldsAccountKey(bool holds)
{
    if (!holds) {
        m_controller.m_accountKey.reset();
        return;
    }
    auto made = E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32));
    m_controller.m_accountKey = made ? std::make_shared<const E2EEAccountKey>(std::move(*made)) : nullptr;
}
