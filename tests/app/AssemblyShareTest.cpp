// Share on a script of this computer, in the application as main assembles it: the first press asks
// before anything moves, Cancel leaves the file where it is, and Share moves it to the cloud and shares it.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_sheet/NativeShareToolbarButton.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

// One test drives a whole launch against a ReferenceService: it writes a script into a temporary
// folder, opens it, and presses the toolbar's share label twice, answering the question box
// differently each time. What a press brings up arrives through the event loop, so the test polls
// with qWaitFor before it touches a box or a window. The order matters, since the checks after
// Cancel read the file and the request log before the second press changes them. ShareWait is that
// polling limit in milliseconds, thirty seconds.
constexpr int ShareWait = 30'000;

// The first visible message box, or null when none shows. The caller doesn't own it, and it may be
// deleted once answered, so the test keeps it in a QPointer.
QMessageBox* shownQuestion()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    // A box embedded in another widget is no window of its own and is missing from
    // topLevelWidgets(), so the second pass looks through all widgets.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

void press(QMessageBox& box, const QString& text)
{
    // A missing button is recorded as a failure without ending the test; the box then stays up,
    // and the caller's wait for it to go fails as well.
    if (QAbstractButton* button = buttonReading(box, text))
        button->click();
    else
        ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(AssemblyShareTest, ShareOnAFileAsksBeforeItMovesToTheCloud)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s, true, 5120});
    assembly.launch();
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    // Account, collaboration and encryption are three separate states, so the wait ends only at a
    // poll where all three hold together.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AppTest::objects().account().isSignedIn() && coordinator.collaboration().enabled
                && AppTest::objects().encryption().controller().status().kind
                == NativeEncryptionController::Status::Kind::unlocked;
        },
        ShareWait));
    // The Trash lives in the private home's data folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));

    // The folder and what is left in it are removed when the test ends, whether or not the script
    // was moved out.
    QTemporaryDir folder;
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Kitchen Night"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - NIGHT"_s)};
    const QString path = folder.filePath(u"Kitchen Night.qwg"_s);
    ASSERT_TRUE(writeScript(path, model));
    // The QPointer turns null if the document is destroyed. It is read again after Cancel, but not
    // after Share, when the script is looked up anew.
    const QPointer<ScreenplayDocument> document = openFile(path);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = windowOf(*document);
    ASSERT_TRUE(window && window->isVisible());
    NativeToolbarActionLabel* share = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Both lookups run afresh at each poll, so share is never a label remembered from an
            // earlier one, and stays null while the button is absent.
            auto* button = window->findChild<NativeShareToolbarButton*>();
            share = button ? button->findChild<NativeToolbarActionLabel*>() : nullptr;
            return share && share->isVisible();
        },
        ShareWait));

    // The first press only asks; Cancel leaves everything as it was and the question goes.
    share->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownQuestion() != nullptr; }, ShareWait));
    QPointer<QMessageBox> question = shownQuestion();
    EXPECT_EQ(question->text(), u"Share “Kitchen Night”?"_s);
    EXPECT_TRUE(question->informativeText().contains(u"The file on this computer goes to the Trash."_s))
        << question->informativeText().toStdString();
    EXPECT_FALSE(question->informativeText().contains(u"Mac"_s));
    // Pending layout and paint events run first, so the picture shows the box as laid out.
    QCoreApplication::processEvents();
    EXPECT_TRUE(question->grab().save(QwTest::artifactDir() + u"/share-file-question.png"_s));
    press(*question, u"Cancel"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question || !question->isVisible(); }));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_FALSE(document->freezes().shareProgress().has_value());
    // The log is searched from its start, so a sharing POST sent at any time up to here fails the
    // test; other requests, such as a GET on the same path, pass.
    for (const ReferenceService::LoggedRequest& request : service.requestLog())
        EXPECT_FALSE(request.method == "POST" && request.path.startsWith("/api/shared-documents"))
            << "nothing was shared";

    // Share: the file goes to the Trash and the script opens as a shared script.
    share->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownQuestion() != nullptr; }, ShareWait));
    // Only visible boxes are returned, so the cancelled box can't be taken for the new one even if
    // it still exists hidden.
    question = shownQuestion();
    press(*question, u"Share"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question || !question->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !coordinator.sharedWindows().isEmpty(); }, ShareWait));
    EXPECT_FALSE(QFile::exists(path));

    // The window now shows the shared script; its Share button manages the sharing from here.
    ScreenplayDocumentWindow* shared = nullptr;
    // A shared window known to the coordinator doesn't prove that a document window shows it, so
    // this waits for a document that has both.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ScreenplayDocument* each : AppTest::objects().documents().controller().documents())
                if (each->sharedWindow() && windowOf(*each))
                    shared = windowOf(*each);
            return shared != nullptr;
        },
        ShareWait));
    NativeToolbarActionLabel* manage = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* button = shared->findChild<NativeShareToolbarButton*>();
            manage = button ? button->findChild<NativeToolbarActionLabel*>() : nullptr;
            return manage && manage->isVisible();
        },
        ShareWait));
    // Visible and enabled are checked apart: a label that shows but stays disabled fails here,
    // with its own message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manage->isEnabled(); }, 5000)) << "the finished share leaves it usable";
    QCoreApplication::processEvents();
    EXPECT_TRUE(shared->grab().save(QwTest::artifactDir() + u"/share-file-shared-window.png"_s));
}
