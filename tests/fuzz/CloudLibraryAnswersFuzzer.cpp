// Reads the service's answers to the cloud library calls: the listing, and the folder writes (the first byte
// picks the status, the rest is the body). Whatever a reader gives must be of its valid form.
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "errors/NativeAPIFailure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto listing = NativeCloudLibraryCalls::listing(bytes)) {
        for (const CloudLibraryDocument& document : listing->documents) {
            if (!document.updatedAt.isValid())
                std::abort();
        }
        for (const CloudLibraryFolder& folder : listing->folders) {
            if (folder.nameCt && folder.nameCt->isNull())
                std::abort();
        }
    }

    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 299, 400, 401, 404, 409, 410, 426, 500, 503};
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const auto written = NativeCloudLibraryCalls::folderWriteAnswer(status, bytes.sliced(1));
    if (written)
        return 0;
    const auto* failure = written.error().as<NativeAPIFailure>();
    const auto* refusal = written.error().as<NativeCloudSyncRefusal>();
    if ((!failure && !refusal) || (failure && failure->errorDescription().isEmpty()) || (refusal && status != 409))
        std::abort();
    return 0;
}
