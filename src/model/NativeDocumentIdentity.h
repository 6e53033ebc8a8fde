#pragma once

#include <QString>

// Script ids that the cloud, the version store, the writing stats and Listen may key their data by.
namespace NativeDocumentIdentity {

// "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$": a lower-case UUID, nothing else.
QString uuidPattern();
// A lower-case UUID, or "quirewell-" followed by one. An upper-case UUID is not random: ids are compared
// as text, so the same UUID in two cases would name two scripts.
bool isRandom(const QString& id);
// A new random UUID in lower case, 36 characters, without prefix.
QString freshID();

} // namespace NativeDocumentIdentity
