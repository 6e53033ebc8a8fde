// The encryption account's calls of the service client.
#include "service/NativeCloudAPIClient.h"

#include "service/NativeCollaborationPath.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeEncryptionResponses.h"

#include "platform/JsonWriter.h"

#include <QUrl>

using namespace Qt::StringLiterals;
using namespace NativeEncryptionResponses;

namespace {

// Each call appends its own part, starting with a slash, so this prefix must not end in one.
const QString root = u"/api/encryption"_s;

// Every member is text, so writing can't fail.
QByteArray jsonBody(const JSONObject& members)
{
    return JsonWriter::write(members, {JsonFormat::Layout::Compact, true, false}).value_or(QByteArray("{}"));
}

// An id as one path segment. Ids that can't stay a segment of their own (empty, "." or "..") come from
// a bad answer; sent, they would be resolved to another path, so they are refused instead.
std::expected<QString, NativeAnyError> segment(const QString& id)
{
    // The error is only built here, not recorded; callers hand it to refusedId before they end. An
    // accepted id comes back encoded and goes into the path as it stands, with no second escaping.
    if (auto encoded = NativeCollaborationPath::segment(id))
        return *encoded;
    return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
}

// A query value in the base64url alphabet; every other character escaped, "=", "+" and "/" included.
QString queryValue(const QString& value)
{
    // Text with an unpaired surrogate has no valid UTF-8 form to escape, so it gives an empty
    // value.
    if (!value.isValidUtf16())
        return {};
    // By default toPercentEncoding leaves letters, digits, "-", ".", "_" and "~" alone; the third
    // argument adds "." and "~" to what is escaped. For example, "a-b+c=" becomes "a-b%2Bc%3D".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, ".~"));
}

} // namespace

NativeURLRequest NativeCloudAPIClient::encryptionRequest(const QString& path, const QByteArray& method,
                                                         const QString& token,
                                                         const std::optional<JSONObject>& body) const
{
    NativeURLRequest made = request(path, method);
    made.setValue("Authorization", "Bearer " + token.toUtf8());
    // Without a body the request stays as the client's request() made it, which is how the GET and
    // DELETE calls and declinePairing use it.
    if (body)
        made.body = jsonBody(*body);
    return made;
}

// Serves the calls whose success says all there is to say: a failure from checkedResponse passes
// on unchanged, and a successful answer is dropped unread.
QCoro::Task<NativeCloudResult<void>> NativeCloudAPIClient::encryptionDone(NativeURLRequest request) const
{
    auto checking = checkedResponse(std::move(request));
    auto answer = co_await checking;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return {};
}

// A refused id ends the call before a request exists, so the response helpers never see that
// failure. This passes it to record and returns it unchanged, which lets callers use it directly
// in their co_return.
NativeAnyError NativeCloudAPIClient::refusedId(NativeAnyError error) const
{
    record(error, supportLog);
    return error;
}

// The answer holds the account inside an outer object, so AccountResponse is decoded and just its
// account handed on. The token, like the arguments of the calls below, is taken by value: a
// coroutine keeps its own copy, whereas a reference could dangle once the caller's expression has
// ended.
auto NativeCloudAPIClient::encryptionAccount(QString token) const -> EncryptionTask<NativeEncryptionAccount>
{
    auto decoding = decodedResponse<AccountResponse>(encryptionRequest(root + u"/account"_s, "GET", token));
    auto answer = co_await decoding;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->account);
}

// Posts to the path that encryptionAccount reads; the HTTP method tells the two apart. No account
// comes back, so a caller that wants the stored state has to ask for it.
auto NativeCloudAPIClient::enroll(NativeEncryptionEnrollment enrollment, QString token) const -> EncryptionTask<void>
{
    auto sending = encryptionDone(encryptionRequest(root + u"/account"_s, "POST", token, enrollment.json()));
    co_return co_await sending;
}

auto NativeCloudAPIClient::addMethod(NativeEncryptionMethodUpload method, QString token) const -> EncryptionTask<void>
{
    auto sending = encryptionDone(encryptionRequest(root + u"/methods"_s, "POST", token, method.json()));
    co_return co_await sending;
}

