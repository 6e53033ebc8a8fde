// A script window made narrow with the side panel open, in the application as main assembles it. The
// window keeps room for the page column and the whole status bar beside the panel where the screen has
// it (asked for 800 px, it stays wider); on a screen without that room the status bar puts items away
// rather than lay them over one another, and the editor stays beside the panel, never under it. In every
// case no two items of the status bar overlap, every text of it shows whole, and the page scrolls
// sideways only while the editor is narrower than the page, as far as the page reaches.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayStatusBar.h"
#include "window/SidePanelHost.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace windowfit {

using namespace AppTest;

constexpr const char* screenMark = "QW_TEST_SCREEN";

// Runs the test named `test` again in a program of its own whose screen is the one `configuration`
// (in tests/app) describes; true when it passed there.
void runOnItsScreen(const QString& test, const QString& configuration)
{
    runAlone(onItsScreen(screenMark, configuration, configuration), u"AssemblyWindowFit."_s + test);
}

QRect inWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

// What the writer sees of the window at the width it took: the status bar, the editor beside the panel,
// the page. Saves the picture under `name`.
void checkWhatTheWriterSees(ScreenplayDocumentWindow& window, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    QCoreApplication::processEvents();
    const ScreenplayStatusBar& bar = *window.screenplayStatusBar();
    EXPECT_TRUE(window.rect().contains(inWindow(bar))) << "the status bar lies within the window";

    // No two items of the row overlap, each lies within the row, and each text shows whole.
    QList<QWidget*> items;
    for (QWidget* item : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (item->isVisible())
            items.append(item);
    ASSERT_GE(items.size(), 6);
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(bar.rect().contains(items[i]->geometry()))
            << items[i]->metaObject()->className() << " " << items[i]->objectName().toStdString() << " leaves the row";
        for (qsizetype j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(items[i]->geometry().intersects(items[j]->geometry()))
                << items[i]->metaObject()->className() << " overlaps " << items[j]->metaObject()->className();
    }
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << "\"" << label->text().toStdString() << "\" is cut";
    }
    EXPECT_TRUE(bar.zoomOutButton()->isVisible() && bar.zoomInButton()->isVisible()) << "the zoom stays at hand";
    EXPECT_FALSE(bar.percentageText().isEmpty());

    // The editor stands beside the side panel, not under it.
    NativeScreenplayEditor& editor = *window.editor();
    const QRect editorArea = inWindow(editor);
    EXPECT_TRUE(window.rect().contains(editorArea));
    if (const SidePanelHost* panel = window.sidePanel())
        EXPECT_LE(editorArea.right(), inWindow(*panel).left()) << "the editor reaches in under the side panel";

    // The page scrolls sideways only while the editor is narrower than it, and then as far as it reaches.
    ScreenplayEditorScrollView& scroll = *editor.scrollView();
    const int page = int(std::ceil(612 * scroll.magnification()));
    const int shown = scroll.viewport()->width();
    EXPECT_EQ(scroll.horizontalScrollBar()->isVisible(), shown + 1 < page) << "viewport " << shown << ", page " << page;
    EXPECT_GE(scroll.horizontalScrollBar()->maximum() + shown, page - 1) << "the whole page can be reached";

    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + u"/script-window-fit-"_s + name + u".png"_s));
}

ScreenplayDocumentWindow* scriptWithTheSidePanelOpen(QuirewellApp& app)
{
    ScreenplayDocument* made = newScreenplay(app);
    ScreenplayDocumentWindow* window = made ? windowOf(*made) : nullptr;
    if (!window)
        return nullptr;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    ScreenplayTextView* text = window->editor()->textView();
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"The lamp turns over a black sea."_s);
    window->view()->toggle(InspectorPane::Analysis);
    // The side panel slides in; the checks wait until all of it shows.
    const bool open = QTest::qWaitFor(
        [&] {
            const SidePanelHost* host = window->sidePanel();
            return host && host->isVisible() && host->width() > 0 && host->parentWidget()->width() >= host->width();
        },
        20000);
    return open ? window : nullptr;
}

void checkOnAWideScreen()
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().width(), 1280);
    ScreenplayDocumentWindow* window = scriptWithTheSidePanelOpen(app);
    ASSERT_TRUE(window);
    for (const int width : {800, 1024}) {
        window->resize(width, 700);
        QCoreApplication::processEvents();
        EXPECT_GE(window->width(), width);
        EXPECT_GE(window->width(), window->minimumWidth());
        EXPECT_GE(window->width() - window->sidePanel()->width(), window->screenplayStatusBar()->fullWidth())
            << "asked for " << width << ": room for the whole status bar beside the panel";
        EXPECT_EQ(window->screenplayStatusBar()->locationTexts().size(), 3) << "nothing put away";
        checkWhatTheWriterSees(*window, QString::number(width));
    }
    // At the size a script window opens at, the whole page shows beside the panel.
    window->resize(1180, 780);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->width(), 1180);
    EXPECT_FALSE(window->editor()->scrollView()->horizontalScrollBar()->isVisible());
    checkWhatTheWriterSees(*window, u"1180"_s);

    // Closed, the panel slides out and is gone, and the room kept for it goes with it.
    const int withPanel = window->minimumWidth();
    const QPointer<SidePanelHost> panel = window->sidePanel();
    window->view()->toggle(InspectorPane::Analysis);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 20000)) << "the panel is gone once closed";
    EXPECT_EQ(window->sidePanel(), nullptr);
    EXPECT_LT(window->minimumWidth(), withPanel);
    EXPECT_GE(window->width(), window->screenplayStatusBar()->fullWidth());
    checkWhatTheWriterSees(*window, u"panel-closed"_s);
}

} // namespace windowfit

// A screen of 1280 px holds the whole column beside the panel: the window keeps that room.
TEST(AssemblyWindowFit, AskedFor800And1024WithTheSidePanelOpenTheWindowKeepsRoomForItAll)
{
    if (!qEnvironmentVariableIsSet(windowfit::screenMark)) {
        windowfit::runOnItsScreen(u"AskedFor800And1024WithTheSidePanelOpenTheWindowKeepsRoomForItAll"_s,
                                  u"wide-screen.json"_s);
        return;
    }
    windowfit::checkOnAWideScreen();
}

// A screen of 800 px is too narrow for the whole column beside the panel: the window takes the screen's
// width and its status bar puts items away.
TEST(AssemblyWindowFit, OnAScreenTooNarrowForItAllNothingOverlapsAndTheEditorStaysBesideThePanel)
{
    if (!qEnvironmentVariableIsSet(windowfit::screenMark)) {
        windowfit::runOnItsScreen(u"OnAScreenTooNarrowForItAllNothingOverlapsAndTheEditorStaysBesideThePanel"_s,
                                  u"narrow-screen.json"_s);
        return;
    }
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width();
    ASSERT_EQ(room, 800);
    ScreenplayDocumentWindow* window = windowfit::scriptWithTheSidePanelOpen(app);
    ASSERT_TRUE(window);
    window->resize(800, 560);
    QCoreApplication::processEvents();
    const int frame = window->frameGeometry().width() - window->width();
    EXPECT_LE(window->minimumWidth() + frame, room) << "the window can still be made to fit the screen";
    window->resize(window->minimumWidth(), 560);
    QCoreApplication::processEvents();
    windowfit::checkWhatTheWriterSees(*window, u"narrow-screen"_s);
    EXPECT_FALSE(window->screenplayStatusBar()->locationTexts().isEmpty()) << "the page count stays";
}
