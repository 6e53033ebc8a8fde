// On a small screen (1024 × 700) the windows open within it: the library, a script window with its
// status bar and side buttons, and its navigator with the whole search field. The test runs the
// application again in a program of its own whose screen is that small.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellDocuments.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "navigator/NavigatorWindow.h"
#include "navigator/NavigatorWindowView.h"
#include "support/TestPaths.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

// Set in the environment of the second run and read by the test at the bottom of the file. It
// tells the run that does the checks from the run that starts it; without it, the second run would
// start a third, and so on.
constexpr const char* smallScreenMark = "QW_TEST_SMALL_SCREEN";

// The frame of a top-level window as it stands on the screen.
QRect onScreen(const QWidget& window)
{
    // The frame counts the title bar and borders, which geometry() leaves out, so a window whose
    // contents fit but whose title bar hangs off the screen fails the check.
    return window.frameGeometry();
}

// A widget's rectangle in its window, cut to what the window shows.
bool wholeInItsWindow(const QWidget& widget)
{
    // The corner is mapped into the window's own coordinates, where rect() starts at (0, 0). A
    // field 300 wide at x = 800 would end at 1100 and fail in a window 1024 wide.
    const QRect in(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    return widget.isVisible() && widget.window()->rect().contains(in);
}

// Returns nothing because the ASSERT macros leave the function with a plain return. The order
// matters: each window is opened from the one before it or needs the running application, and the
// pictures come last, when the three are up.
void checkTheWindowsOnTheSmallScreen()
{
    ApplicationAssembly assembly({});
    assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Checked before the windows are: on a larger screen they would fit anyway and the test would
    // prove nothing.
    ASSERT_EQ(room.size(), QSize(1024, 700));
    QWidget* library = nullptr;
    // The window may come up after launch() has returned, so this runs the event loop until it is
    // found or the wait times out. A timeout ends the function here, before the null pointer is
    // used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName() == u"library"_s)
                library = widget;
        return library != nullptr;
    }));
    EXPECT_TRUE(room.contains(onScreen(*library))) << "the library fits the screen";

    // The folder and the script in it are deleted when this function ends, so the document must
    // not be needed after that.
    QTemporaryDir folder;
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain on the window."_s)};
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    ASSERT_TRUE(writeScript(path, model));
    ScreenplayDocument* document = openFile(path);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* script = windowOf(*document);
    ASSERT_TRUE(script);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(script));
    EXPECT_TRUE(room.contains(onScreen(*script)))
        << "the script window fits the screen: " << onScreen(*script).width() << "×" << onScreen(*script).height();
    // A window without a status bar passes; the check concerns one that exists but is cut off or
    // hidden.
    if (QStatusBar* status = script->findChild<QStatusBar*>())
        EXPECT_TRUE(wholeInItsWindow(*status)) << "the status bar shows";

    NativeToolbarActionLabel* navigatorButton = toolbarItem(*script, u"Navigator"_s);
    ASSERT_TRUE(navigatorButton && navigatorButton->isVisible());
    navigatorButton->click();
    NavigatorWindow* navigator = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* each = qobject_cast<NavigatorWindow*>(widget); each && each->isVisible())
                navigator = each;
        return navigator != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator));
    EXPECT_TRUE(room.contains(onScreen(*navigator)))
        << "the navigator fits the screen: " << onScreen(*navigator).width() << "×" << onScreen(*navigator).height();
    EXPECT_TRUE(wholeInItsWindow(*navigator->view()->searchField())) << "the whole search field shows";
    // The same field in screen coordinates, which are those of `room`; the check above is relative
    // to the navigator alone.
    EXPECT_TRUE(room.contains(
        QRect(navigator->view()->searchField()->mapToGlobal(QPoint(0, 0)), navigator->view()->searchField()->size())));

    // Lets pending layout and paint events run before the pictures are taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        screenOf({library, script, navigator}, room).save(QwTest::artifactDir() + u"/small-screen-windows.png"_s));
    EXPECT_TRUE(script->grab().save(QwTest::artifactDir() + u"/small-screen-script-window.png"_s));
    EXPECT_TRUE(navigator->grab().save(QwTest::artifactDir() + u"/small-screen-navigator.png"_s));
}

} // namespace

TEST(SmallScreenWindowsTest, WindowsOpenWithinA1024By700Screen)
{
    // In the second run the checks are done here, and the return keeps it from starting the
    // program once more.
    if (qEnvironmentVariableIsSet(smallScreenMark)) {
        checkTheWindowsOnTheSmallScreen();
        return;
    }
    // This program again, on a screen of 1024 × 700, running this test alone.
    runAlone(onItsScreen(smallScreenMark, u"1"_s, u"small-screen.json"_s),
             u"SmallScreenWindowsTest.WindowsOpenWithinA1024By700Screen"_s);
}
