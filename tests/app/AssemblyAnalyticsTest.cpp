// The usage events of the application as main assembles it: each driven through the application's own
// objects, and checked as it reaches the analytics transport (past the capture point's consent and schema).
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"
#include "UpdateFeedServer.h"
#include "app/NativeUpdateWindow.h"
#include "support/ManualClock.h"

#include "app/NativeUpdateController.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellMenuCommands.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocument.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "listen/model/NativeListenModel.h"
#include "platform/JSONValue.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "document/NativeScriptStorage.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The application's services are made once a process, over the edges of its first assembly.
namespace {

using namespace AppTest;

using Kind = NativeEncryptionController::Status::Kind;

bool waitForEvent(ApplicationAssembly& assembly, const QString& name, qsizetype count = 1)
{
    return QTest::qWaitFor([&] { return assembly.analytics().named(name).size() >= count; }, 20'000);
}

NativeEncryptionController& signedInEncryption(ApplicationAssembly& assembly)
{
    assembly.launch();
    NativeAccessController& access = AppTest::objects().account().controller();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return access.hasCompletedInitialRestore() && AppTest::objects().account().isSignedIn(); }, 20'000));
    return AppTest::objects().encryption().controller();
}

QAbstractButton* visibleButton(QWidget& root, const QString& text)
{
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// A packaged build whose feed, served on the loopback interface, offers no newer version.
struct UpToDateFeed {
    UpdateFeedServer server;
    UpdateSigningKey key;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    UpToDateFeed()
    {
        const QUrl package = server.url(u"/quirewell-0.deb"_s);
        server.serve(u"/feed"_s, key.signedFeed(feedJson(u"0"_s, package, "never fetched", key)));
    }

    NativeUpdateEdges edges() const
    {
        JSONObject entries;
        entries.insert(QString::fromLatin1(QuirewellAppInformation::environmentKey), JSONValue(u"production"_s));
        entries.insert(QString::fromLatin1(QuirewellAppInformation::updateFeedURLKey),
                       JSONValue(server.url(u"/feed"_s).toString()));
        entries.insert(QString::fromLatin1(QuirewellAppInformation::updatePublicKeyKey),
                       JSONValue(key.publicKeyText()));
        return {QuirewellAppInformation(std::move(entries)), server.clientConfiguration(), clock};
    }
};

// Sets up encryption with a recovery key through the application's controller, makes a script with File ▸ New
// and shares it once the service holds it.
void shareANewScript(ApplicationAssembly& assembly)
{
    NativeEncryptionController& encryption = signedInEncryption(assembly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return encryption.status().is(Kind::needsSetup); }, 20'000));
    encryption.prepareRecoveryKey();
    ASSERT_TRUE(waitForTask(encryption.confirmRecoveryKey(encryption.setupStage().recoveryKey.right(4))));
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    // The shared-with-you listing, as the library refreshes it, tells whether the service shares scripts.
    waitForTask(AppTest::objects().sharedLibrary().refreshNow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.collaboration().enabled; }, 20'000));
    assembly.app().menuCommands().action(u"newScreenplay"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return onlyScriptWindow() != nullptr; }, 20'000));
    // A new cloud script is shared once it is saved at the service.
    if (onlyScriptWindow()->document()->storage() == NativeScriptStorage::Cloud)
        ASSERT_TRUE(waitForEvent(assembly, u"sync_succeeded"_s));
    waitForTask(coordinator.share(onlyScriptWindow()->document()));
}

} // namespace

// A sign-in the service turns away: "auth_failed" names the failure by the analytics area's categories
// (the service's 429 is "limit"), not the controller's fallback "unknown".
TEST(AssemblyAnalyticsTest, AFailedSignInReportsItsFailureCategory)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service});
    assembly.launch();
    NativeAccessController& access = AppTest::objects().account().controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore(); }, 20'000));
    service.addFault({.method = "POST", .path = "/api/auth/device/code", .status = 429});

    access.connect();

    ASSERT_TRUE(waitForEvent(assembly, u"auth_failed"_s));
    const auto failed = assembly.analytics().named(u"auth_failed"_s);
    EXPECT_EQ(own(failed.first()), (QVariantMap{{u"failure"_s, u"limit"_s}, {u"method"_s, u"browser_device"_s}}));
    EXPECT_EQ(assembly.analytics().named(u"auth_started"_s).size(), 1);
}

