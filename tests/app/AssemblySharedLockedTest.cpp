// A script shared with the writer while encryption on this computer is locked, in the application as main
// assembles it: her account key is kept on her other computer only, so its key, wrapped to her, does not
// open here. Every way of opening it asks for the unlock sheet, which is what opens it, rather than an
// opening that could only fail.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "crypto/E2EEBytes.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "library/AutosaveOnboardingView.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "service/encryption/NativeEncryptionController.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "shared_library_views/NativeSharedWithYouView.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace sharedlocked {

using namespace AppTest;

const QString AdasScript = u"3e5f7a91-2b4c-4d6e-9f01-1a2b3c4d5e6f"_s;
const QString BensScript = u"4f6a8b02-3c5d-4e7f-8a12-2b3c4d5e6f70"_s;
constexpr quint32 AdaSeed = 4127;
constexpr quint32 BenSeed = 5519;
constexpr int Wait = 30'000;

using Kind = NativeEncryptionController::Status::Kind;

// The unlock sheet over the library window, once it shows.
NativeEncryptionSheet* unlockSheet(QWidget& library)
{
    NativeEncryptionSheet* shown = nullptr;
    const bool up = QTest::qWaitFor(
        [&] {
            shown = nullptr;
            for (NativeEncryptionSheet* sheet : library.findChildren<NativeEncryptionSheet*>())
                if (sheet->isVisible() && encryption().sheet() == NativeEncryptionController::Sheet::unlock)
                    shown = sheet;
            return shown != nullptr;
        },
        Wait);
    return up ? shown : nullptr;
}

// The Open button of Ben's notice among the lines, when it shows.
QPushButton* noticeOpen(const NativeSharedNoticeLines& lines)
{
    for (QPushButton* button : lines.buttons())
        if (button->text() == u"Open"_s && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

class AssemblySharedLocked : public ::testing::Test {
protected:
    // Ada set up encryption on her other computer, which shared a script of hers and so published her
    // identity; Ben shares his script with her and wraps its key to that identity. This computer holds no
    // account key: encryption here is locked, and Ben's script is listed locked.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, {assembly.token(), assembly.userId()}, AdaSeed));
        {
            SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, AdasScript, AdaSeed,
                                SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
            ASSERT_EQ(other.ready(), u"ready"_s);
        }
        const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
        ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, ben, BenSeed));
        bens = std::make_unique<SharedHarness>(
            service.baseUrl(), SharedHarness::Writer{ben.token, ben.userId}, BensScript, BenSeed,
            SharedHarness::Clock::system,
            QStringList{u"--share"_s, u"ben@example.org"_s, u"--invite"_s, u"ada@example.org"_s});
        ASSERT_EQ(bens->ready(), u"ready"_s);

        assembly.launch();
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return objects().account().isSignedIn() && encryption().status().is(Kind::locked); }, Wait));
        library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
        ASSERT_TRUE(library);
        library->resize(1100, 720);
        assembly.app().showLibrary();
        // The writer answers the first-run question of saving in place, which the sheets wait for.
        if (AutosaveOnboardingView* question = library->view().autosaveSheet()) {
            QPushButton* notNow = nullptr;
            for (QPushButton* button : question->findChildren<QPushButton*>())
                if (button->text() == u"Not Now"_s)
                    notNow = button;
            ASSERT_TRUE(notNow);
            QTest::mouseClick(notNow, Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library->view().showsAutosaveSetup(); }, Wait));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return listed(BensScript) && listed(BensScript)->state == NativeOpenedShared::Kind::locked; }, Wait))
            << "Ben's script, listed locked";
        // The unlock sheet offered at the launch, put away: from now on only the writer's asking shows it.
        ASSERT_TRUE(unlockSheet(*library)) << "offered at the launch";
        ASSERT_NO_FATAL_FAILURE(putSheetAway());
    }

    // The unlock sheet shows, and nothing tried to open Ben's script; the sheet is put away again.
    void expectUnlockAskedFor(const QString& picture)
    {
        NativeEncryptionSheet* sheet = unlockSheet(*library);
        ASSERT_TRUE(sheet) << "the unlock sheet";
        NativeSharedLibrary& shared = objects().sharedLibrary().library();
        EXPECT_EQ(shared.openingId(), std::nullopt);
        EXPECT_EQ(shared.openMessage(), std::nullopt) << shared.openMessage().value_or(QString()).toStdString();
        EXPECT_TRUE(objects().cloudSync().coordinator().sharedWindows().isEmpty());
        settle();
        EXPECT_TRUE(screenOf({library, sheet}, library->geometry().united(sheet->geometry())).save(artifact(picture)));
        ASSERT_NO_FATAL_FAILURE(putSheetAway());
    }

    // The writer puts the unlock sheet away unanswered; none shows.
    void putSheetAway()
    {
        encryption().dismissSheet();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (NativeEncryptionSheet* shown : library->findChildren<NativeEncryptionSheet*>())
                    if (shown->isVisible())
                        return false;
                return !encryption().sheet();
            },
            Wait));
    }

    ReferenceService service;
    ApplicationAssembly assembly{{.service = &service, .signedInAs = u"ada@example.org"_s}};
    std::unique_ptr<SharedHarness> bens;
    LibraryWindow* library = nullptr;
};

