// A private cloud script while the account key is not at hand, as the application assembles it: after the
// service asks for an update (426) or ends the session (401) what is typed still goes into a sealed recovery
// copy that the next start offers and opens; a cloud script whose copies nothing can seal says so in its
// window; signing out closes the cloud windows once their changes are in the outbox; and an application
// started while the service was down comes back by itself on the retry back-off.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellSealedCopies.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/stores/NativeLocalCopySealing.h"
#include "cloud/stores/NativeQueuedSave.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/NativeImportBanner.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowContent.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ck {

using namespace AppTest;

constexpr int Wait = 30'000;
constexpr quint32 KeySeed = 77;
using Kind = NativeEncryptionController::Status::Kind;

std::shared_ptr<const E2EEAccountKey> accountKey(const ApplicationAssembly& assembly)
{
    return std::make_shared<const E2EEAccountKey>(
        *E2EEAccountKey::fromRawRepresentation(ApplicationAssembly::accountKeyBytes(KeySeed, assembly.userId())));
}

// What the next start offers of this launch's recovery copies, read as it reads them: the copies of launches
// no longer running, opened with the account key.
bool nextStartOffers(const ApplicationAssembly& assembly, const QString& text)
{
    auto sealing = std::make_shared<NativeLocalCopySealing>();
    sealing->setKey(NativeLocalCopySealing::Key{accountKey(assembly), assembly.userId()});
    const ScreenplayRecoveryStore& running = *objects().stores().recovery;
    ScreenplayRecoveryStore next(running.directory(), QUuid::createUuid());
    next.setSealing(sealing);
    for (const RecoveredScreenplay& copy : next.interruptedWork([](const RecoveryProcess&) { return false; }))
        for (const ScreenplayElement& element : copy.model.elements)
            if (copy.sealed && element.text().contains(text, Qt::CaseInsensitive))
                return true;
    return false;
}

// Whether the account's outbox holds a save of the script whose content carries `text`.
bool outboxHolds(const ApplicationAssembly& assembly, const QString& documentId, const QString& text)
{
    NativeCloudScriptStore store(
        NativeCloudScriptStore::accountDirectory(ScreenplayStores::defaultDirectory(), assembly.userId()));
    const std::shared_ptr<const E2EEAccountKey> key = accountKey(assembly);
    for (const NativeQueuedSave& save : store.queued(documentId)) {
        const NativeSealedDocument sealed{NativeSealedDocument::currentVersion, save.wrappedDek, save.contentCt,
                                          save.metaCt};
        const auto opened = sealed.open(save.baseRevision.value_or(0) + 1, *key, assembly.userId(), documentId);
        if (opened && QString::fromUtf8(opened->content).contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace ck

using Kind = NativeEncryptionController::Status::Kind;

// The service's answer that takes the key out of use, and what the controller's status becomes.
struct KeyGone {
    int status;
    Kind becomes;
};

class AssemblyCloudKeyGone : public testing::TestWithParam<KeyGone> {};

TEST_P(AssemblyCloudKeyGone, TypingStillKeepsASealedRecoveryCopyTheNextStartOpens)
{
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = ck::KeySeed}};
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return ck::encryption().status().is(Kind::unlocked); }, ck::Wait));
    ScreenplayDocument* document = ck::newScreenplay(app);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->storage(), NativeScriptStorage::Cloud);

    service.addFault({.method = "GET", .path = "/api/encryption/account", .count = 1, .status = GetParam().status});
    ck::encryption().refresh();
    ASSERT_TRUE(QTest::qWaitFor([] { return ck::encryption().status().is(GetParam().becomes); }, ck::Wait))
        << int(ck::encryption().status().kind);

    ck::type(*document, u"The ledger is under the floor"_s);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ck::nextStartOffers(assembly, u"ledger is under the floor"_s); }, ck::Wait))
        << "what was typed after the key went is in a sealed recovery copy that opens on the next start";
    // A copy can be sealed, so the window says nothing of changes not being kept.
    EXPECT_NE(document->notices().storageNotice(), std::optional<QString>(QuirewellSealedCopies::unkeptNotice));
}

INSTANTIATE_TEST_SUITE_P(, AssemblyCloudKeyGone,
                         testing::Values(KeyGone{426, Kind::updateRequired}, KeyGone{401, Kind::inactive}),
                         [](const testing::TestParamInfo<KeyGone>& info) {
                             return info.param.status == 426 ? std::string("UpdateRequired")
                                                             : std::string("SessionEnded");
                         });

