// Two computers of one writer against one reference service, each with its own coordinator, folders, token
// and open documents (two devices of one account in this process): the second lists a script made on the
// first through the live library event, and shows the first's edit of the script it has open as "Updated
// from another device".
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeWebSocketSignalSource.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EERandom.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "recovery/ScreenplayVersionStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/NativeCloudSyncStatusLabel.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QNetworkAccessManager>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Whether the label's title stands fully drawn: a title that turns to or from "Updated from another
// device" fades in over 0.2 s, and the picture is taken once that fade has ended.
bool fadedIn(const NativeCloudSyncStatusLabel& label)
{
    const auto* fade = label.findChild<QPropertyAnimation*>();
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(label.graphicsEffect());
    return (!fade || fade->state() == QAbstractAnimation::Stopped) && effect && effect->opacity() == 1.0;
}

// One computer: its own folders, token and documents, and a coordinator and cloud library over them.
class Device {
public:
    Device(ReferenceService& service, const ReferenceService::Account& account, const CloudLibraryDecryption::Key& key)
        : m_liveSource(std::make_shared<NativeWebSocketSignalSource>(service.baseUrl(), *m_clock))
    {
        credentials->setToken(account.token);
        m_services.saveQueue = std::make_shared<SerialExecutor>(u"device saves"_s);
        m_services.measure = ScriptMeasure{ScreenplayMeasure()};
        documents = std::make_unique<ScreenplayDocumentController>(m_services);
        const NativeCloudAPIClient client{service.baseUrl(), &m_network, {&m_log}};

        CloudDocumentLibraryServices services;
        services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(client);
        services.credentials = credentials;
        services.newFolderAvailability = [] { return NativeAutoSaveAvailability::available(); };
        library = std::make_unique<CloudDocumentLibrary>(std::move(services));
        library->useAccountKey(key.account, key.userId);

        NativeCloudSyncCoordinator::Dependencies deps;
        deps.api = std::make_shared<NativeCloudSyncCalls>(client);
        deps.credentials = credentials;
        deps.root = m_root.path();
        deps.versions = std::make_shared<ScreenplayVersionStore>(QDir(m_root.path()).filePath(u"Versions"_s));
        deps.key = [key]() -> std::optional<CloudLibraryDecryption::Key> { return key; };
        deps.signedIn = [] { return true; };
        deps.liveSource = m_liveSource;
        deps.documents = documents.get();
        deps.clock = m_clock;
        deps.refreshCloudLibrary = [this] { library->refresh(); };
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(std::move(deps));
    }

    ~Device()
    {
        coordinator.reset();
        library.reset();
        documents.reset();
    }

    QStringList listedTitles() const
    {
        QStringList titles;
        for (const CloudLibraryRow& row : library->rows())
            titles.append(row.content.title);
        titles.sort();
        return titles;
    }

    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::unique_ptr<ScreenplayDocumentController> documents;
    std::unique_ptr<CloudDocumentLibrary> library;
    std::unique_ptr<NativeCloudSyncCoordinator> coordinator;

private:
    QTemporaryDir m_root;
    QNetworkAccessManager m_network;
    NativeSupportLog m_log{nullptr};
    std::shared_ptr<NativeSharedClock> m_clock = NativeCloudScriptSync::systemClock();
    std::shared_ptr<NativeWebSocketSignalSource> m_liveSource;
    ScreenplayDocumentServices m_services;
};

QStringList lines(const ScreenplayDocument& document)
{
    QStringList texts;
    for (const ScreenplayElement& element : document.model().elements)
        texts.append(element.text());
    return texts;
}

} // namespace

