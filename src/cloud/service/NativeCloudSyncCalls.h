#pragma once

#include "cloud/service/NativeCloudSyncAPI.h"
#include "service/NativeCloudAPIClient.h"

#include <QByteArrayView>

// NativeCloudSyncAPI over the service client: each call sends one request with the bearer token through
// the client's shared response step and reads the answer with the static readers below. Generic failures
// (a NativeAPIFailure) are recorded in the client's support log; refusals, moved-to-shared and an
// unreadable successful save are not. Ids go into the path as one percent-encoded segment ("/" as %2F); an
// id that cannot stay one segment is refused as invalidResponse before anything is sent.
class NativeCloudSyncCalls final : public NativeCloudSyncAPI {
public:
    explicit NativeCloudSyncCalls(NativeCloudAPIClient client)
        : m_client(std::move(client))
    {}

    Task<NativeCloudSaveResult> saveSealed(QString id, std::optional<qint64> baseRevision, QString mutationId,
                                           NativeSealedDocument sealed, std::optional<QString> folderId,
                                           QString token) const override;
    Task<std::optional<NativeCloudRow>> cloudRow(QString id, QString token) const override;
    Task<std::optional<qint64>> cloudRevision(QString id, QString token) const override;
    Task<bool> archive(QString id, QString token) const override;

    // The save body: "baseRevision" (null for a first upload), "mutationId", the sealed members, and
    // "folderId" only for a first upload that names one.
    static JSONObject saveBody(std::optional<qint64> baseRevision, const QString& mutationId,
                               const NativeSealedDocument& sealed, const std::optional<QString>& folderId);

    // Readers of one answer (status and body).
    static std::expected<NativeCloudSaveResult, NativeAnyError> saveAnswer(int status, QByteArrayView body);
    static std::expected<std::optional<NativeCloudRow>, NativeAnyError> rowAnswer(int status, QByteArrayView body);
    static std::expected<std::optional<qint64>, NativeAnyError> revisionAnswer(int status, QByteArrayView body);
    static std::expected<bool, NativeAnyError> archiveAnswer(int status);

private:
    template<typename T>
    Task<T> call(QString path, QByteArray method, QString token, std::optional<JSONObject> body, int timeoutMs,
                 std::expected<T, NativeAnyError> (*read)(int, QByteArrayView)) const;

    NativeCloudAPIClient m_client;
};