auto NativeCloudAPIClient::removeMethod(QString id, QString token) const -> EncryptionTask<void>
{
    // Encoded before anything is sent: an empty id, for one, would leave a path ending in
    // "/methods/" that names no method.
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    auto sending = encryptionDone(encryptionRequest(root + u"/methods/"_s + *encoded, "DELETE", token));
    co_return co_await sending;
}

auto NativeCloudAPIClient::wrappedAccountKey(QString methodId, std::optional<QString> credentialId, QString token) const
    -> EncryptionTask<NativeWrappedAccountKey>
{
    const auto encoded = segment(methodId);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    QString path = root + u"/methods/"_s + *encoded + u"/wrapped"_s;
    // The query is added whenever a credential id is given, even an empty one. With "ab=" the path
    // ends in "/wrapped?credentialId=ab%3D"; without an id it ends in "/wrapped".
    if (credentialId)
        path += u"?credentialId="_s + queryValue(*credentialId);
    // The answer is the wrapped key itself, with no outer object to take it from, so the result is
    // returned directly.
    auto decoding = decodedResponse<NativeWrappedAccountKey>(encryptionRequest(path, "GET", token));
    co_return co_await decoding;
}

// Sends the commitment alone; the public key and nonce go out separately, through revealPairing.
// The returned pairing comes from the same response type that pairing() decodes.
auto NativeCloudAPIClient::requestPairing(QString commitment, QString token) const -> EncryptionTask<NativePairing>
{
    const JSONObject body{{u"commitment"_s, commitment}};
    auto decoding = decodedResponse<PairingResponse>(encryptionRequest(root + u"/pairings"_s, "POST", token, body));
    auto answer = co_await decoding;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->pairing);
}

auto NativeCloudAPIClient::pendingPairings(QString token) const -> EncryptionTask<QList<NativePairing>>
{
    auto decoding =
        decodedResponse<PendingPairingsResponse>(encryptionRequest(root + u"/pairings/pending"_s, "GET", token));
    auto answer = co_await decoding;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->pairings);
}

// Approves the pairing by posting the approver's public key to "/approve". No pairing comes back;
// its current state is read with pairing().
auto NativeCloudAPIClient::answerPairing(QString id, QString approverPublicKey, QString token) const
    -> EncryptionTask<void>
{
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    const JSONObject body{{u"approverPublicKey"_s, approverPublicKey}};
    auto sending =
        encryptionDone(encryptionRequest(root + u"/pairings/"_s + *encoded + u"/approve"_s, "POST", token, body));
    co_return co_await sending;
}

// Both values travel in one body, so the service gets the public key and the nonce together or not
// at all.
auto NativeCloudAPIClient::revealPairing(QString id, QString publicKey, QString nonce, QString token) const
    -> EncryptionTask<void>
{
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    const JSONObject body{{u"publicKey"_s, publicKey}, {u"nonce"_s, nonce}};
    auto sending =
        encryptionDone(encryptionRequest(root + u"/pairings/"_s + *encoded + u"/reveal"_s, "POST", token, body));
    co_return co_await sending;
}

// Hands over the wrapped key under the pairing's own path, ending in "/key". The text is sent as
// given, so the caller must have wrapped it already.
auto NativeCloudAPIClient::completePairing(QString id, QString wrappedAmk, QString token) const -> EncryptionTask<void>
{
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    const JSONObject body{{u"wrappedAmk"_s, wrappedAmk}};
    auto sending =
        encryptionDone(encryptionRequest(root + u"/pairings/"_s + *encoded + u"/key"_s, "POST", token, body));
    co_return co_await sending;
}

// Needs no body, since the path already names both the pairing and the answer.
auto NativeCloudAPIClient::declinePairing(QString id, QString token) const -> EncryptionTask<void>
{
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    auto sending = encryptionDone(encryptionRequest(root + u"/pairings/"_s + *encoded + u"/decline"_s, "POST", token));
    co_return co_await sending;
}

// Reads a single pairing by id, whereas pendingPairings takes none and returns a list.
auto NativeCloudAPIClient::pairing(QString id, QString token) const -> EncryptionTask<NativePairing>
{
    const auto encoded = segment(id);
    if (!encoded)
        co_return std::unexpected(refusedId(encoded.error()));
    auto decoding =
        decodedResponse<PairingResponse>(encryptionRequest(root + u"/pairings/"_s + *encoded, "GET", token));
    auto answer = co_await decoding;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->pairing);
}
