/*
 * Moves cloud scripts with non-random ids to new random ones, one at a time, and leaves a tagged
 * trace of the former id inside each script. run() lists the ids, then reads, opens, reseals
 * through seal() and moves each script, using the revision it read as the guard for the move.
 * Cancellation is checked in two places: between scripts in run(), and before each request in the
 * wrapper put around the API. A failure on one script doesn't stop the others, but it does replace
 * the list of moves as the result.
 */
#include "service/encryption/NativeCloudDocumentReidentification.h"

#include "crypto/E2EEAccountKey.h"
#include "model/NativeDocumentIdentity.h"
#include "platform/JsonReader.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"
#include "service/encryption/NativeReidentificationAPI.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The script's own lineage: read only when it is an array of objects; entries without a text tag or a
// numeric revision are dropped.
QList<QuirewellLineageEntry> scriptLineage(const JSONObject& script)
{
    // A missing or non-array lineage counts as empty, so a script that was never moved starts its
    // lineage with the entry seal() adds.
    const auto found = script.constFind(u"lineage"_s);
    const JSONArray* entries = found == script.cend() ? nullptr : found->as<JSONArray>();
    if (!entries)
        return {};
    QList<QuirewellLineageEntry> lineage;
    for (const JSONValue& element : *entries) {
        const JSONObject* entry = element.as<JSONObject>();
        if (!entry)
            return {};
        const auto tag = entry->constFind(u"tag"_s);
        const auto revision = entry->constFind(u"revision"_s);
        if (tag == entry->cend() || !tag->is<QString>() || revision == entry->cend() || !revision->is<double>())
            continue;
        // JSON numbers arrive as doubles. The fraction is cut off (3.7 becomes 3), and values from
        // 9.2e18 up are clamped, because casting a double outside the qint64 range is undefined:
        // 1e19 becomes INT64_MAX.
        const double number = std::trunc(*revision->as<double>());
        const qint64 whole = std::abs(number) < 9.2e18 ? qint64(number) : (number < 0 ? INT64_MIN : INT64_MAX);
        lineage.append({*tag->as<QString>(), whole});
    }
    return lineage;
}

NativeAnyError reidentificationCancelled()
{
    return NativeAnyError(NativeCancellationError{});
}

// The calls of one run: once the run is cancelled (the writer signed out, say) no request leaves with its
// token; each call fails as a cancelled request would. A request already under way ends as the network
// reports it.
class ReidentificationUntilCancelled final : public NativeReidentificationAPI {
public:
    // The callback is called without a test for emptiness, so this wrapper must be given a
    // callable one; run() creates it only when it has one.
    ReidentificationUntilCancelled(std::shared_ptr<NativeReidentificationAPI> api, std::function<bool()> isCancelled)
        : m_api(std::move(api))
        , m_isCancelled(std::move(isCancelled))
    {}

    QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(reidentificationCancelled());
        co_return co_await m_api->cloudDocumentIDs(std::move(token));
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(reidentificationCancelled());
        co_return co_await m_api->storedDocument(std::move(id), std::move(token));
    }
    QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
    moveDocument(QString formerID, QString newID, qint64 baseRevision, NativeSealedDocument sealed,
                 QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(reidentificationCancelled());
        co_return co_await m_api->moveDocument(std::move(formerID), std::move(newID), baseRevision, std::move(sealed),
                                               std::move(token));
    }

private:
    std::shared_ptr<NativeReidentificationAPI> m_api;
    std::function<bool()> m_isCancelled;
};

} // namespace

