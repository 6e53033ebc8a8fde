#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeCloudResponse.h"
#include "service/NativeCollaborationAPI.h"
#include "service/encryption/NativeEncryptionAPI.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <expected>
#include <memory>

struct CloudLibraryDocument;

class NativeCloudNotifications;
class NativeSupportLog;
class QNetworkAccessManager;
struct DeviceCodeResponse;
struct DeviceTokenResponse;

// What a service call gives: its result, or any error (a NativeCloudError, a NativeAPIFailure, a
// transport NativeURLError or a cancellation).
template<typename T> using NativeCloudResult = std::expected<T, NativeAnyError>;

// The client of the Quirewell Cloud service: a value of four fields, copied freely. Every call builds
// its request with request(), adds what is its own (the bearer token, a body) and sends it through
// exactly one of httpResponse(), checkedResponse() and decodedResponse(), which keep the support log.
// A call may outlive the client that made it (the object holding the client may go while the request is
// at the service): what a call reads of its client after the answer, it copies before sending.
//
// The session is thread-affine: a client sends from the thread that owns its session. The default
// session is one per thread, kept without cookies and following redirects only within one origin, so
// a bearer token never travels to another host.
struct NativeCloudAPIClient final : NativeCollaborationAPI, NativeEncryptionAPI {
    // Where a client's calls report, both handed down from the application's assembly: failures to the
    // support log, and what the service says of the account ("Listen and Analysis turned off") to the
    // cloud notifications. Either may be none: its reports are kept nowhere. The client holds both weakly
    // from its making on, so a call it starts after they went reports nowhere.
    struct Reports {
        NativeSupportLog* supportLog = nullptr;
        NativeCloudNotifications* notifications = nullptr;
    };

    QUrl baseURL;
    QNetworkAccessManager* session = nullptr;
    std::weak_ptr<NativeSupportLog> supportLog;
    QPointer<NativeCloudNotifications> notifications;

    // The client every feature makes: the default base URL, this thread's session and the application's
    // reports.
    explicit NativeCloudAPIClient(Reports reports);
    NativeCloudAPIClient(QUrl baseURL, QNetworkAccessManager* session, Reports reports);

    // The built-in root of the production service.
    static QUrl productionBaseURL();
    // "QUIREWELL_API_URL" when it is a usable URL, else the information file's "QuirewellAPIBaseURL"
    // by the same rule, else the production root. An http URL is usable only for a loopback host, so
    // a token never crosses the network in clear.
    static QUrl defaultBaseURL();
    // The base URL from these sources (as read by defaultBaseURL()); exposed for tests.
    static QUrl baseURLFrom(const std::optional<QString>& environment, const std::optional<QString>& information);
    // This thread's session, made on first use.
    static QNetworkAccessManager* sharedSession();
    // The listed scripts the cloud library shows: those not archived, latest change first; equal times
    // keep the listing's order.
    static QList<CloudLibraryDocument> active(const QList<CloudLibraryDocument>& documents);

    // `path` resolved against the base URL ("/api/x" replaces the base URL's path), 20 s time-out,
    // "Accept" and "X-Quirewell-API-Version"; "Content-Type" for every method but exactly "GET".
    NativeURLRequest request(const QString& path, const QByteArray& method) const;

    // Sends and applies the checks every call shares: transport failures (not cancellations) are
    // logged and passed on, a non-HTTP answer is invalidResponse, 401 is unauthorized (never logged),
    // 426 is updateRequired (logged). Every other status is returned.
    QCoro::Task<NativeCloudResult<NativeHTTPResponse>> httpResponse(NativeURLRequest request) const;
    // Also turns every status outside 200...299 and `allowing` into a logged NativeAPIFailure.
    QCoro::Task<NativeCloudResult<NativeHTTPResponse>> checkedResponse(NativeURLRequest request,
                                                                       QSet<int> allowing = {}) const;
    // checkedResponse() with nothing allowed, then T::decoded(body); an unreadable body is a logged
    // invalidResponse failure with the answer's support code and status.
    template<typename T> QCoro::Task<NativeCloudResult<T>> decodedResponse(NativeURLRequest request) const
    {
        const std::weak_ptr<NativeSupportLog> log = supportLog;
        auto checked = checkedResponse(std::move(request));
        auto answer = co_await checked;
        if (!answer)
            co_return std::unexpected(std::move(answer.error()));
        if (std::optional<T> value = T::decoded(answer->body))
            co_return std::move(*value);
        co_return std::unexpected(failedToDecode(*answer, log));
    }

    // Sign-in by device authorization and sign-out; part of the account's calls.
    QCoro::Task<NativeCloudResult<DeviceCodeResponse>> startDeviceAuthorization() const;
    QCoro::Task<NativeCloudResult<DeviceTokenResponse>> pollDeviceAuthorization(QString deviceCode) const;
    QCoro::Task<NativeCloudResult<void>> signOut(QString token) const;

