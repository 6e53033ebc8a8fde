#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The title-page image as the script stores it: a data URL ("data:" + media type + ";base64," + the
// file's bytes). Readers take everything after the first comma as strict Base64 and ignore the media type.
namespace TitlePageImageData {

// The most an image may take once decoded, in megabytes: larger images are not shown.
inline constexpr int allocationLimitMB = 128;

// The data URL of an image file's bytes, stored as read. The media type is the one registered for the
// name's extension, else "image/png".
QString dataURL(const QByteArray& bytes, const QString& fileName);
QString mediaType(const QString& fileName);

// The bytes after the first comma decoded as strict Base64; nothing without a comma or on bad Base64.
std::optional<QByteArray> bytes(const QString& dataURL);

// The picture of a data URL (PNG, JPEG, HEIC, TIFF, GIF and the other kinds Qt reads); a null image when
// it has no comma, bad Base64, bytes that are no image, or an image past the allocation limit.
QImage decode(const QString& dataURL);

} // namespace TitlePageImageData

// The last data URL decoded and its picture, so that rebuilding a view after every keystroke does not
// decode the image again. Main thread only.
class TitlePageImageCache {
public:
    const QImage& image(const QString& dataURL);
    int decodeCount() const { return m_decodes; }

private:
    std::optional<QString> m_dataURL;
    QImage m_image;
    int m_decodes = 0;
};
