#pragma once

#include <QString>

// A session token is told to the service as ended (POST "/api/auth/sign-out") once per process, however
// many places sign out: the library window's Sign Out runs both the access controller's sign-out and the
// cloud library's disconnect, and each reads the token, has it ended at the service, then deletes it.
namespace NativeSessionEnding {

// True the first time this process asks for `token`; any thread. Only a digest of the token is kept.
bool first(const QString& token);

} // namespace NativeSessionEnding