    // The bare exchange: no checks and no log. A transport failure is a NativeURLError; an answer
    // without an HTTP status is invalidResponse.
    QCoro::Task<NativeCloudResult<NativeHTTPResponse>> send(NativeURLRequest request) const;

    // The collaboration calls (NativeCollaborationAPI; NativeCloudAPIClientShar*.cpp).
    Task<NativeSharedLibraryRow> sharedRow(QString documentId, QString token) const override;
    Task<NativeSharedLibraryRow> share(NativeFirstShareUpload upload, QString token) const override;
    Task<std::optional<NativeIdentityKeyRecord>> identityKey(QString token) const override;
    Task<NativeIdentityKeyRecord> writeIdentityKey(NativeIdentityKeyUpload upload, QByteArray method,
                                                   QString token) const override;
    Task<QList<NativeSharedMember>> members(QString documentId, QString token) const override;
    Task<std::optional<QList<NativeSharedMember>>> invite(QString documentId, QStringList emails, NativeInviteRole role,
                                                          QString token) const override;
    Task<void> cancelInvite(QString documentId, QString email, QString token) const override;
    Task<void> changeRole(QString documentId, QString userId, NativeInviteRole role, QString token) const override;
    Task<void> removeMember(QString documentId, QString userId, QString token) const override;
    Task<void> transferRoot(QString documentId, QString userId, QString token) const override;
    Task<QList<NativePendingWraps>> pendingWraps(QString token) const override;
    Task<void> putWraps(QString documentId, qint64 generation, QList<NativeWrapUpload> wraps,
                        QString token) const override;
    Task<void> reportUnopenableWrap(QString documentId, QString wrappedKey, QString token) const override;
    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString documentId, QString token) const override;
    Task<NativeSharedChangesPage> changes(QString documentId, qint64 after, QString token) const override;
    Task<NativePostedChange> postChange(QString documentId, NativeSharedChangeUpload upload,
                                        QString token) const override;
    Task<void> putSnapshot(QString documentId, NativeSharedSnapshotUpload upload, QString token) const override;
    Task<void> putMeta(QString documentId, qint64 generation, QString metaCt, QString token) const override;
    Task<void> rotate(QString documentId, NativeRotationUpload upload, QString token) const override;
    Task<NativeRotationHistory> rotationHistory(QString documentId, QString token) const override;
    Task<QList<NativeSharedNotice>> notices(QString token) const override;
    Task<qint64> markNoticesRead(QStringList ids, QString token) const override;
    Task<NativeSharedLibraryListing> sharedLibraryWithRemovals(QString token) const override;
    Task<QList<NativeAccessRequest>> accessRequests(QString documentId, QString token) const override;
    Task<void> resolveAccessRequest(QString documentId, QString requestId, bool approve, QString token) const override;
    Task<void> setTrashed(QString documentId, bool trashed, QString token) const override;

    // The encryption account's calls (NativeEncryptionAPI; encryption/NativeCloudAPIClientEncryption.cpp).
    EncryptionTask<NativeEncryptionAccount> encryptionAccount(QString token) const override;
    EncryptionTask<void> enroll(NativeEncryptionEnrollment enrollment, QString token) const override;
    EncryptionTask<void> addMethod(NativeEncryptionMethodUpload method, QString token) const override;
    EncryptionTask<void> removeMethod(QString id, QString token) const override;
    EncryptionTask<NativeWrappedAccountKey> wrappedAccountKey(QString methodId, std::optional<QString> credentialId,
                                                              QString token) const override;
    EncryptionTask<NativePairing> requestPairing(QString commitment, QString token) const override;
    EncryptionTask<QList<NativePairing>> pendingPairings(QString token) const override;
    EncryptionTask<void> answerPairing(QString id, QString approverPublicKey, QString token) const override;
    EncryptionTask<void> revealPairing(QString id, QString publicKey, QString nonce, QString token) const override;
    EncryptionTask<void> completePairing(QString id, QString wrappedAmk, QString token) const override;
    EncryptionTask<void> declinePairing(QString id, QString token) const override;
    EncryptionTask<NativePairing> pairing(QString id, QString token) const override;

private:
    NativeURLRequest encryptionRequest(const QString& path, const QByteArray& method, const QString& token,
                                       const std::optional<JSONObject>& body = std::nullopt) const;
    QCoro::Task<NativeCloudResult<void>> encryptionDone(NativeURLRequest request) const;
    NativeAnyError refusedId(NativeAnyError error) const;
    // An unreadable body's failure, recorded in `log` (if it is still there).
    static NativeAnyError failedToDecode(const NativeHTTPResponse& answer, const std::weak_ptr<NativeSupportLog>& log);
    static void record(const NativeAnyError& error, const std::weak_ptr<NativeSupportLog>& log);
};