TEST(AssemblyCloudKey, ACloudScriptNothingCanSealSaysSoInItsWindowBeforeTheWriterTypes)
{
    ReferenceService service;
    // Signed in without encryption set up: no account key on this computer.
    ApplicationAssembly assembly{{.service = &service, .signedInAs = u"ada@example.org"_s}};
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return ck::encryption().status().is(Kind::needsSetup); }, ck::Wait))
        << int(ck::encryption().status().kind);
    ScreenplayDocument* document = ck::newScreenplay(app);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = ck::windowOf(*document);
    ASSERT_TRUE(window);
    window->resize(900, 640);
    window->show();
    auto* content = window->findChild<ScreenplayWindowContent*>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->banners().isEmpty()) << "a script on this computer keeps its copies";

    // The script is a private cloud script whose key is not at hand.
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return content->banners().size() == 1; }, ck::Wait));
    NativeImportBanner* banner = content->banners().constFirst();
    QLabel* said = nullptr;
    for (QLabel* label : banner->findChildren<QLabel*>())
        if (label->text() == QuirewellSealedCopies::unkeptNotice)
            said = label;
    ASSERT_TRUE(said) << "the banner tells the writer that changes are not being kept";
    ASSERT_TRUE(QTest::qWaitFor([&] { return said->isVisible(); }, ck::Wait));
    EXPECT_GE(said->height(), said->heightForWidth(said->width())) << "the notice is not clipped";
    ck::savePicture(*window, u"cloud-script-changes-not-kept.png"_s);

    // Back on this computer, the copies are kept again and the notice goes.
    document->setStorage(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->banners().isEmpty(); }, ck::Wait));
}

TEST(AssemblyCloudKey, SigningOutClosesACloudScriptOnceWhatWasTypedIsInTheOutbox)
{
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = ck::KeySeed}};
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return ck::encryption().status().is(Kind::unlocked); }, ck::Wait));
    ScreenplayDocument* made = ck::newScreenplay(app);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->storage(), NativeScriptStorage::Cloud);
    const QPointer<ScreenplayDocument> document(made);
    const QString documentId = made->model().id;
    // Nothing leaves for the service: what is typed can only be kept here.
    service.addFault({.path = "/api/documents*", .count = 1000, .status = 503});

    ck::type(*made, u"The getaway car is blue"_s);
    ASSERT_TRUE(made->isEdited());
    AppTest::objects().account().controller().signOut();

    ASSERT_TRUE(QTest::qWaitFor([] { return !AppTest::objects().account().isSignedIn(); }, ck::Wait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !document; }, ck::Wait)) << "the cloud script's window closed";
    EXPECT_TRUE(ck::outboxHolds(assembly, documentId, u"getaway car is blue"_s))
        << "what was typed before the sign-out waits in the outbox";
    ck::savePicture(app.libraryWindow(), u"signed-out-cloud-script-closed.png"_s);
}

TEST(AssemblyCloudKey, StartedWhileTheServiceIsDownTheLibraryComesBackOnTheRetryBackOff)
{
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
    QTemporaryDir data;
    ReferenceService service({data.filePath(u"service.sqlite"_s), true});
    ApplicationAssembly assembly({.service = &service,
                                  .signedInAs = u"ada@example.org"_s,
                                  .analyticsConsent = true,
                                  .accountKeySeed = ck::KeySeed,
                                  .cloudClock = clock});
    ASSERT_TRUE(ck::launchWhileTheServiceIsDown(service, assembly, u"ada@example.org"_s));
    QuirewellApp& app = assembly.app();
    LibraryWindow& window = app.libraryWindow();
    window.show();
    window.view().select(LibrarySource::cloud());
    CloudLibraryView& pane = *window.view().cloudPane();
    CloudDocumentLibrary& library = AppTest::objects().cloudSync().cloudLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.state().kind == CloudLibraryState::Kind::failed; }, ck::Wait))
        << int(library.state().kind);

    service.startAgain();
    // No Try Again and no activation: the retry is the back-off's, on the cloud sync's clock. It comes as
    // that clock reaches the first wait, within the step, and not a moment before.
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    QSignalSpy retries(&coordinator, &NativeCloudSyncCoordinator::retryFired);
    clock->advance(NativeCloudSyncCoordinator::firstRetryDelay - 0.5);
    EXPECT_EQ(retries.count(), 0) << "the retry came before its wait was up";
    clock->advance(0.5);
    EXPECT_EQ(retries.count(), 1) << "the cloud sync's retry is not on the clock it was given";
    // Then only that clock moves, two seconds at a time.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            clock->advance(2.0);
            return ck::encryption().status().is(Kind::unlocked)
                && library.state().kind == CloudLibraryState::Kind::loaded
                && pane.shows() == CloudLibraryView::Shows::documents;
        },
        ck::Wait))
        << int(ck::encryption().status().kind) << " " << int(library.state().kind) << " " << int(pane.shows());
    ck::savePicture(window, u"offline-start-recovered.png"_s);
}