// The notice of Ben's share in the cloud list: its Open asks for the unlock sheet. ("Shared with you" marks
// the notices read as it shows, and their lines go.)
TEST_F(AssemblySharedLocked, TheOpenOfANewSharesNoticeAsksForTheUnlockSheet)
{
    library->view().select(LibrarySource::cloud());
    CloudLibraryView* pane = library->view().cloudPane();
    ASSERT_TRUE(pane && pane->sharedNotices());
    auto* lines = pane->sharedNotices()->findChild<NativeSharedNoticeLines*>();
    ASSERT_TRUE(lines);
    // The lines laid out where they are drawn, as the writer sees them.
    QPushButton* open = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            open = noticeOpen(*lines);
            return open != nullptr;
        },
        Wait))
        << "the notice's Open";
    ASSERT_EQ(encryption().sheet(), std::nullopt);

    QTest::mouseClick(open, Qt::LeftButton);

    ASSERT_NO_FATAL_FAILURE(expectUnlockAskedFor(u"shared-locked-notice-unlock.png"_s));
}

// Ben's row in "Shared with you": a click and Return ask for the unlock sheet, and its menu (the Menu key,
// Shift+F10, a right click) offers Unlock…, which does too.
TEST_F(AssemblySharedLocked, ARowOfSharedWithYouAsksForTheUnlockSheet)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->view().showsSharedWithYou(); }, Wait));
    library->view().select(LibrarySource::sharedWithYou());
    auto* pane = library->findChild<NativeSharedWithYouView*>();
    ASSERT_TRUE(pane);
    library->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    const auto row = [&]() -> QPushButton* {
        for (QPushButton* button : pane->rowButtons())
            if (button->property("entryId").toString() == BensScript && button->isVisible())
                return button;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return row() != nullptr; }, Wait));

    const auto openMenu = [&](const std::function<void(QPushButton*)>& asks) {
        return [&, asks] {
            asks(row());
            QPointer<QMenu> shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(shown) << "the locked row's menu";
            ASSERT_EQ(shown->actions().size(), 1);
            EXPECT_EQ(shown->actions().first()->text(), u"Unlock…"_s);
            settle();
            ASSERT_TRUE(shown) << "the menu stays while the rows are drawn anew";
            EXPECT_TRUE(screenOf({library, shown}, library->geometry().united(shown->geometry()))
                            .save(artifact(u"shared-locked-row-menu.png"_s)));
            shown->setActiveAction(shown->actions().first());
            QTest::keyClick(shown, Qt::Key_Return);
        };
    };
    const std::initializer_list<std::pair<const char*, std::function<void()>>> ways{
        {"a click", [&] { QTest::mouseClick(row(), Qt::LeftButton); }},
        {"Return",
         [&] {
             row()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(row(), Qt::Key_Return);
         }},
        {"the Menu key", openMenu([](QPushButton* on) { QTest::keyClick(on, Qt::Key_Menu); })},
        {"Shift+F10", openMenu([](QPushButton* on) { QTest::keyClick(on, Qt::Key_F10, Qt::ShiftModifier); })},
        {"a right click", openMenu([](QPushButton* on) {
             const QPoint at = on->rect().center();
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
             QCoreApplication::sendEvent(on, &event);
         })}};
    int way = 0;
    for (const auto& [name, opens] : ways) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(row());
        row()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(encryption().sheet(), std::nullopt);

        opens();

        ASSERT_NO_FATAL_FAILURE(
            expectUnlockAskedFor(u"shared-locked-row-unlock-"_s + QString::number(++way) + u".png"_s));
        EXPECT_FALSE(pane->message()->isVisible()) << pane->message()->text().toStdString();
    }
}

} // namespace sharedlocked
