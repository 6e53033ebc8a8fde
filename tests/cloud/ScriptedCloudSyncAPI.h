#pragma once

#include "cloud/service/NativeCloudSyncAPI.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>

// The document endpoints as a test scripts them: a list of the calls made ("save", "row", "revision",
// "archive"), fixed answers for reads, and saves that land at their base revision plus 1 unless a test
// sets another answer. With `holdSaves`, each save waits until release(), so a test can act while a pass
// is under way.
class ScriptedCloudSyncAPI final : public NativeCloudSyncAPI {
public:
    Task<NativeCloudSaveResult> saveSealed(QString id, std::optional<qint64> baseRevision, QString,
                                           NativeSealedDocument sealed, std::optional<QString>, QString) const override
    {
        calls.append(QStringLiteral("save"));
        if (holdSaves) {
            QFuture<void> gate = m_gate->future();
            co_await gate;
        }
        if (saveAnswer)
            co_return *saveAnswer;
        NativeCloudRow row;
        row.id = id;
        row.revision = baseRevision.value_or(0) + 1;
        row.syncedAt = QStringLiteral("2026-05-06T07:08:09Z");
        row.content = NativeCloudRow::Sealed{sealed.wrappedDek, sealed.contentCt, sealed.metaCt};
        co_return NativeCloudSaveResult::saved(row);
    }
    Task<std::optional<NativeCloudRow>> cloudRow(QString, QString) const override
    {
        calls.append(QStringLiteral("row"));
        co_return rowAnswer;
    }
    Task<std::optional<qint64>> cloudRevision(QString, QString) const override
    {
        calls.append(QStringLiteral("revision"));
        co_return revisionAnswer;
    }
    Task<bool> archive(QString, QString) const override
    {
        calls.append(QStringLiteral("archive"));
        co_return true;
    }

    // Lets every held save go on.
    void release()
    {
        holdSaves = false;
        m_gate->finish();
    }

    mutable QStringList calls;
    bool holdSaves = false;
    std::optional<std::expected<NativeCloudSaveResult, NativeAnyError>> saveAnswer;
    std::expected<std::optional<NativeCloudRow>, NativeAnyError> rowAnswer = std::optional<NativeCloudRow>();
    std::expected<std::optional<qint64>, NativeAnyError> revisionAnswer = std::optional<qint64>();

private:
    std::shared_ptr<QPromise<void>> m_gate = [] {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        return gate;
    }();
};
