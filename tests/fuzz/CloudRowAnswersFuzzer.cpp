// Reads the service's answers to the cloud sync calls (save, row, revision, archive) and decodes rows. The
// first byte picks the status; the rest is the body. Whatever a reader gives must be of its valid form.
#include "cloud/service/NativeCloudMovedToShared.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "platform/JsonReader.h"
#include "errors/NativeAPIFailure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A plaintext row holds a script object that reads back.
void checkRow(const NativeCloudRow& row)
{
    if (const NativeCloudRow::Plaintext* plain = row.plaintext()) {
        const auto reread = JsonReader::read(plain->json);
        if (!reread || !reread->is<JSONObject>())
            std::abort();
    }
}

// Every failure is one the engine's failure table knows.
void checkFailure(const NativeAnyError& error)
{
    const bool known = error.as<NativeAPIFailure>() || error.as<NativeCloudSyncRefusal>()
        || error.as<NativeCloudMovedToShared>() || error.cloudError();
    if (!known || (error.cloudError() && error.cloudError()->errorDescription().isEmpty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 299, 400, 404, 409, 410, 413, 426, 500};
    const int status = statuses[data[0] % std::size(statuses)];
    const QByteArrayView body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (const auto value = JsonReader::read(body)) {
        if (const auto row = NativeCloudRow::decoded(&*value))
            checkRow(*row);
    }
    if (const auto saved = NativeCloudSyncCalls::saveAnswer(status, body)) {
        if (saved->row)
            checkRow(*saved->row);
        if ((saved->kind == NativeCloudSaveResult::Kind::saved) != (saved->row && status / 100 == 2))
            std::abort();
    } else {
        checkFailure(saved.error());
    }
    if (const auto row = NativeCloudSyncCalls::rowAnswer(status, body)) {
        if (*row)
            checkRow(**row);
        else if (status != 404)
            std::abort();
    } else {
        checkFailure(row.error());
    }
    if (const auto revision = NativeCloudSyncCalls::revisionAnswer(status, body); !revision)
        checkFailure(revision.error());
    return 0;
}
