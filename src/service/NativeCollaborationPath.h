#pragma once

#include <QString>

#include <optional>

// Paths of the collaboration calls. An id goes into a path as one percent-encoded segment: every
// character outside those a path segment allows, "/" included, becomes the escapes of its UTF-8 bytes.
// Ids that can't stay one segment of their own (empty, "." or "..", or not valid UTF-16) give nothing,
// so a call refuses them before sending anything.
namespace NativeCollaborationPath {

std::optional<QString> segment(const QString& id);
// "/api/shared-documents/" + the encoded id + the suffix as given.
std::optional<QString> document(const QString& documentId, const QString& suffix = {});

} // namespace NativeCollaborationPath
