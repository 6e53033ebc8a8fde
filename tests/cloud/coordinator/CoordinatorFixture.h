#pragma once

#include "cloud/FakeCloudSyncAPI.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/coordinator/NativeNetworkPathSource.h"
#include "cloud/service/NativeLiveSignalSource.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "support/AccessFakes.h"
#include "support/CloudSyncTestContext.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// Reports the network as a test says.
class FakeNetwork final : public NativeNetworkPathSource {
public:
    void start(std::function<void(bool online)> report) override { m_report = std::move(report); }
    void report(bool online)
    {
        if (m_report)
            m_report(online);
    }

private:
    std::function<void(bool)> m_report;
};

// A live source whose connections never say anything; counts them.
class SilentLiveSource final : public NativeLiveSignalSource {
public:
    std::unique_ptr<NativeLiveStream> connect(const QString&) override
    {
        ++connections;
        return std::make_unique<NativeLiveStream>();
    }
    int connections = 0;
};

// The windows as the coordinator sees them: keeps what it was asked to tell.
class RecordingPresenter final : public NativeCloudPresenter {
public:
    void present(const NativeCloudAlert& alert, ScreenplayDocument*, std::function<void(bool)> answered) override
    {
        alerts.append(alert);
        answered(confirm);
    }
    void chooseSaveLocation(const NativeCloudSavePanel&, ScreenplayDocument*,
                            std::function<void(std::optional<QString>)> chosen) override
    {
        chosen(std::nullopt);
    }
    void presentError(ScreenplayDocument*, const QString& message) override { errors.append(message); }
    void prepareWindows(ScreenplayDocument&) override {}
    void bringForward(ScreenplayDocument&) override { ++broughtForward; }
    ScreenplayDocument* frontmostDocument() const override { return frontmost; }

    QList<NativeCloudAlert> alerts;
    QStringList errors;
    bool confirm = false;
    int broughtForward = 0;
    ScreenplayDocument* frontmost = nullptr;
};

// One signed-in, unlocked account with its folders in a temporary directory, its open documents, a
// manual clock, and a coordinator over all of it (made by make(), so tests can change the parts first).
class CoordinatorFixture : public testing::Test {
protected:
    static inline const QString documentId = QStringLiteral("5f0e7a52-3b7d-4c1e-9a40-1d2b3c4d5e6f");

    CoordinatorFixture()
        : account(dir.path())
    {
        credentials->setToken(QStringLiteral("test-token"));
        services.clock = clock;
        services.saveQueue = std::make_shared<SerialExecutor>(QStringLiteral("test saves"));
        services.measure = ScriptMeasure{ScreenplayMeasure()};
        documents = std::make_unique<ScreenplayDocumentController>(services);
        orphans = dir.filePath(QStringLiteral("Orphans"));
    }

    // An upload a test leaves running would finish in a later test's event loop and write to this
    // fixture's analytics: let each end first (bounded), its clock moving. Here rather than in the
    // destructor, so that what a derived fixture gave the coordinator (a service, a network session, a
    // log) is still there while the uploads end.
    void TearDown() override
    {
        QList<std::shared_ptr<NativeCloudSyncEngine>> engines;
        if (coordinator)
            for (const auto& sync : coordinator->syncs())
                engines.append(sync->engine());
        waitUntil([&] {
            clock->advance(0.02);
            return std::ranges::none_of(engines, [](const auto& engine) { return engine->isUploading(); });
        });
    }

    ~CoordinatorFixture() override
    {
        coordinator.reset();
        documents.reset();
    }

    NativeCloudSyncCoordinator::Dependencies dependencies()
    {
        NativeCloudSyncCoordinator::Dependencies deps;
        deps.api = api;
        deps.credentials = credentials;
        deps.root = dir.path();
        deps.versions = account.versions;
        deps.key = [this]() -> std::optional<CloudLibraryDecryption::Key> {
            if (locked)
                return std::nullopt;
            return account.accountKey;
        };
        deps.signedIn = [this] { return signedIn; };
        deps.analytics = &analytics;
        deps.liveSource = live;
        deps.documents = documents.get();
        deps.presenter = &presenter;
        deps.clock = clock;
        deps.network = network;
        deps.newFilePath = [this](const QString& title,
                                  const std::optional<QString>& directory) -> std::optional<QString> {
            const QString folder = directory.value_or(orphans);
            if (!QDir().mkpath(folder))
                return std::nullopt;
            return QDir(folder).filePath(title + QStringLiteral(".qwg"));
        };
        return deps;
    }

    NativeCloudSyncCoordinator& make()
    {
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(dependencies());
        return *coordinator;
    }

    std::shared_ptr<NativeCloudScriptStore> store()
    {
        return std::make_shared<NativeCloudScriptStore>(
            NativeCloudScriptStore::accountDirectory(dir.path(), account.accountKey.userId));
    }

    // The record of a script this account has, at `revision` (none: never accepted).
    void saveRecord(const QString& id, std::optional<qint64> revision, bool archivePending = false)
    {
        NativeCloudScriptRecord record;
        record.documentId = id;
        record.revision = revision;
        record.wrappedDek = account.newWrappedDek(id);
        record.archivePending = archivePending;
        ASSERT_TRUE(store()->save(record).has_value());
    }

    static QuirewellDocumentModel script(const QString& id = documentId,
                                         const QString& action = QStringLiteral("Rain."))
    {
        // A fixed date: two scripts built a moment apart must seal alike.
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(
            QStringLiteral("Harbour"), QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        model.id = id;
        model.elements = {ScreenplayElement(1, QStringLiteral("scene"), QStringLiteral("INT. HOUSE - DAY")),
                          ScreenplayElement(2, QStringLiteral("action"), action)};
        return model;
    }

    // The script open in a window, bound to the coordinator's sync of it.
    ScreenplayDocument* openCloudScript(const QuirewellDocumentModel& model)
    {
        ScreenplayDocument* document = documents->makeDocument();
        document->setInitialModel(model);
        CloudScriptStorage::moveIn(*document, coordinator->sync(model.id));
        return document;
    }

    template<typename T> static T run(QCoro::Task<T>&& task) { return waitForTask(std::move(task)); }

    // Serves the event loop (background store work lands through it) until `done` holds.
    static bool waitUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20'000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return done();
    }

    QTemporaryDir dir;
    CloudSyncTestContext account;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::shared_ptr<FakeCloudSyncAPI> api = std::make_shared<FakeCloudSyncAPI>();
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::shared_ptr<SilentLiveSource> live = std::make_shared<SilentLiveSource>();
    RecordingAnalytics analytics;
    RecordingPresenter presenter;
    ScreenplayDocumentServices services;
    std::unique_ptr<ScreenplayDocumentController> documents;
    std::unique_ptr<NativeCloudSyncCoordinator> coordinator;
    QString orphans;
    bool locked = false;
    bool signedIn = true;
};
