#pragma once

#include "cloud/service/NativeCloudSyncAPI.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The document endpoints in memory: rows with revisions that grow by one per accepted save, a conflict
// with the row for a stale base, and scripted answers that take precedence, in order. Records every save.
class FakeCloudSyncAPI final : public NativeCloudSyncAPI {
public:
    template<typename T> using Answer = std::expected<T, NativeAnyError>;

    struct SaveCall {
        QString id;
        std::optional<qint64> baseRevision;
        QString mutationId;
        NativeSealedDocument sealed;
        std::optional<QString> folderId;
    };

    Task<NativeCloudSaveResult> saveSealed(QString id, std::optional<qint64> baseRevision, QString mutationId,
                                           NativeSealedDocument sealed, std::optional<QString> folderId,
                                           QString token) const override;
    Task<std::optional<NativeCloudRow>> cloudRow(QString id, QString token) const override;
    Task<std::optional<qint64>> cloudRevision(QString id, QString token) const override;
    Task<bool> archive(QString id, QString token) const override;

    // A sealed row as the service would hold it.
    static NativeCloudRow sealedRow(const QString& id, qint64 revision, const NativeSealedDocument& sealed);

    mutable QMap<QString, NativeCloudRow> rows;
    mutable QList<Answer<NativeCloudSaveResult>> saveAnswers;
    mutable QList<Answer<std::optional<NativeCloudRow>>> rowAnswers;
    mutable QList<SaveCall> saves;
    mutable int rowCalls = 0;
    // Revision questions and archive calls, by id, and answers scripted for them (taken in order).
    mutable QStringList revisionCalls;
    mutable QStringList archiveCalls;
    mutable QList<Answer<std::optional<qint64>>> revisionAnswers;
    mutable QList<Answer<bool>> archiveAnswers;
    // Runs as each save arrives, before it is answered.
    std::function<void()> onSave;
};
