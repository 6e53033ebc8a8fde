// The sharing, identity-key and membership calls of the service client.
#include "service/NativeCloudAPIClient.h"

#include "service/NativeCollaborationCall.h"
#include "service/NativeCollaborationPath.h"

using namespace Qt::StringLiterals;
namespace call = NativeCollaborationCall;
namespace answers = NativeCollaborationAnswers;
namespace path = NativeCollaborationPath;

namespace {

// The member's own path under a script: ".../members/" + the encoded user id.
std::optional<QString> memberPath(const QString& documentId, const QString& userId)
{
    // The user id is encoded as a segment of its own before it is appended. An id that can't be
    // encoded gives no path at all, so the call never falls back to the bare "/members" path,
    // which addresses the whole list.
    const std::optional<QString> user = path::segment(userId);
    if (!user)
        return std::nullopt;
    return path::document(documentId, u"/members/"_s + *user);
}

// Keeps the order and any duplicates of the list; an empty list becomes an empty array, not a
// missing value.
JSONArray strings(const QStringList& list)
{
    JSONArray array;
    array.reserve(list.size());
    for (const QString& text : list)
        array.append(text);
    return array;
}

} // namespace

// Reads a single row from the answer's "document" field; a missing or unreadable row is an error,
// not an empty result.
auto NativeCloudAPIClient::sharedRow(QString documentId, QString token) const -> Task<NativeSharedLibraryRow>
{
    auto made = call::request(*this, path::document(documentId), "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::sharedRow);
    co_return co_await task;
}

// Creates the shared script from the upload's JSON, under the long timeout where the other calls
// with a body here use the standard one. The path names no document, so the id in the answer has
// to be checked against the one sent.
auto NativeCloudAPIClient::share(NativeFirstShareUpload upload, QString token) const -> Task<NativeSharedLibraryRow>
{
    auto made = call::request(*this, u"/api/shared-documents"_s, "POST", token, call::longTimeoutMs, upload.json());
    const QString documentId = upload.documentId;
    // The reader needs the id besides the answer, so the lambda carries its own copy and doesn't
    // depend on the upload staying unchanged. An answer for "b" to a share of "a" is refused.
    auto read = [documentId](const JSONObject& answer) { return answers::sharedScript(answer, documentId); };
    auto task = call::readAnswer(*this, std::move(made), read);
    co_return co_await task;
}

// Three outcomes: an error, a success without a value when the service answers "identityKey":
// null, and a success holding the record. Callers must check both layers before they use the key.
auto NativeCloudAPIClient::identityKey(QString token) const -> Task<std::optional<NativeIdentityKeyRecord>>
{
    auto made = call::request(*this, u"/api/encryption/identity-key"_s, "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::identityKey);
    co_return co_await task;
}

// The caller picks the HTTP verb, which is passed on unchecked along with the same path that
// identityKey() reads. A success always holds a record here, since an answer without a readable
// one is an error.
auto NativeCloudAPIClient::writeIdentityKey(NativeIdentityKeyUpload upload, QByteArray method, QString token) const
    -> Task<NativeIdentityKeyRecord>
{
    auto made =
        call::request(*this, u"/api/encryption/identity-key"_s, method, token, call::standardTimeoutMs, upload.json());
    auto task = call::readAnswer(*this, std::move(made), answers::writtenIdentityKey);
    co_return co_await task;
}

auto NativeCloudAPIClient::members(QString documentId, QString token) const -> Task<QList<NativeSharedMember>>
{
    auto made = call::request(*this, path::document(documentId, u"/members"_s), "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::members);
    co_return co_await task;
}

// Gives three outcomes: an error, a success with the member list, or a success with nothing when
// the answer carries no readable list. The last still means the invite went through, so it must
// not be treated as a failure.
auto NativeCloudAPIClient::invite(QString documentId, QStringList emails, NativeInviteRole role, QString token) const
    -> Task<std::optional<QList<NativeSharedMember>>>
{
    const JSONObject body{{u"emails"_s, strings(emails)}, {u"role"_s, rawValue(role)}};
    auto made =
        call::request(*this, path::document(documentId, u"/members"_s), "POST", token, call::standardTimeoutMs, body);
    // Wrapping the optional in Read makes an empty one a successful value. Sent through the reader
    // behind members(), the same answer would be an error.
    auto read = [](const JSONObject& answer) {
        return answers::Read<std::optional<QList<NativeSharedMember>>>(answers::invitedMembers(answer));
    };
    auto task = call::readAnswer(*this, std::move(made), read);
    co_return co_await task;
}

// Names the invited person by email in the body of a DELETE on the list path, where removeMember()
// puts a user id into the path.
auto NativeCloudAPIClient::cancelInvite(QString documentId, QString email, QString token) const -> Task<void>
{
    auto made = call::request(*this, path::document(documentId, u"/members"_s), "DELETE", token,
                              call::standardTimeoutMs, JSONObject{{u"email"_s, email}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

// Without a member path from memberPath(), the empty optional is handed to call::request in place
// of an address. The role travels as its raw value, the same form invite() sends.
auto NativeCloudAPIClient::changeRole(QString documentId, QString userId, NativeInviteRole role, QString token) const
    -> Task<void>
{
    auto made = call::request(*this, memberPath(documentId, userId), "PATCH", token, call::standardTimeoutMs,
                              JSONObject{{u"role"_s, rawValue(role)}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

// Sends no body, because the path alone tells which member is meant.
auto NativeCloudAPIClient::removeMember(QString documentId, QString userId, QString token) const -> Task<void>
{
    auto made = call::request(*this, memberPath(documentId, userId), "DELETE", token);
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

// The user id goes into the JSON body, so unlike in the member calls it needs no path encoding;
// only the document id has to form a valid path.
auto NativeCloudAPIClient::transferRoot(QString documentId, QString userId, QString token) const -> Task<void>
{
    auto made = call::request(*this, path::document(documentId, u"/root"_s), "POST", token, call::standardTimeoutMs,
                              JSONObject{{u"userId"_s, userId}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}
