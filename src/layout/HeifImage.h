#pragma once

#include <QByteArray>
#include <QImage>

// HEIF pictures (HEIC, as phones take them) read with libheif, since Qt's own image readers here read
// none. The primary image is decoded with its rotation and mirroring applied, as a viewer shows it.
namespace HeifImage {

// Whether the bytes begin like a HEIF file that libheif can read.
bool canRead(const QByteArray& bytes);

// The primary image; a null image for bytes libheif cannot read, or for a picture that would take more
// than `allocationLimitMB` megabytes once decoded (checked before anything is decoded).
QImage read(const QByteArray& bytes, int allocationLimitMB);

} // namespace HeifImage
