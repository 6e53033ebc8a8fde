#pragma once

#include "crypto/documents/NativeSealedDocument.h"
#include "model/QuirewellLineageEntry.h"
#include "errors/NativeAnyError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

class E2EEAccountKey;
class NativeReidentificationAPI;

// Moves the account's cloud documents that need new identifiers to freshly made ones, sealing them again
// under the account key. New identifiers come from the implementation's own source.
class NativeDocumentReidentification {
public:
    struct Move {
        QString formerID;
        QString newID;
        qint64 fromRevision = 0;
        qint64 toRevision = 0;

        friend bool operator==(const Move&, const Move&) = default;
    };

    virtual ~NativeDocumentReidentification() = default;

    // The script sealed again under `newID` for `revision`, its lineage merged with `entry` (an entry whose
    // tag is already there is dropped). Fails on bytes that are not a JSON object (invalidResponse) or not
    // JSON at all (the reader's JsonError), and with the sealing's errors.
    static std::expected<NativeSealedDocument, NativeAnyError>
    seal(const QByteArray& documentJSON, const QString& newID, const QuirewellLineageEntry& entry, qint64 revision,
         const E2EEAccountKey& account, const QString& userId);

    // The moves made; readable documents are included only with `includeReadable`. `isCancelled` (none:
    // never) is asked before each script that needs a new identifier and before every request: once it says
    // so nothing more goes out with this token, and the run throws the cancellation at the next such script.
    virtual QCoro::Task<std::expected<QList<Move>, NativeAnyError>>
    run(std::shared_ptr<const E2EEAccountKey> account, QString userId, std::shared_ptr<NativeReidentificationAPI> api,
        QString token, bool includeReadable, std::function<bool()> isCancelled = {}) = 0;
};
