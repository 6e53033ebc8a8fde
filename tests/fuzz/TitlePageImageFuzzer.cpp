// Decodes arbitrary text as a title-page image data URL, as the title-page editor and the printed title
// page do with whatever a script file holds: strict Base64 after the first comma, then the image readers
// (libheif for HEIC) with their allocation limit. A picture that decodes must have a size within that limit.
#include "layout/TitlePageImageData.h"

#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how the rest arrives: as the text of a data URL, or as an image file's bytes.
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString dataURL =
        data[0] & 1 ? QString::fromUtf8(rest) : TitlePageImageData::dataURL(rest, QStringLiteral("x.png"));
    const QImage image = TitlePageImageData::decode(dataURL);
    if (!image.isNull() && image.sizeInBytes() > qsizetype(TitlePageImageData::allocationLimitMB) * 1024 * 1024)
        std::abort();
    TitlePageImageCache cache;
    if (cache.image(dataURL).size() != image.size())
        std::abort();
    return 0;
}
