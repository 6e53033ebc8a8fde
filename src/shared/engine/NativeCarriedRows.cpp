/*
 * Collects the wanted rows, opens each with the key of its generation and seals the plaintext
 * again under the given key, in the order of `wanted`. Each row is carried, skipped with a log
 * entry, or ends the run, so the caller does not get a list cut short by a failure. The batches
 * are only returned, not sent.
 */
#include "NativeCarriedRows.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedSealing.h"

#include <QMap>

namespace {

using Answer = std::expected<std::optional<QList<NativeCarriedBatch>>, NativeAnyError>;

// Failures that make the answer none rather than an error of the caller's.
bool waits(const NativeAnyError& error)
{
    return error.as<NativeSharedSyncError>() || error.as<E2EEError>();
}

// Reasons that no key and no later attempt can change.
bool neverOpens(const E2EEError& error)
{
    // Reason::key is not among these, because another key may still open the envelope; carry()
    // tries the confirmed one.
    return error.reason == E2EEError::Reason::authentication || error.reason == E2EEError::Reason::malformed
        || error.reason == E2EEError::Reason::kind;
}

} // namespace

// `parts` is a copy that lives in the coroutine, but its transport and keyring are references and
// must outlive the task.
QCoro::Task<Answer> NativeCarriedRows::carry(Parts parts, QList<qint64> wanted, NativeSharedDocumentKey key,
                                             qint64 through)
{
    const std::optional<QList<NativeCarriedBatch>> none;
    auto failed = [&none](const NativeAnyError& error) -> Answer {
        return waits(error) ? Answer(none) : Answer(std::unexpected(error));
    };
    QList<NativeCarriedBatch> carried;
    // An empty list is a complete answer with nothing to carry, unlike none, which means wait.
    if (wanted.isEmpty())
        co_return carried;

    QMap<qint64, NativeSharedChangeRow> rows;
    qsizetype total = 0;
    for (const qint64 seq : wanted) {
        if (!rows.contains(seq)) {
            // The page can hold later wanted rows too: if the one fetched for 7 also has 9, then 9
            // needs no request of its own.
            auto fetch = parts.transport.changes(parts.documentId, seq - 1);
            auto page = co_await std::move(fetch);
            if (!page)
                co_return failed(page.error());
            for (const NativeSharedChangeRow& row : page->changes) {
                // Rows past `through` are dropped, so a wanted number above it would end in none.
                if (row.seq <= through)
                    rows.insert(row.seq, row);
            }
            if (!rows.contains(seq))
                co_return none;
        }
        const NativeSharedChangeRow row = rows.value(seq);

        auto keyFetch = parts.keyring.forGeneration(row.generation);
        auto oldKey = co_await std::move(keyFetch);
        if (!oldKey)
            co_return failed(oldKey.error());
        if (!*oldKey)
            co_return none;

        const std::optional<QByteArray> bytes = E2EEBytes::data(row.ct);
        auto skip = [&] {
            if (parts.log)
                parts.log(NativeSharedProblem::batchSkipped(row.seq, row.generation));
        };
        if (!bytes) {
            skip();
            continue;
        }
        auto plaintext = parts.openRow(*bytes, **oldKey, row.authorId, row.generation);
        if (!plaintext && plaintext.error().reason == E2EEError::Reason::key) {
            auto confirming = parts.keyring.confirm(row.generation);
            auto confirmed = co_await std::move(confirming);
            if (!confirmed)
                co_return failed(confirmed.error());
            if (!*confirmed)
                co_return none;
            const auto header = E2EEEnvelope::header(*bytes);
            // The second attempt is made only if the envelope names the confirmed key; otherwise
            // that key could not open it either.
            if (!header || !E2EEBytes::equal(header->keyId, (*confirmed)->keyId))
                co_return none;
            plaintext = parts.openRow(*bytes, **confirmed, row.authorId, row.generation);
        }
        if (!plaintext) {
            // A key failure that remains after the confirmed key was tried is not final, so it
            // falls through to none.
            if (neverOpens(plaintext.error())) {
                skip();
                continue;
            }
            co_return none;
        }

        const auto sealed = NativeSharedSealing::sealChange(*plaintext, key, parts.userId, parts.documentId);
        if (!sealed)
            co_return none;
        const QString ct = E2EEBytes::base64URL(*sealed);
        // Counts the encoded text, not the sealed bytes: base64url turns 3 bytes into 4
        // characters, so about 12 MiB of sealed data fills the limit. A total of exactly TextLimit
        // still passes.
        total += ct.toUtf8().size();
        if (total > TextLimit)
            co_return none;
        carried.append(NativeCarriedBatch{parts.newBatchId(), ct});
    }
    co_return carried;
}
