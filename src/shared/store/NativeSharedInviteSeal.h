#pragma once

#include <QString>

// Invitation claims are filed under a hash of the address, never the address itself.
namespace NativeSharedInviteSeal {

// SHA-256 of the normalised address as 64 lowercase hex digits; every unusable address shares the hash
// of the empty text.
QString hash(const QString& email);

} // namespace NativeSharedInviteSeal
