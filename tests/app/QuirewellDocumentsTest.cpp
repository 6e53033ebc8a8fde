// The application's open scripts: a file handed to the running application by a second launch opens
// as a script window with the application's menus, comes to the front and is noted as recent.
#include "app/QuirewellAssembly.h"
#include "app/MenuMnemonics.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellSingleInstance.h"
#include "library/LibraryWindow.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "window/ScreenplayDocumentWindow.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own instance, and with it a new temporary folder that is deleted when the
// test ends. Scripts and the socket live in that folder, so equal names in two tests can't meet.
class QuirewellDocumentsTest : public ::testing::Test {
protected:
    // Encodes a blank script with one added scene and writes it under the given name, returning
    // the full path. The QFile closes as it leaves scope, which flushes the bytes, so a caller can
    // open the path at once.
    QString writeScript(const QString& name)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Pilot"));
        // One element, no more: the second-launch test expects a count of 1 after reading the file
        // back.
        model.elements = {ScreenplayElement(1, QStringLiteral("scene"), QStringLiteral("INT. LIGHTHOUSE - NIGHT"))};
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
        return file.fileName();
    }

    // Returns nullptr while no visible script window holds the path, so it can be polled until one
    // does. Paths are compared as plain strings, so pass the same spelling the document was opened
    // with.
    static ScreenplayDocumentWindow* windowFor(const QString& path)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<ScreenplayDocumentWindow*>(widget);
            // The order matters: the cast gives null for other kinds of widget, and the document
            // is checked before its path is read.
            if (window && window->isVisible() && window->document() && window->document()->filePath() == path)
                return window;
        }
        return nullptr;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(QuirewellDocumentsTest, aFileGivenToASecondLaunchOpensAsAScriptWindow)
{
    const QString path = writeScript(QStringLiteral("Pilot.qwg"));
    QuirewellApp app;
    app.start();
    // Both objects sit in this one process and share one socket path, which lets the second reach
    // the first as a second launch would.
    QuirewellSingleInstance running(folder.filePath(QStringLiteral("socket")));
    QuirewellSingleInstance secondLaunch(folder.filePath(QStringLiteral("socket")));
    // Connected before either claim, so a request can't arrive with nobody listening.
    QObject::connect(&running, &QuirewellSingleInstance::requestReceived, &app, &QuirewellApp::handle);
    // The first claim has to finish before the second begins; otherwise which of them became
    // primary would be a matter of timing.
    ASSERT_EQ(waitForTask(running.claim({})), QuirewellSingleInstance::Role::primary);

    const QuirewellOpenRequest request{{QUrl::fromLocalFile(path)}};
    ASSERT_EQ(waitForTask(secondLaunch.claim(request)), QuirewellSingleInstance::Role::handedOver);

    // The hand-over finishing doesn't mean the script is open yet, so the window is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowFor(path) != nullptr; }));
    ScreenplayDocumentWindow* window = windowFor(path);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // Qt puts its modified mark where [*] stands when it draws the title, but windowTitle()
    // returns the placeholder itself, even for an unedited script.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pilot.qwg[*]"));
    EXPECT_EQ(window->document()->model().elements.size(), 1);
    // The whole list is compared, so a second entry would fail as surely as a missing one.
    EXPECT_EQ(app.assembly().documents().controller().recentDocumentPaths(), QStringList{path});
    EXPECT_FALSE(app.libraryWindow().isVisible()); // the script opened on its own
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions())
        menus << MenuMnemonics::plain(menu->text());
    EXPECT_EQ(menus, (QStringList{"Quirewell", "File", "Edit", "View", "Format", "Insert", "Document", "Help"}));
}

TEST_F(QuirewellDocumentsTest, aFileThatCannotBeReadIsReportedAndOpensNothing)
{
    const QString path = folder.filePath(QStringLiteral("Broken.qwg"));
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a script");
    // Closing flushes the text, so the open below reads the full content and not an empty file.
    broken.close();
    QuirewellDocuments documents;
    // The outer optional says whether the callback has run, the inner one whether it brought a
    // failure. A successful open would leave an outer value holding an empty inner one, which the
    // second assertion below rejects.
    std::optional<std::optional<DocumentOpenFailure>> result;

    documents.open(path, [&](std::optional<DocumentOpenFailure> failure) { result = failure; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_FALSE((*result)->description.isEmpty());
    EXPECT_TRUE(documents.controller().documents().isEmpty());
    EXPECT_TRUE(documents.controller().recentDocumentPaths().isEmpty());
}

TEST_F(QuirewellDocumentsTest, openingAnOpenScriptAgainBringsItsWindowForward)
{
    const QString path = writeScript(QStringLiteral("Again.qwg"));
    QuirewellDocuments documents;
    int opened = 0;
    // Counts successes only: a failure adds 0, so the wait for 1 or 2 would time out.
    const auto done = [&](std::optional<DocumentOpenFailure> failure) { opened += failure ? 0 : 1; };

    documents.open(path, done);
    // The second open must meet a script that is already open, not one still being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }));
    documents.open(path, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 2; }));

    // Two successful opens but one document: the second call reused the first.
    EXPECT_EQ(documents.controller().documents().size(), 1);
    EXPECT_TRUE(documents.hasOpenDocuments());
    EXPECT_TRUE(waitForTask(documents.closeAll()));
    EXPECT_FALSE(documents.hasOpenDocuments());
}

// The application's documents read the other script formats: a Fountain file opens as an edited,
// untitled script that saves as a new native file.
TEST_F(QuirewellDocumentsTest, aFileOfAnotherFormatOpensAsAnImportedScript)
{
    QFile file(folder.filePath(QStringLiteral("Harbour.fountain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blank line separates the heading from the action, which gives the two elements counted
    // at the end.
    file.write("EXT. HARBOUR - DAWN\n\nThe boats are gone.\n");
    file.close();
    QuirewellDocuments documents;
    std::optional<std::optional<DocumentOpenFailure>> answer;

    documents.open(file.fileName(), [&](std::optional<DocumentOpenFailure> failure) { answer = failure; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
    // Stops the test here if the list is empty, since first() needs an entry.
    ASSERT_EQ(documents.controller().documents().size(), 1);
    const ScreenplayDocument* document = documents.controller().documents().first();
    // The name keeps the base of the source file and takes the native ending: Harbour.fountain
    // becomes Harbour.qwg. With no file path set, the document isn't tied to the Fountain file.
    EXPECT_EQ(document->displayName(), QStringLiteral("Harbour.qwg"));
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    ASSERT_EQ(document->model().elements.size(), 2);
    EXPECT_EQ(document->model().elements.first().text(), QStringLiteral("EXT. HARBOUR - DAWN"));
}