// Adds the entry to the lineage the script already carries, then seals the result for newID at the
// given revision. The caller passes the revision the script will have after the move, not the one
// it was read at. Input that isn't a JSON object is refused before anything is sealed.
std::expected<NativeSealedDocument, NativeAnyError>
NativeDocumentReidentification::seal(const QByteArray& documentJSON, const QString& newID,
                                     const QuirewellLineageEntry& entry, qint64 revision, const E2EEAccountKey& account,
                                     const QString& userId)
{
    auto parsed = JsonReader::read(documentJSON);
    if (!parsed)
        return std::unexpected(NativeAnyError(parsed.error()));
    JSONObject* script = parsed->as<JSONObject>();
    if (!script)
        return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));

    // The existing entries are merged with the new one instead of being replaced by it, so ids
    // from earlier moves stay traceable.
    const auto merged = QuirewellLineageEntry::merged({scriptLineage(*script), QList<QuirewellLineageEntry>{entry}})
                            .value_or(QList<QuirewellLineageEntry>{});
    JSONArray written;
    for (const QuirewellLineageEntry& kept : merged)
        written.append(JSONObject{{u"tag"_s, kept.tag}, {u"revision"_s, kept.revision}});
    script->insert(u"lineage"_s, std::move(written));
    return NativeDocumentSealing::seal(*script, newID, revision, account, userId);
}

NativeCloudDocumentReidentification::NativeCloudDocumentReidentification(std::function<QString()> newID)
    : m_newID(newID ? std::move(newID) : std::function<QString()>(&NativeDocumentIdentity::freshID))
{}

QCoro::Task<std::expected<QList<NativeDocumentReidentification::Move>, NativeAnyError>>
NativeCloudDocumentReidentification::run(std::shared_ptr<const E2EEAccountKey> account, QString userId,
                                         std::shared_ptr<NativeReidentificationAPI> api, QString token,
                                         bool includeReadable, std::function<bool()> isCancelled)
{
    // The callback is copied, not moved, because the loop below still asks it between scripts.
    if (isCancelled)
        api = std::make_shared<ReidentificationUntilCancelled>(std::move(api), isCancelled);
    auto listed = co_await api->cloudDocumentIDs(token);
    if (!listed)
        co_return std::unexpected(std::move(listed.error()));

    QList<Move> moves;
    std::optional<NativeAnyError> noted;
    // Keeps the first error and drops later ones; the loop carries on either way.
    const auto note = [&noted](NativeAnyError error) {
        if (!noted)
            noted = std::move(error);
    };
    for (const QString& formerID : *listed) {
        // Scripts moved by an earlier run have random ids by now, so running again takes up just
        // what is left.
        if (NativeDocumentIdentity::isRandom(formerID))
            continue;
        // Stopped before the next script: what was noted so far no longer counts.
        if (isCancelled && isCancelled())
            co_return std::unexpected(reidentificationCancelled());
        // Chosen outside the retry loop, so all tries for one script aim at the same new id.
        const QString newID = m_newID();
        const QString formerTag = account->documentLineageTag(userId, formerID);
        for (int attempt = 0;; ++attempt) {
            // Read again on each try: after a conflict both the contents and the guarding revision
            // are out of date.
            auto stored = co_await api->storedDocument(formerID, token);
            if (!stored) {
                note(std::move(stored.error()));
                break;
            }
            // A script that is gone, or one stored readable when includeReadable is false, is
            // passed over without noting an error.
            if (!*stored || (!(*stored)->isSealed() && !includeReadable))
                break;
            const qint64 revision = (*stored)->revision;
            auto json = (*stored)->json(*account, userId, formerID);
            if (!json) {
                note(std::move(json.error()));
                break;
            }
            // Read at revision 7, the script gets a lineage entry saying 7 and is sealed for 8.
            // The move below is guarded by 7 and is reported as 7 to 8.
            auto sealed = seal(*json, newID, {formerTag, revision}, revision + 1, *account, userId);
            if (!sealed) {
                note(std::move(sealed.error()));
                break;
            }
            auto outcome = co_await api->moveDocument(formerID, newID, revision, std::move(*sealed), token);
            if (!outcome) {
                note(std::move(outcome.error()));
                break;
            }
            if (*outcome == NativeReidentificationOutcome::moved)
                moves.append({formerID, newID, revision, revision + 1});
            // Three tries in all for a script that keeps changing; then it is left for the next run.
            if (*outcome != NativeReidentificationOutcome::conflict || attempt == 2)
                break;
        }
    }
    // Scripts already moved stay moved even though the caller gets the error and not their list.
    if (noted)
        co_return std::unexpected(std::move(*noted));
    co_return moves;
}