// Setting encryption up with a recovery key through the application's controller: the start, a failure the
// service causes (named by its category) and the completion with its duration as a number.
TEST(AssemblyAnalyticsTest, EncryptionSetupReportsItsStartFailureAndCompletion)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    NativeEncryptionController& encryption = signedInEncryption(assembly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return encryption.status().is(Kind::needsSetup); }, 20'000));

    encryption.prepareRecoveryKey();
    const QString shown = encryption.setupStage().recoveryKey;
    ASSERT_FALSE(shown.isEmpty());
    service.addFault({.method = "POST", .path = "/api/encryption/account", .status = 429});
    EXPECT_FALSE(waitForTask(encryption.confirmRecoveryKey(shown.right(4))));
    if (encryption.setupStage().kind != NativeEncryptionController::SetupStage::Kind::recoveryKey)
        encryption.prepareRecoveryKey();
    ASSERT_TRUE(waitForTask(encryption.confirmRecoveryKey(encryption.setupStage().recoveryKey.right(4))));
    EXPECT_TRUE(encryption.status().is(Kind::unlocked));

    EXPECT_EQ(assembly.analytics().named(u"encryption_setup_started"_s).size(), 1);
    const auto failed = assembly.analytics().named(u"encryption_setup_failed"_s);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(own(failed.first()),
              (QVariantMap{{u"failure"_s, u"limit"_s}, {u"recovery_method"_s, u"recovery_key"_s}}));
    const auto completed = assembly.analytics().named(u"encryption_setup_completed"_s);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(own(completed.first()).value(u"recovery_method"_s), u"recovery_key"_s);
    const QVariant duration = completed.first().properties.value(u"duration_ms"_s);
    EXPECT_EQ(duration.typeId(), QMetaType::LongLong) << "a number, not a text";
    EXPECT_GE(duration.toLongLong(), 0);
}

// "Check for Updates…" in a packaged build: the start and the outcome of the check against the feed.
TEST(AssemblyAnalyticsTest, AnUpdateCheckFromTheMenuReportsItsStartAndResult)
{
    UpToDateFeed feed;
    ApplicationAssembly assembly({.updates = feed.edges()});
    QuirewellApp& app = assembly.launch();
    NativeUpdateController& updates = *app.assembly().updates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.canCheckForUpdates(); }, 20'000));
    app.menuCommands().refresh();

    app.menuCommands().action(u"checkForUpdates"_s)->trigger();

    ASSERT_TRUE(waitForEvent(assembly, u"update_completed"_s));
    const auto started = assembly.analytics().named(u"update_check_started"_s);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(own(started.first()), (QVariantMap{{u"source"_s, u"app_menu"_s}}));
    const auto completed = assembly.analytics().named(u"update_completed"_s);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(own(completed.first()), (QVariantMap{{u"result"_s, u"up_to_date"_s}}));
    EXPECT_EQ(feed.server.requests(), QStringList{u"/feed"_s});
}

// A packaged build checks for updates by itself, a minute after the start and then once a day: the outcome
// is reported, the start is not (that event is the writer's), and an up-to-date answer shows no window.
TEST(AssemblyAnalyticsTest, APackagedBuildChecksForUpdatesByItselfOnceADay)
{
    UpToDateFeed feed;
    ApplicationAssembly assembly({.updates = feed.edges()});
    NativeUpdateController& updates = *assembly.launch().assembly().updates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.canCheckForUpdates(); }, 20'000));

    feed.clock->advance(60);
    ASSERT_TRUE(waitForEvent(assembly, u"update_completed"_s));
    EXPECT_EQ(feed.server.requests(), QStringList{u"/feed"_s});
    EXPECT_TRUE(assembly.analytics().named(u"update_check_started"_s).isEmpty());
    EXPECT_EQ(own(assembly.analytics().named(u"update_completed"_s).first()),
              (QVariantMap{{u"result"_s, u"up_to_date"_s}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.canCheckForUpdates(); }, 20'000));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<NativeUpdateWindow*>(top) && top->isVisible()) << "no window when up to date";

    feed.clock->advance(86'400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return assembly.analytics().named(u"update_completed"_s).size() == 2; }, 20'000));
    EXPECT_EQ(feed.server.requests().size(), 2);
}

