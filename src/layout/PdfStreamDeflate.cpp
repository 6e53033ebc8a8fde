#include "layout/PdfStreamDeflate.h"

#include <zlib.h>

namespace {

thread_local bool fastStreams = false;

// zlib's fastest levels (1 to 3) match strings without lazy evaluation; of them 3 gives the smallest
// page streams, in well under half the time of the default level 6.
constexpr int fastLevel = 3;

} // namespace

namespace PdfStreamDeflate {

FastStreams::FastStreams()
    : m_outer(fastStreams)
{
    fastStreams = true;
}

FastStreams::~FastStreams()
{
    fastStreams = m_outer;
}

bool FastStreams::active()
{
    return fastStreams;
}

} // namespace PdfStreamDeflate

// zlib's deflateInit_ as zlib defines it (deflateInit2_ with the default method, window, memory and
// strategy), at the fast level inside a FastStreams.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    return deflateInit2_(stream, fastStreams ? fastLevel : level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}
