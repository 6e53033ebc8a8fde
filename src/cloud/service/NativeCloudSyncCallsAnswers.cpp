/*
 * Turns the status and body of a finished request into a typed result or error, and builds the
 * JSON body of a save. Nothing here touches the network or keeps state, so a reader's result
 * depends on its arguments alone. Each reader tests the statuses with a meaning of their own first
 * and lets the rest fall through to a general failure. The wrapping of an error matters: what
 * passes through failed() becomes a NativeAPIFailure, while a bare NativeAnyError marks an outcome
 * that is not one.
 */
#include "cloud/service/NativeCloudSyncCalls.h"

#include "cloud/service/NativeCloudMovedToShared.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "errors/NativeAPIFailure.h"
#include "service/encryption/NativeDocumentAnswers.h"

using namespace Qt::StringLiterals;

// The readers of the answers, apart from the calls so that they can be fuzzed without a network.

namespace {

// The result points into the given object, so the caller must keep that object alive and unchanged
// while using it; the readers hold it in a local for this. An unreadable body and an absent key
// both give null.
const JSONValue* member(const std::optional<JSONObject>& object, const QString& key)
{
    if (!object)
        return nullptr;
    const auto found = object->constFind(key);
    return found == object->cend() ? nullptr : &*found;
}

NativeAnyError failed(NativeCloudError error)
{
    return NativeAnyError(NativeAPIFailure{std::move(error), std::nullopt, std::nullopt});
}

NativeAnyError fallback(int status)
{
    return failed(NativeCloudError::message(u"Quirewell Cloud returned HTTP %1."_s.arg(status)));
}

} // namespace

JSONObject NativeCloudSyncCalls::saveBody(std::optional<qint64> baseRevision, const QString& mutationId,
                                          const NativeSealedDocument& sealed, const std::optional<QString>& folderId)
{
    // A first upload writes an explicit null for the base revision; the key is not left out.
    JSONObject body{{u"baseRevision"_s, baseRevision ? JSONValue(*baseRevision) : JSONValue(nullptr)},
                    {u"mutationId"_s, mutationId},
                    {u"encVersion"_s, sealed.encVersion},
                    {u"wrappedDek"_s, sealed.wrappedDek},
                    {u"contentCt"_s, sealed.contentCt},
                    {u"metaCt"_s, sealed.metaCt}};
    // With base revision 7 and a folder given, the folder is dropped: only a save without a base
    // can place the script.
    if (!baseRevision && folderId)
        body.insert(u"folderId"_s, *folderId);
    return body;
}

std::expected<NativeCloudSaveResult, NativeAnyError> NativeCloudSyncCalls::saveAnswer(int status, QByteArrayView body)
{
    const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
    if (status >= 200 && status <= 299) {
        // A success status alone is not enough: without a readable row there is no new revision to
        // report, so the save counts as an invalid response.
        if (std::optional<NativeCloudRow> row = NativeCloudRow::decoded(member(answer, u"document"_s)))
            return NativeCloudSaveResult::saved(std::move(*row));
        return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    }
    if (status == 404)
        return NativeCloudSaveResult::gone();
    if (status == 409) {
        // 409 has two meanings, told apart by the code. Only a string equal to the one below is a
        // refusal; a missing code, a number or another text is a conflict, carrying whatever row
        // could be decoded.
        const JSONValue* code = member(answer, u"code"_s);
        if (code && code->as<QString>() && *code->as<QString>() == u"encryption_not_set_up"_s)
            return std::unexpected(NativeAnyError(NativeCloudSyncRefusal::notSetUp()));
        return NativeCloudSaveResult::conflict(NativeCloudRow::decoded(member(answer, u"document"_s)));
    }
    // A 410 with any other code is not taken here and ends as the general failure below.
    if (NativeCloudSyncRefusal::isDocumentShared(status, body))
        return NativeCloudSaveResult::movedToShared();
    if (status == 413)
        return std::unexpected(NativeAnyError(NativeCloudSyncRefusal::tooLarge()));
    return std::unexpected(failed(NativeDocumentAnswers::failure(status, body)));
}

// An empty optional is a successful answer, meaning the service has no such script; failures
// travel as the unexpected value. A script that became shared is an error here, whereas saveAnswer
// returns it as a result.
std::expected<std::optional<NativeCloudRow>, NativeAnyError> NativeCloudSyncCalls::rowAnswer(int status,
                                                                                             QByteArrayView body)
{
    if (status == 404)
        return std::nullopt;
    if (NativeCloudSyncRefusal::isDocumentShared(status, body))
        return std::unexpected(NativeAnyError(NativeCloudMovedToShared{}));
    // Only 200 can carry a row. A 204, a 500 or a 200 without a readable row all reach the invalid
    // response at the end.
    if (status == 200) {
        const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
        if (std::optional<NativeCloudRow> row = NativeCloudRow::decoded(member(answer, u"document"_s)))
            return row;
    }
    return std::unexpected(failed(NativeCloudError::invalidResponse()));
}

std::expected<std::optional<qint64>, NativeAnyError> NativeCloudSyncCalls::revisionAnswer(int status,
                                                                                          QByteArrayView body)
{
    if (status == 404)
        return std::nullopt;
    if (NativeCloudSyncRefusal::isDocumentShared(status, body))
        return std::unexpected(NativeAnyError(NativeCloudMovedToShared{}));
    if (status == 200) {
        const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
        const JSONValue* revision = member(answer, u"revision"_s);
        // JSON numbers are read as doubles, so the value still goes through wholeRevision. A
        // missing or non-number revision is an invalid response, not an absent script.
        if (revision && revision->as<double>())
            return NativeDocumentAnswers::wholeRevision(*revision->as<double>());
    }
    return std::unexpected(failed(NativeCloudError::invalidResponse()));
}

std::expected<bool, NativeAnyError> NativeCloudSyncCalls::archiveAnswer(int status)
{
    if (status >= 200 && status <= 299)
        return true;
    // A script that is already absent gives false, not an error. No body is passed in, so a 410
    // cannot be examined and becomes the plain HTTP failure.
    if (status == 404)
        return false;
    return std::unexpected(fallback(status));
}