// The library's "Update Quirewell" banner (the service says this version is too old for encryption): its
// button starts the check as the menu does, with the same event.
TEST(AssemblyAnalyticsTest, TheEncryptionBannersUpdateButtonReportsTheCheck)
{
    UpToDateFeed feed;
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    service.addFault({.method = "GET", .path = "/api/encryption/account", .count = 1000, .status = 426});
    ApplicationAssembly assembly({.service = &service, .signedInAs = u"ada@example.org"_s, .updates = feed.edges()});
    NativeEncryptionController& encryption = signedInEncryption(assembly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return encryption.status().is(Kind::updateRequired); }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return assembly.app().assembly().updates()->canCheckForUpdates(); }, 20'000));
    LibraryWindow& library = assembly.app().libraryWindow();
    library.show();
    // The first-run question about saving comes first; the cloud column shows once it is answered.
    if (QAbstractButton* notNow = visibleButton(library, u"Not Now"_s))
        notNow->click();
    library.view().select(LibrarySource::cloud()); // the sidebar's cloud scripts
    QAbstractButton* update = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (update = visibleButton(library, u"Check for Updates…"_s)) != nullptr; }, 20'000));

    update->click();

    ASSERT_TRUE(waitForEvent(assembly, u"update_completed"_s));
    const auto started = assembly.analytics().named(u"update_check_started"_s);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(own(started.first()), (QVariantMap{{u"source"_s, u"app_menu"_s}}));
    EXPECT_EQ(own(assembly.analytics().named(u"update_completed"_s).first()),
              (QVariantMap{{u"result"_s, u"up_to_date"_s}}));
}

// Listen with the studio voices in a script window the application made: a load the service refuses,
// then a reading that starts.
TEST(AssemblyAnalyticsTest, ListenReportsAFailedStudioLoadAndAStartedReading)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTest::objects().account().isSignedIn(); }, 20'000));
    app.menuCommands().action(u"newScreenplay"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return onlyScriptWindow() != nullptr; }, 20'000));
    auto* model = dynamic_cast<NativeListenModel*>(&onlyScriptWindow()->view()->listenModel());
    ASSERT_NE(model, nullptr) << "the application's Listen model";
    const QList<ScreenplayElement> script{ScreenplayElement(1, u"scene"_s, u"INT. HALL - DAY"_s),
                                          ScreenplayElement(2, u"action"_s, u"A clock ticks."_s)};
    model->setStudioAllowed(true, script);
    service.addFault({.method = "GET", .path = "/api/listen/voices", .status = 429});

    waitForTask(model->choose(NativeListenModel::Engine::studio, script));

    ASSERT_TRUE(waitForEvent(assembly, u"listen_failed"_s));
    EXPECT_EQ(own(assembly.analytics().named(u"listen_failed"_s).first()),
              (QVariantMap{{u"failure"_s, u"limit"_s}, {u"voices"_s, u"studio"_s}}));

    waitForTask(model->load(script));
    ASSERT_EQ(model->phase().kind, NativeListenModel::Phase::Kind::ready);
    waitForTask(model->play(script, std::nullopt));
    ASSERT_TRUE(waitForEvent(assembly, u"listen_started"_s));
    EXPECT_EQ(own(assembly.analytics().named(u"listen_started"_s).first()), (QVariantMap{{u"voices"_s, u"studio"_s}}));
    model->listenPlayer().stop();
}

// The first share of a script from its window: once its shared window opens, "shared_script_opened" names
// the writer's access and role by the schema's own property names.
TEST(AssemblyAnalyticsTest, TheFirstShareReportsTheOpenedSharedScriptWithItsRole)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    shareANewScript(assembly);
    if (::testing::Test::HasFatalFailure())
        return;

    ASSERT_TRUE(waitForEvent(assembly, u"shared_script_opened"_s));
    EXPECT_EQ(own(assembly.analytics().named(u"shared_script_opened"_s).first()),
              (QVariantMap{{u"access"_s, u"edit"_s}, {u"member_role"_s, u"root"_s}}));
    EXPECT_EQ(assembly.analytics().named(u"share_first_completed"_s).size(), 1);
}

// A shared script moved to the trash elsewhere: the next edit is refused, and the session reports the
// refusal with the schema's "refusal_reason".
TEST(AssemblyAnalyticsTest, ASharedScriptInTheTrashReportsTheRefusedSync)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    shareANewScript(assembly);
    if (::testing::Test::HasFatalFailure())
        return;
    ScreenplayDocumentWindow* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = onlyScriptWindow();
            return window && window->document()->sharedWindow() && window->editor();
        },
        20'000));
    const QString documentId = window->document()->sharedWindow()->sharedDocumentID().value_or(QString());
    ASSERT_FALSE(documentId.isEmpty());

    const auto trashed =
        service.sendJson("DELETE", "/api/shared-documents/" + documentId.toUtf8(), {}, assembly.token());
    ASSERT_EQ(trashed.status, 200) << trashed.body.toStdString();
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    QTest::keyClicks(text, u"Rain on the glass."_s);

    ASSERT_TRUE(waitForEvent(assembly, u"shared_sync_refused"_s));
    EXPECT_EQ(own(assembly.analytics().named(u"shared_sync_refused"_s).first()),
              (QVariantMap{{u"refusal_reason"_s, u"script_in_trash"_s}}));
}
