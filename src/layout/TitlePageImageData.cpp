#include "layout/TitlePageImageData.h"

#include "layout/HeifImage.h"
#include "platform/Base64.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace TitlePageImageData {

QString mediaType(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return QStringLiteral("image/png");
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + suffix);
    if (types.isEmpty() || types.first().isDefault() || types.first().name().isEmpty())
        return QStringLiteral("image/png");
    return types.first().name();
}

QString dataURL(const QByteArray& bytes, const QString& fileName)
{
    return QStringLiteral("data:") + mediaType(fileName) + QStringLiteral(";base64,") + Base64::encode(bytes);
}

std::optional<QByteArray> bytes(const QString& dataURL)
{
    const qsizetype comma = dataURL.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    auto decoded = Base64::decode(QStringView(dataURL).mid(comma + 1));
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

QImage decode(const QString& dataURL)
{
    std::optional<QByteArray> data = bytes(dataURL);
    if (!data || data->isEmpty())
        return {};
    // HEIC, as phones take pictures, is read with libheif; Qt reads the other kinds.
    if (HeifImage::canRead(*data))
        return HeifImage::read(*data, allocationLimitMB);
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB);
    QImage image = reader.read();
    return image;
}

} // namespace TitlePageImageData

const QImage& TitlePageImageCache::image(const QString& dataURL)
{
    // A title page copied from the model shares its text with the stored one, so the test is usually a
    // pointer comparison, not a comparison of megabytes.
    if (m_dataURL && (m_dataURL->isSharedWith(dataURL) || *m_dataURL == dataURL))
        return m_image;
    m_dataURL = dataURL;
    m_image = TitlePageImageData::decode(dataURL);
    ++m_decodes;
    return m_image;
}
