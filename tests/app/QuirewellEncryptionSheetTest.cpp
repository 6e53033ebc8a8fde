/*
 * Drives an encryption controller by hand and checks when the library window shows and hides its
 * sheet. The controller reaches the application through a stub notice service placed among the
 * services before the application is built. Each change is followed by a turn of the event loop,
 * and only then are the widgets looked at. The sheet is asked for while the auto-save question is
 * up, so the test covers both the holding back and the later release.
 */
#include "RecordingServices.h"

#include "app/QuirewellApp.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "crypto_screens/ScreenTestSupport.h"
#include "library/AutosaveOnboardingView.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "support/TestPaths.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EncryptionNotices final : PairingNoticeService {
    // Borrowed, not owned, and null until the test sets it.
    NativeEncryptionController* controller = nullptr;
    void startPresenter() override {}
    NativeEncryptionController* encryptionController() override { return controller; }
};

// Hidden sheets can remain among the window's children, so only a visible one counts; nullptr
// means none is showing.
NativeEncryptionSheet* shownSheet(const QWidget& window)
{
    for (NativeEncryptionSheet* sheet : window.findChildren<NativeEncryptionSheet*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// The library window shows the encryption sheet the controller names, only once the first-run
// auto-save question is answered, and closes it when the controller's sheet clears.
TEST(QuirewellEncryptionSheet, followsTheControllerAfterTheAutoSaveQuestion)
{
    // The fixture, notices and fakes are declared before the application, so they are destroyed
    // after it.
    ScreenTest::Fixture fixture;
    EncryptionNotices notices;
    notices.controller = fixture.controller.get();
    RecordingServices fakes;
    QuirewellServices services = fakes.services();
    services.pairingNotices = &notices;
    QuirewellApp app(services);

    LibraryWindow& library = app.libraryWindow();
    library.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
    // A QPointer turns null if answering the question deletes the view, so the later check accepts
    // either a deleted or a hidden one.
    QPointer<AutosaveOnboardingView> question = library.view().autosaveSheet();
    ASSERT_NE(question, nullptr) << "a fresh home has not answered the auto-save question";

    fixture.testing->setStatus(NativeEncryptionController::Status::Kind::needsSetup);
    fixture.testing->setSheet(NativeEncryptionController::Sheet::setup);
    QApplication::processEvents();
    EXPECT_EQ(shownSheet(library), nullptr) << "held back while the auto-save question is up";

    // Found by its exact label; a different wording leaves this null and stops the test below.
    QPushButton* notNow = nullptr;
    for (QPushButton* button : question->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Not Now"))
            notNow = button;
    }
    ASSERT_NE(notNow, nullptr);
    notNow->click();
    QApplication::processEvents();
    EXPECT_FALSE(library.view().showsAutosaveSetup());
    EXPECT_TRUE(!question || !question->isVisible());

    // The controller wasn't asked again: this is the request made earlier, shown once the question
    // went away.
    NativeEncryptionSheet* sheet = shownSheet(library);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheet(), NativeEncryptionController::Sheet::setup);
    EXPECT_TRUE(library.grab().save(QwTest::artifactDir() + QStringLiteral("/library-encryption-banner.png")));
    EXPECT_TRUE(sheet->grab().save(QwTest::artifactDir() + QStringLiteral("/library-encryption-sheet.png")));

    fixture.testing->setSheet(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(shownSheet(library), nullptr);
    library.close();
}

} // namespace
