#pragma once

#include "cloud/sync/NativeCloudSyncContext.h"
#include "platform/NativeAnalytics.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// Analytics that keeps every event it is given.
class NativeLocalCopySealing;

class RecordingAnalytics final : public NativeAnalytics {
public:
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        events.append({event, properties});
    }
    QList<std::pair<QString, NativeAnalyticsProperties>> events;
};

// Stands in for the cloud sync coordinator of a signed-in, unlocked account: its key and token, a count of
// retries asked for, conflicted copies titled "<title> (conflicted copy)", orphaned scripts written as
// .qwg files into "Orphaned" under the folder, and a list of scripts that became shared. Tests change the
// public members to lock, sign out or make orphan writes fail. Outlives every context it makes.
class CloudSyncTestContext {
public:
    explicit CloudSyncTestContext(const QString& folder, const QString& userId = QStringLiteral("user-1"));

    // The context of one script. The analytics and version store are this object's; the copy store may be none.
    NativeCloudSyncContext make(std::shared_ptr<NativeCloudScriptStore> store,
                                std::shared_ptr<const NativeCloudSyncAPI> api,
                                std::shared_ptr<NativeCloudCopyStore> copies = {});

    // A new document key wrapped under the account key, as the coordinator gives a script it creates.
    QString newWrappedDek(const QString& documentId) const;

    QString folder;
    CloudLibraryDecryption::Key accountKey;
    bool locked = false;
    std::optional<QString> token = QStringLiteral("test-token");
    int retriesAsked = 0;
    QList<QuirewellDocumentModel> conflictedCopies;
    QStringList orphanedFiles;
    bool orphanWritesFail = false;
    QStringList movedToShared;
    RecordingAnalytics analytics;
    std::shared_ptr<ScreenplayVersionStore> versions;
    std::shared_ptr<NativeLocalCopySealing> copySealing; // seals `versions` with `accountKey`

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};
