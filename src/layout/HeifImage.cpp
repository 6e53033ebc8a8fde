#include "layout/HeifImage.h"

#include "layout/LayoutLogging.h"

#include <libheif/heif.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace HeifImage {

namespace {

// libheif and the codecs it links (libde265, x265, aom, dav1d) take milliseconds to map and start, and
// only a HEIC title page needs them: the library is opened on the first such picture, not at start.
struct Library {
    decltype(&heif_init) init = nullptr;
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_context_set_maximum_image_size_limit) setMaximumImageSizeLimit = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) handleHasAlpha = nullptr;
    decltype(&heif_image_handle_is_premultiplied_alpha) handleIsPremultiplied = nullptr;
    decltype(&heif_decoding_options_alloc) decodingOptionsAlloc = nullptr;
    decltype(&heif_decoding_options_free) decodingOptionsFree = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
};

template<typename Function> bool resolve(void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// The library, opened, resolved and its decoders registered once per process and kept for its life;
// nothing when it cannot be loaded (every HEIC picture then reads as one that cannot be decoded).
const Library* library()
{
    static const std::optional<Library> loaded = []() -> std::optional<Library> {
        void* handle = nullptr;
        for (const char* name : {QW_HEIF_LIBRARY, "libheif.so"}) {
            if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
                break;
        }
        if (!handle) {
            qCWarning(lcLayout) << "libheif could not be loaded:" << dlerror();
            return std::nullopt;
        }
        Library lib;
        const bool resolved = resolve(handle, lib.init, "heif_init")
            && resolve(handle, lib.checkFiletype, "heif_check_filetype")
            && resolve(handle, lib.contextAlloc, "heif_context_alloc")
            && resolve(handle, lib.contextFree, "heif_context_free")
            && resolve(handle, lib.readFromMemory, "heif_context_read_from_memory_without_copy")
            && resolve(handle, lib.primaryImageHandle, "heif_context_get_primary_image_handle")
            && resolve(handle, lib.setMaximumImageSizeLimit, "heif_context_set_maximum_image_size_limit")
            && resolve(handle, lib.handleRelease, "heif_image_handle_release")
            && resolve(handle, lib.handleWidth, "heif_image_handle_get_width")
            && resolve(handle, lib.handleHeight, "heif_image_handle_get_height")
            && resolve(handle, lib.handleHasAlpha, "heif_image_handle_has_alpha_channel")
            && resolve(handle, lib.handleIsPremultiplied, "heif_image_handle_is_premultiplied_alpha")
            && resolve(handle, lib.decodingOptionsAlloc, "heif_decoding_options_alloc")
            && resolve(handle, lib.decodingOptionsFree, "heif_decoding_options_free")
            && resolve(handle, lib.decodeImage, "heif_decode_image")
            && resolve(handle, lib.imageRelease, "heif_image_release")
            && resolve(handle, lib.planeReadonly, "heif_image_get_plane_readonly")
            && resolve(handle, lib.imageWidth, "heif_image_get_width")
            && resolve(handle, lib.imageHeight, "heif_image_get_height");
        if (!resolved) {
            qCWarning(lcLayout) << "libheif lacks a function it should have:" << dlerror();
            return std::nullopt;
        }
        const heif_error error = lib.init(nullptr);
        if (error.code != heif_error_Ok) {
            qCWarning(lcLayout) << "libheif did not start:" << error.message;
            return std::nullopt;
        }
        return lib;
    }();
    return loaded ? &*loaded : nullptr;
}

struct ContextFree {
    const Library* lib;
    void operator()(heif_context* context) const { lib->contextFree(context); }
};
struct HandleFree {
    const Library* lib;
    void operator()(heif_image_handle* handle) const { lib->handleRelease(handle); }
};
struct ImageFree {
    const Library* lib;
    void operator()(heif_image* image) const { lib->imageRelease(image); }
};
struct OptionsFree {
    const Library* lib;
    void operator()(heif_decoding_options* options) const { lib->decodingOptionsFree(options); }
};

// Whether the bytes start with an ISO media file-type box, the only start libheif reads: other
// pictures never load the library.
bool startsWithFileTypeBox(const QByteArray& bytes)
{
    return bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp";
}

} // namespace

bool canRead(const QByteArray& bytes)
{
    // The file-type box sits in the first bytes; libheif needs at least 12 of them to tell.
    if (!startsWithFileTypeBox(bytes))
        return false;
    const Library* lib = library();
    if (!lib)
        return false;
    const int length = int(std::min<qsizetype>(bytes.size(), 64));
    return lib->checkFiletype(reinterpret_cast<const uint8_t*>(bytes.constData()), length)
        == heif_filetype_yes_supported;
}

QImage read(const QByteArray& bytes, int allocationLimitMB)
{
    if (!canRead(bytes))
        return {};
    const Library* lib = library();
    std::unique_ptr<heif_context, ContextFree> context(lib->contextAlloc(), ContextFree{lib});
    if (!context)
        return {};
    // The bytes stay alive and unchanged for the whole read.
    heif_error error = lib->readFromMemory(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    error = lib->primaryImageHandle(context.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle, HandleFree{lib});
    if (error.code != heif_error_Ok || !handle)
        return {};

    // Four bytes a pixel once decoded; a picture past the limit is not decoded at all.
    const qint64 width = lib->handleWidth(handle.get());
    const qint64 height = lib->handleHeight(handle.get());
    if (width <= 0 || height <= 0 || width * height * 4 > qint64(allocationLimitMB) * 1024 * 1024)
        return {};

    // A grid's tiles are put together at the size the grid itself names, which a damaged or hostile file
    // can make far larger than the size it announces: libheif refuses to decode past this side. Coded
    // pictures are padded to whole coding blocks (at most 64 pixels), hence the margin.
    const qint64 codedSide = (std::max(width, height) + 63) / 64 * 64 + 64;
    lib->setMaximumImageSizeLimit(context.get(), int(std::min<qint64>(codedSide, 1 << 30)));

    const bool premultiplied = lib->handleHasAlpha(handle.get()) && lib->handleIsPremultiplied(handle.get());
    std::unique_ptr<heif_decoding_options, OptionsFree> options(lib->decodingOptionsAlloc(), OptionsFree{lib});
    heif_image* rawImage = nullptr;
    error = lib->decodeImage(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    std::unique_ptr<heif_image, ImageFree> image(rawImage, ImageFree{lib});
    if (error.code != heif_error_Ok || !image)
        return {};

    int stride = 0;
    const uint8_t* pixels = lib->planeReadonly(image.get(), heif_channel_interleaved, &stride);
    const int shownWidth = lib->imageWidth(image.get(), heif_channel_interleaved);
    const int shownHeight = lib->imageHeight(image.get(), heif_channel_interleaved);
    if (!pixels || shownWidth <= 0 || shownHeight <= 0 || stride < shownWidth * 4
        || qint64(shownWidth) * shownHeight * 4 > qint64(allocationLimitMB) * 1024 * 1024)
        return {};
    const QImage view(pixels, shownWidth, shownHeight, stride,
                      premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    // A deep copy: the pixels belong to libheif's image, released on return.
    return view.copy();
}

} // namespace HeifImage
