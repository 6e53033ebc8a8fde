#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Links to shared scripts: "https://<service host>[:<port>]/documents/<id>", where the id is a
// lower-case UUID, optionally after "quirewell-".
namespace NativeSharedLink {

// The document id of `link` when it is a shared-script link of the service at `apiBase`; nothing
// otherwise. Scheme and host compare without case, the port exactly (absent only equals absent),
// and a link with a user or password is never one.
std::optional<QString> documentId(const QUrl& link, const QUrl& apiBase);

} // namespace NativeSharedLink
