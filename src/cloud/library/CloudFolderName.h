#pragma once

#include <QString>

#include <optional>

// The rules a folder name passes before it is sealed.
namespace CloudFolderName {

// Every run of white space (Unicode white space, line breaks and no-break spaces included) becomes one
// space; leading and trailing white space goes.
QString normalize(const QString& name);
// The normalised name cut to its first 64 user-perceived characters; nothing when that is empty.
std::optional<QString> valid(const QString& name);

} // namespace CloudFolderName
