// Reads the service's answers to the document calls of the migration and the re-identification, and opens
// a stored sealed script under a fixed account key. The first byte picks the status; the rest is the body.
// Whatever a reader gives must be of its valid form.
#include "crypto/E2EEAccountKey.h"
#include "platform/JsonReader.h"
#include "service/encryption/NativeDocumentAnswers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 299, 300, 400, 401, 404, 409, 426, 500, 503};
    const int status = statuses[data[0] % std::size(statuses)];
    const QByteArrayView body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (const auto library = NativeDocumentAnswers::library(status, body)) {
        for (const auto& folder : library->folders) {
            if (folder.encrypted != folder.nameCt.has_value() || (folder.encrypted && !folder.name.isEmpty()))
                std::abort();
        }
    }
    if (const auto plain = NativeDocumentAnswers::plaintextDocument(status, body); plain && *plain) {
        const auto reread = JsonReader::read((*plain)->json);
        if (!reread || !reread->is<JSONObject>())
            std::abort();
    }
    if (const auto stored = NativeDocumentAnswers::storedDocument(status, body); stored && *stored) {
        static const E2EEAccountKey account = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'));
        const auto json = (*stored)->json(account, QStringLiteral("user-1"), QStringLiteral("doc-1"));
        if (!(*stored)->isSealed() && (!json || *json != (*stored)->plaintextJSON))
            std::abort();
    }
    const auto save = NativeDocumentAnswers::documentSave(status, body);
    const auto folder = NativeDocumentAnswers::folderSave(status, body);
    const auto finalized = NativeDocumentAnswers::finalize(status, body);
    const auto moved = NativeDocumentAnswers::move(status, body);
    // A failure always carries a text for the writer.
    for (const NativeAnyError* error : {save ? nullptr : &save.error(), folder ? nullptr : &folder.error(),
                                        finalized ? nullptr : &finalized.error(), moved ? nullptr : &moved.error()}) {
        if (error && (!error->cloudError() || error->cloudError()->errorDescription().isEmpty()))
            std::abort();
    }
    return 0;
}
