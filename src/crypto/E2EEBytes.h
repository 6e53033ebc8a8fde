#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Byte values travel in JSON, URLs and file names as base64url without "=" padding.
namespace E2EEBytes {

QString base64URL(QByteArrayView bytes);

// Nothing when the text is not acceptable base64url; the empty text reads as zero bytes.
std::optional<QByteArray> data(QStringView base64URL);

// Constant time over the common length: the time does not depend on where the strings differ.
bool equal(QByteArrayView a, QByteArrayView b);

// Overwrites the bytes with zeros when this is their only holder, then empties them.
void wipe(QByteArray& bytes);

} // namespace E2EEBytes
