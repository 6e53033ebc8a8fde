#include "layout/HeifImage.h"

#include "layout/LayoutLogging.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace HeifImage {

namespace {

// libheif registers its decoders once per process; the registration is kept for the program's life.
void initialiseOnce()
{
    static const bool initialised = [] {
        const heif_error error = heif_init(nullptr);
        if (error.code != heif_error_Ok)
            qCWarning(lcLayout) << "libheif did not start:" << error.message;
        return error.code == heif_error_Ok;
    }();
    Q_UNUSED(initialised);
}

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

} // namespace

bool canRead(const QByteArray& bytes)
{
    // The file-type box sits in the first bytes; libheif needs at least 12 of them to tell.
    if (bytes.size() < 12)
        return false;
    const int length = int(std::min<qsizetype>(bytes.size(), 64));
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), length)
        == heif_filetype_yes_supported;
}

QImage read(const QByteArray& bytes, int allocationLimitMB)
{
    if (!canRead(bytes))
        return {};
    initialiseOnce();
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return {};
    // The bytes stay alive and unchanged for the whole read.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                  size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    if (error.code != heif_error_Ok || !handle)
        return {};

    // Four bytes a pixel once decoded; a picture past the limit is not decoded at all.
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || width * height * 4 > qint64(allocationLimitMB) * 1024 * 1024)
        return {};

    // A grid's tiles are put together at the size the grid itself names, which a damaged or hostile file
    // can make far larger than the size it announces: libheif refuses to decode past this side. Coded
    // pictures are padded to whole coding blocks (at most 64 pixels), hence the margin.
    const qint64 codedSide = (std::max(width, height) + 63) / 64 * 64 + 64;
    heif_context_set_maximum_image_size_limit(context.get(), int(std::min<qint64>(codedSide, 1 << 30)));

    const bool premultiplied = heif_image_handle_has_alpha_channel(handle.get())
        && heif_image_handle_is_premultiplied_alpha(handle.get());
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                              options.get());
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    if (error.code != heif_error_Ok || !image)
        return {};

    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int shownWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int shownHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || shownWidth <= 0 || shownHeight <= 0 || stride < shownWidth * 4
        || qint64(shownWidth) * shownHeight * 4 > qint64(allocationLimitMB) * 1024 * 1024)
        return {};
    const QImage view(pixels, shownWidth, shownHeight, stride,
                      premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    // A deep copy: the pixels belong to libheif's image, released on return.
    return view.copy();
}

} // namespace HeifImage
