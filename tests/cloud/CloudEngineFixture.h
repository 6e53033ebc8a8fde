/*
 * Builds a sync engine over stores in a temporary folder, with one document id and one wrapped key
 * shared by the records and the engines. A test can seed a record with saveRecord, make an engine
 * over the same store, and wait for its coroutine tasks through run.
 */
#pragma once

#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "support/CloudSyncTestContext.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// One account on disk (records, outbox, local copies) and a stand-in coordinator, for engine tests.
class CloudEngineFixture : public testing::Test {
protected:
    static inline const QString documentId = QStringLiteral("doc-1");

    CloudEngineFixture()
        : coordinator(dir.path())
        , store(std::make_shared<NativeCloudScriptStore>(dir.filePath(QStringLiteral("Cloud/user-1"))))
        , copies(std::make_shared<NativeCloudCopyStore>(dir.filePath(QStringLiteral("Cloud Copies/user-1"))))
        , wrappedDek(coordinator.newWrappedDek(documentId))
    {}

    // Each call makes a new engine over the same store and copies, so two engines in one test
    // share their records. Without an argument the coordinator is handed a null api.
    std::shared_ptr<NativeCloudSyncEngine> makeEngine(std::shared_ptr<const NativeCloudSyncAPI> api = {})
    {
        return std::make_shared<NativeCloudSyncEngine>(documentId, coordinator.make(store, std::move(api), copies));
    }

    // The record of a script the coordinator created, at `revision` (none: never accepted).
    NativeCloudScriptRecord saveRecord(std::optional<qint64> revision, std::optional<QString> folderId = std::nullopt)
    {
        NativeCloudScriptRecord record;
        record.documentId = documentId;
        record.revision = revision;
        record.wrappedDek = wrappedDek;
        record.folderId = std::move(folderId);
        // EXPECT, since ASSERT cannot be used in a function that returns a value: a failed save
        // fails the test, yet the record is still returned.
        EXPECT_TRUE(store->save(record).has_value());
        return record;
    }

    static QuirewellDocumentModel script(const QString& action = QStringLiteral("Rain."))
    {
        // A fixed date: two scripts built a moment apart must seal alike.
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(
            QStringLiteral("Harbour"), QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        model.id = documentId;
        model.elements = {ScreenplayElement(1, QStringLiteral("scene"), QStringLiteral("INT. HOUSE - DAY")),
                          ScreenplayElement(2, QStringLiteral("action"), action)};
        return model;
    }

    template<typename T> static T run(QCoro::Task<T>&& task) { return waitForTask(std::move(task)); }

    // Members are initialised in this order: the folder must exist before the paths built from it,
    // and the coordinator before wrappedDek. Destruction runs in reverse, so the folder goes last.
    QTemporaryDir dir;
    CloudSyncTestContext coordinator;
    std::shared_ptr<NativeCloudScriptStore> store;
    std::shared_ptr<NativeCloudCopyStore> copies;
    QString wrappedDek;
};
