/*
 * Decodes an MP3 held in memory to interleaved float samples, with libmpg123 pulling its input
 * through two callbacks over the byte array. decode() limits the output to 32-bit float at the
 * listed rates, then reads block after block until the stream ends. The callbacks share a cursor
 * in a Source on decode()'s stack that only borrows the caller's bytes.
 */
#include "listen/player/NativeListenMP3.h"

#include <mpg123.h>

#include <sys/types.h>

#include <cstring>

namespace NativeListenMP3 {

namespace {

struct Source {
    const QByteArray* bytes;
    qint64 position = 0;
};

// Returns 0 once the bytes run out, which mpg123 takes as the end of input. With 10 bytes left and
// a count of 4096 it copies 10, and the next call gives 0.
mpg123_ssize_t readSource(void* handle, void* buffer, size_t count)
{
    auto* source = static_cast<Source*>(handle);
    const qint64 left = source->bytes->size() - source->position;
    const qint64 taken = std::min<qint64>(left, qint64(count));
    if (taken > 0)
        std::memcpy(buffer, source->bytes->constData() + source->position, size_t(taken));
    source->position += taken;
    return mpg123_ssize_t(taken);
}

// Follows lseek: in 1000 bytes, offset -128 from SEEK_END lands on 872. The very end is a valid
// target; anything outside returns -1 and leaves the position as it was.
off_t seekSource(void* handle, off_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += source->position;
    else if (whence == SEEK_END)
        target += source->bytes->size();
    if (target < 0 || target > source->bytes->size())
        return -1;
    source->position = target;
    return off_t(target);
}

NativeAnyError undecodable()
{
    return NativeAnyError(NativeCloudError::message(QStringLiteral("The audio could not be decoded.")));
}

// Frees the decoder on every return path of decode(), early errors included.
struct Handle {
    mpg123_handle* h = nullptr;
    ~Handle()
    {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

} // namespace

std::expected<NativeListenPCM, NativeAnyError> decode(const QByteArray& bytes)
{
    // A local static runs its initialiser once, even when several threads decode for the first
    // time together.
    static const bool initialised = [] {
#if MPG123_API_VERSION < 46
        mpg123_init();
#endif
        return true;
    }();
    Q_UNUSED(initialised);
    if (bytes.isEmpty())
        return std::unexpected(undecodable());
    int error = MPG123_OK;
    Handle handle;
    handle.h = mpg123_new(nullptr, &error);
    if (!handle.h)
        return std::unexpected(undecodable());
    mpg123_param(handle.h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // The default formats are cleared first, because the blocks are read as floats below and
    // another encoding would be misread.
    mpg123_format_none(handle.h);
    for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(handle.h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    Source source{&bytes, 0};
    if (mpg123_replace_reader_handle(handle.h, readSource, seekSource, nullptr) != MPG123_OK
        || mpg123_open_handle(handle.h, &source) != MPG123_OK)
        return std::unexpected(undecodable());
    mpg123_scan(handle.h);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    NativeListenPCM pcm;
    QByteArray block(65536, Qt::Uninitialized);
    for (;;) {
        size_t done = 0;
        const int status =
            mpg123_read(handle.h, reinterpret_cast<unsigned char*>(block.data()), size_t(block.size()), &done);
        // This status comes before the first samples, and it is the only place where rate and
        // channels are set.
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle.h, &rate, &channels, &encoding);
            continue;
        }
        // Samples are kept before the status is looked at, since a read can bring data along with
        // its final status.
        if (done > 0) {
            const auto* floats = reinterpret_cast<const float*>(block.constData());
            pcm.samples.append(QList<float>(floats, floats + done / sizeof(float)));
        }
        if (status == MPG123_DONE)
            break;
        if (status != MPG123_OK)
            return std::unexpected(undecodable());
    }
    if (rate <= 0 || channels <= 0 || pcm.samples.isEmpty())
        return std::unexpected(undecodable());
    pcm.sampleRate = int(rate);
    pcm.channels = channels;
    return pcm;
}

} // namespace NativeListenMP3