TEST(CloudTwoDevices, TheSecondComputerListsANewScriptLiveAndShowsTheFirstsEditAsAnUpdate)
{
    CloudLibraryDecryption::OpenedRows::opened().reset();
    ReferenceService service;
    const ReferenceService::Account first = service.signIn(u"writer@example.test"_s);
    const ReferenceService::Account second = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(first.userId, second.userId);
    ASSERT_EQ(service.enrollEncryption(first.token), 201);
    const CloudLibraryDecryption::Key key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                              E2EERandom::bytes(E2EEAccountKey::Length))),
                                          first.userId};
    Device a(service, first, key);
    Device b(service, second, key);

    // A makes a script; once it is at the service, B opens it and follows the live channel.
    ScreenplayDocument* onA = a.coordinator->createScript(u"Harbour"_s, std::nullopt, true);
    ASSERT_NE(onA, nullptr);
    const QString harbour = onA->model().id;
    const auto accepted = [&] {
        const auto record = a.coordinator->account()->store->record(harbour);
        return record && record->revision.has_value();
    };
    ASSERT_TRUE(QTest::qWaitFor(accepted, 20'000));
    ASSERT_TRUE(waitForTask(b.coordinator->open(harbour)));
    ScreenplayDocument* onB = b.coordinator->openDocument(harbour);
    ASSERT_NE(onB, nullptr);
    b.coordinator->start();
    b.coordinator->updateLive();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return b.coordinator->live().state() == NativeCloudLiveUpdates::State::live; }, 20'000));
    QSignalSpy loaded(b.library.get(), &CloudDocumentLibrary::loadFinished);
    b.library->refresh();
    ASSERT_TRUE(loaded.wait(20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.listedTitles() == QStringList{u"Harbour"_s}; }, 20'000));

    // A new script on A: B's list has it, and nothing but the live library event told B.
    ASSERT_NE(a.coordinator->createScript(u"Pilot"_s, std::nullopt, true), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return b.listedTitles() == (QStringList{u"Harbour"_s, u"Pilot"_s});
        },
        20'000))
        << b.listedTitles().join(u", "_s).toStdString();

    // A edits the script B has open.
    NativeCloudScriptSync* syncOnB = NativeCloudSyncCoordinator::cloudSyncOf(onB);
    ASSERT_NE(syncOnB, nullptr);
    NativeCloudSyncStatusLabel label(*syncOnB);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QList<ScreenplayElement> typed = onA->model().elements;
    qint64 next = 1;
    for (const ScreenplayElement& element : typed)
        next = std::max(next, element.id() + 1);
    typed.append(ScreenplayElement(next, u"action"_s, u"Gulls over the pier."_s));
    onA->replaceElements(typed);
    waitForTask(onA->scriptStorage().flush());

    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(*onB).contains(u"Gulls over the pier."_s); }, 20'000))
        << lines(*onB).join(u" | "_s).toStdString();
    // The mark lasts a few seconds on the system clock: read it as soon as the change is in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.shown().title == u"Updated from another device"_s; }, 2'000))
        << label.shown().title.toStdString();
    label.adjustSize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadedIn(label); }, 20'000));
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(label.grab().save(folder + u"/cloud-sync-status-updated-from-another-device.png"_s));
    EXPECT_FALSE(onB->isEdited());
}

// A row another computer saved with a newer Quirewell: this computer's window stops saving and says to
// update, and the row stands at the service as that computer left it.
TEST(CloudTwoDevices, ARowSavedByANewerQuirewellIsLeftStandingAndTheWindowSaysToUpdate)
{
    CloudLibraryDecryption::OpenedRows::opened().reset();
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    const CloudLibraryDecryption::Key key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                              E2EERandom::bytes(E2EEAccountKey::Length))),
                                          account.userId};
    Device a(service, account, key);
    ScreenplayDocument* onA = a.coordinator->createScript(u"Harbour"_s, std::nullopt, true);
    ASSERT_NE(onA, nullptr);
    const QString harbour = onA->model().id;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto record = a.coordinator->account()->store->record(harbour);
            return record && record->revision.has_value();
        },
        20'000));
    NativeCloudScriptSync* sync = NativeCloudSyncCoordinator::cloudSyncOf(onA);
    ASSERT_NE(sync, nullptr);
    NativeCloudSyncStatusLabel label(*sync);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    // The newer computer's save: its envelopes of a version this build does not know, at the next revision.
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    NativeCloudSyncCalls calls(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
    const auto fetched = waitForTask(calls.cloudRow(harbour, account.token));
    ASSERT_TRUE(fetched && *fetched && (*fetched)->sealed());
    const NativeCloudRow::Sealed original = *(*fetched)->sealed();
    const auto newer = [](const QString& text) {
        QByteArray bytes = E2EEBytes::data(text).value_or(QByteArray());
        bytes[0] = char(2);
        return E2EEBytes::base64URL(bytes);
    };
    const NativeCloudRow::Sealed planted{original.wrappedDek, newer(original.contentCt), newer(original.metaCt)};
    ASSERT_EQ(service.alterRow(u"documents"_s, account.userId, harbour,
                               {{u"contentCt"_s, planted.contentCt},
                                {u"metaCt"_s, planted.metaCt},
                                {u"revision"_s, (*fetched)->revision + 1}}),
              200);

    QList<ScreenplayElement> typed = onA->model().elements;
    qint64 next = 1;
    for (const ScreenplayElement& element : typed)
        next = std::max(next, element.id() + 1);
    typed.append(ScreenplayElement(next, u"action"_s, u"Typed on the older computer."_s));
    onA->replaceElements(typed);
    waitForTask(onA->scriptStorage().flush());

    ASSERT_TRUE(QTest::qWaitFor([&] { return label.shown().title == u"Update Quirewell to sync"_s; }, 20'000))
        << label.shown().title.toStdString();
    EXPECT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::NeedsUpdate);
    const auto after = waitForTask(calls.cloudRow(harbour, account.token));
    ASSERT_TRUE(after && *after && (*after)->sealed());
    EXPECT_EQ(*(*after)->sealed(), planted);
    EXPECT_EQ((*after)->revision, (*fetched)->revision + 1);
    // What was typed waits on this computer.
    EXPECT_EQ(a.coordinator->account()->store->queued(harbour).size(), 1);
    label.adjustSize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fadedIn(label); }, 20'000));
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(label.grab().save(folder + u"/cloud-sync-status-update-to-sync.png"_s));
}
