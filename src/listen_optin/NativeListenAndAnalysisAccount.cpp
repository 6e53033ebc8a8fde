/*
 * Binds the account's read and write functions to the service calls. Each lambda holds its own
 * copy of the client, so the result does not depend on the caller's client staying alive.
 */
#include "listen_optin/NativeListenAndAnalysisAccount.h"

#include "listen_optin/NativeListenAndAnalysisAPI.h"

NativeListenAndAnalysisAccount NativeListenAndAnalysisAccount::live(NativeCloudAPIClient client)
{
    NativeListenAndAnalysisAccount account;
    account.read = [client](QString token) {
        return NativeListenAndAnalysisAPI::listenAndAnalysisEnabled(client, std::move(token));
    };
    account.write = [client](bool enabled, QString token) {
        return NativeListenAndAnalysisAPI::setListenAndAnalysisEnabled(client, enabled, std::move(token));
    };
    return account;
}
