// Reads what a later launch sends to the running application; whatever reads must travel again
// whole, and from then on unchanged (a link's text may be normalised once, "#" in a fragment
// becoming "%23").
#include "app/QuirewellOpenRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto request =
        QuirewellOpenRequest::decoded(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!request)
        return 0;
    const auto again = QuirewellOpenRequest::decoded(request->encoded());
    if (!again || again->urls.size() != request->urls.size())
        std::abort();
    if (again->encoded() != QuirewellOpenRequest::decoded(again->encoded()).value_or(QuirewellOpenRequest{}).encoded())
        std::abort();
    return 0;
}
