/*
 * The readers judge the status, then walk the body with find and typed, which give null for an
 * absent key or a value of another type, so a malformed answer is caught by a plain null check.
 * Outcomes a caller must act on, such as a script that is gone or a conflict, come back as values.
 * Other statuses become errors: invalidResponse from the calls that fetch data, the service's own
 * text from those that change it. Nothing is remembered between calls.
 */
#include "service/encryption/NativeDocumentAnswers.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

NativeAnyError invalid()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

const JSONValue* find(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : &*found;
}

// The pointer reaches into `object`, so it is good only while that object lives unchanged; the
// readers keep the parsed answer in a local for this reason.
template<typename T> const T* typed(const JSONObject& object, const QString& key)
{
    const JSONValue* value = find(object, key);
    return value ? value->as<T>() : nullptr;
}

// The "document" object of a 200 answer to GET "/api/documents/<id>".
std::optional<JSONObject> storedRow(QByteArrayView body)
{
    const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
    if (!answer)
        return std::nullopt;
    const JSONObject* row = typed<JSONObject>(*answer, u"document"_s);
    // The row is copied out because the parsed answer holding it ends with this function.
    return row ? std::optional(*row) : std::nullopt;
}

} // namespace

namespace NativeDocumentAnswers {

std::optional<JSONObject> object(QByteArrayView body)
{
    auto value = JsonReader::read(body);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return std::move(*value->as<JSONObject>());
}

qint64 wholeRevision(double number)
{
    // 3.9 becomes 3, -3.9 becomes -3 and NaN becomes 0. The bounds come before the cast because
    // converting a double outside the qint64 range is undefined. The upper literal has no exact
    // double and rounds to 2^63, one past the largest qint64, so a number equal to it must be
    // caught too.
    const double truncated = std::trunc(number);
    if (std::isnan(truncated))
        return 0;
    if (truncated <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    if (truncated >= 9'223'372'036'854'775'807.0)
        return std::numeric_limits<qint64>::max();
    return qint64(truncated);
}

std::expected<QByteArray, NativeAnyError> scriptJSON(const JSONObject& script)
{
    auto bytes = JsonWriter::write(script, JsonFormat{JsonFormat::Layout::Compact, false, false});
    if (!bytes)
        return std::unexpected(NativeAnyError(bytes.error()));
    return *bytes;
}

NativeCloudError failure(int status, QByteArrayView body)
{
    if (const std::optional<JSONObject> answer = object(body)) {
        // An empty text would show the writer a failure with nothing to read.
        const QString* error = typed<QString>(*answer, u"error"_s);
        // Trimming serves the test alone; the text is passed on as sent. A body that is not JSON
        // falls through to the status, so a 503 reads "Quirewell Cloud returned HTTP 503."
        if (error && !error->trimmed().isEmpty())
            return NativeCloudError::message(*error);
    }
    return NativeCloudError::message(u"Quirewell Cloud returned HTTP %1."_s.arg(status));
}

std::expected<NativeMigrationLibrary, NativeAnyError> library(int status, QByteArrayView body)
{
    if (status != 200)
        return std::unexpected(invalid());
    const std::optional<JSONObject> answer = object(body);
    const JSONObject* listing = answer ? typed<JSONObject>(*answer, u"library"_s) : nullptr;
    const JSONArray* documents = listing ? typed<JSONArray>(*listing, u"documents"_s) : nullptr;
    if (!documents)
        return std::unexpected(invalid());

    NativeMigrationLibrary result;
    for (const JSONValue& element : *documents) {
        const JSONObject* row = element.as<JSONObject>();
        const QString* id = row ? typed<QString>(*row, u"id"_s) : nullptr;
        if (!id)
            return std::unexpected(invalid());
        // One sign of sealing is enough: an encVersion of whatever type other than null, or text
        // under wrappedDek or metaCt. A row with just one of them is thus not listed as plaintext,
        // and the older-scripts copy skips it.
        const JSONValue* encVersion = find(*row, u"encVersion"_s);
        const bool encrypted = (encVersion && !encVersion->isNull()) || typed<QString>(*row, u"wrappedDek"_s)
            || typed<QString>(*row, u"metaCt"_s);
        const QString* folderId = typed<QString>(*row, u"folderId"_s);
        result.documents.append({*id, encrypted, folderId ? std::optional(*folderId) : std::nullopt});
    }

    const JSONArray* folders = typed<JSONArray>(*listing, u"folders"_s);
    // A missing list, or one with an entry that is not an object, gives the documents with no
    // folders. Once the list passes this test, a folder without a text id fails the whole listing.
    const bool foldersReadable =
        folders && std::ranges::all_of(*folders, [](const JSONValue& folder) { return folder.is<JSONObject>(); });
    if (!foldersReadable)
        return result;
    for (const JSONValue& element : *folders) {
        const JSONObject& row = *element.as<JSONObject>();
        const QString* id = typed<QString>(row, u"id"_s);
        if (!id)
            return std::unexpected(invalid());
        // A text nameCt decides it even beside a plain name. A folder with neither is kept as
        // plaintext with an empty name.
        if (const QString* nameCt = typed<QString>(row, u"nameCt"_s)) {
            result.folders.append({*id, {}, true, *nameCt});
        } else {
            const QString* name = typed<QString>(row, u"name"_s);
            result.folders.append({*id, name ? *name : QString(), false, std::nullopt});
        }
    }
    return result;
}

std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError> plaintextDocument(int status,
                                                                                             QByteArrayView body)
{
    if (status == 404)
        return std::nullopt;
    if (status != 200)
        return std::unexpected(invalid());
    const std::optional<JSONObject> row = storedRow(body);
    if (!row)
        return std::unexpected(invalid());
    // Tested before the script is looked for, so a sealed row that carries no plaintext script
    // gives nothing instead of an error.
    if (typed<QString>(*row, u"contentCt"_s) || typed<double>(*row, u"encVersion"_s))
        return std::nullopt;
    // The key repeats one level down: the outer "document" is the row, this one the script inside
    // it.
    const JSONObject* script = typed<JSONObject>(*row, u"document"_s);
    const double* revision = typed<double>(*row, u"revision"_s);
    if (!script || !revision)
        return std::unexpected(invalid());
    auto json = scriptJSON(*script);
    if (!json)
        return std::unexpected(json.error());
    return NativePlaintextCloudDocument{std::move(*json), wholeRevision(*revision)};
}

std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError> storedDocument(int status, QByteArrayView body)
{
    if (status == 404)
        return std::nullopt;
    if (status != 200)
        return std::unexpected(invalid());
    const std::optional<JSONObject> row = storedRow(body);
    const double* revision = row ? typed<double>(*row, u"revision"_s) : nullptr;
    if (!revision)
        return std::unexpected(invalid());
    const QString* wrappedDek = typed<QString>(*row, u"wrappedDek"_s);
    const QString* contentCt = typed<QString>(*row, u"contentCt"_s);
    // A sealed script needs both texts. With only one of them the row is read as plaintext and
    // must hold a script object, or the answer is invalid.
    if (wrappedDek && contentCt) {
        const QString* metaCt = typed<QString>(*row, u"metaCt"_s);
        return NativeStoredCloudDocument::sealed(wholeRevision(*revision), *wrappedDek, *contentCt,
                                                 metaCt ? *metaCt : QString());
    }
    const JSONObject* script = typed<JSONObject>(*row, u"document"_s);
    if (!script)
        return std::unexpected(invalid());
    auto json = scriptJSON(*script);
    if (!json)
        return std::unexpected(json.error());
    return NativeStoredCloudDocument::plaintext(std::move(*json), wholeRevision(*revision));
}

std::expected<NativeMigrationSave, NativeAnyError> documentSave(int status, QByteArrayView body)
{
    // The status alone settles the result; the body is read only to word an error.
    if (isSuccess(status))
        return NativeMigrationSave::saved;
    if (status == 404)
        return NativeMigrationSave::gone;
    if (status == 409)
        return NativeMigrationSave::conflict;
    return std::unexpected(NativeAnyError(failure(status, body)));
}

std::expected<NativeMigrationFolderSave, NativeAnyError> folderSave(int status, QByteArrayView body)
{
    if (isSuccess(status))
        return NativeMigrationFolderSave::saved;
    if (status == 409) {
        const std::optional<JSONObject> answer = object(body);
        const QString* code = answer ? typed<QString>(*answer, u"code"_s) : nullptr;
        // A folder that is already private is what the call set out to reach, so repeating a
        // request that went through still counts as saved. A 409 without a readable code is a
        // taken name.
        return code && *code == u"folder_already_private"_s ? NativeMigrationFolderSave::saved
                                                            : NativeMigrationFolderSave::nameTaken;
    }
    if (status == 404)
        return NativeMigrationFolderSave::gone;
    return std::unexpected(NativeAnyError(failure(status, body)));
}

std::expected<bool, NativeAnyError> finalize(int status, QByteArrayView body)
{
    if (status == 409)
        return false;
    if (!isSuccess(status))
        return std::unexpected(NativeAnyError(failure(status, body)));
    const std::optional<JSONObject> answer = object(body);
    const QString* state = answer ? typed<QString>(*answer, u"state"_s) : nullptr;
    // A successful status naming another state, or none, gives false just as a 409 does, so true
    // is the only sign that the account is finalized.
    return state && *state == u"encrypted"_s;
}

std::expected<NativeReidentificationOutcome, NativeAnyError> move(int status, QByteArrayView body)
{
    if (isSuccess(status))
        return NativeReidentificationOutcome::moved;
    // As in documentSave, a conflict and a missing script are results and not errors, so the
    // caller can tell them from a failed call.
    if (status == 409)
        return NativeReidentificationOutcome::conflict;
    if (status == 404)
        return NativeReidentificationOutcome::gone;
    return std::unexpected(NativeAnyError(failure(status, body)));
}

} // namespace NativeDocumentAnswers
