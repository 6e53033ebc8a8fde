// Every window opens inside the screen it is on, and says so to the window system: left to the window
// manager, the library, the navigator and Title Page opened partly below a 1600 × 1000 screen. Each window
// here opens on such a screen with the writer's script window dragged low and to the right, and must
// stand where the application put it, whole on the screen; so does the element palette, opened low on the
// screen. On a 1024 × 700 screen the Writing Stats sheet fits, its bottom row shown by scrolling; framed by
// a real window manager there, the library keeps its title bar on the screen. Each case runs the
// application again in a program of its own whose screen has that size.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeElementPalette.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "support/PrivateDisplay.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QAbstractButton>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace withinscreen {

using namespace AppTest;

constexpr const char* screenMark = "QW_TEST_WINDOWS_SCREEN";

// The visible top-level window that `is` picks, once there is one.
QWidget* waitForWindow(const std::function<bool(QWidget*)>& is)
{
    QWidget* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && is(widget))
                    found = widget;
            return found != nullptr;
        },
        20000);
    return shown ? found : nullptr;
}

void expectWithinTheScreen(const QWidget& window, const QString& name)
{
    const QRect room = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(window.testAttribute(Qt::WA_Moved))
        << name.toStdString() << " says where it opens, rather than leaving it to the window manager";
    EXPECT_TRUE(room.contains(frame)) << name.toStdString() << " lies whole on the screen: " << frame.x() << ","
                                      << frame.y() << " " << frame.width() << "×" << frame.height();
}

ScreenplayDocumentWindow* openScript(QTemporaryDir& folder)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain on the window."_s)};
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    ScreenplayDocument* document = writeScript(path, model) ? openFile(path) : nullptr;
    ScreenplayDocumentWindow* script = document ? windowOf(*document) : nullptr;
    return script && QTest::qWaitForWindowExposed(script) ? script : nullptr;
}

void checkTheWindowsOnATallScreen()
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1600, 1000));
    QWidget* library = waitForWindow([](QWidget* window) { return window->objectName() == u"library"_s; });
    ASSERT_TRUE(library);
    expectWithinTheScreen(*library, u"the library"_s);

    QTemporaryDir folder;
    ScreenplayDocumentWindow* script = openScript(folder);
    ASSERT_TRUE(script);
    expectWithinTheScreen(*script, u"the script window"_s);
    // The writer drags the script window low and to the right; what opens from it still fits.
    script->move(room.right() - script->frameGeometry().width() - 40, 420);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->frameGeometry().top() == 420; }));

    QList<QWidget*> opened{script};
    const struct {
        QString command;
        QString name;
        std::function<bool(QWidget*)> is;
    } cases[] = {
        {u"titlePage"_s, u"Title Page"_s, [](QWidget* window) { return window->objectName() == u"titlePageWindow"_s; }},
        {u"toggleNavigator"_s, u"the navigator"_s,
         [](QWidget* window) {
             return window->windowTitle().startsWith(u"Navigator"_s) || window->inherits("NavigatorWindow");
         }},
        {u"earlierVersions"_s, u"Earlier Versions"_s,
         [](QWidget* window) { return window->inherits("EarlierVersionsWindow"); }},
        {u"settings"_s, u"Settings"_s, [](QWidget* window) { return window->windowTitle() == u"Settings"_s; }},
        {u"writingStats"_s, u"Writing Stats"_s,
         [](QWidget* window) { return qobject_cast<QDialog*>(window) && window->windowTitle() == u"Writing Stats"_s; }},
    };
    for (const auto& each : cases) {
        ASSERT_TRUE(bringForward(*script)) << each.name.toStdString();
        app.menuCommands().action(each.command)->trigger();
        QWidget* window = waitForWindow(each.is);
        ASSERT_TRUE(window) << each.name.toStdString() << " opens";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        expectWithinTheScreen(*window, each.name);
        opened.append(window);
        EXPECT_TRUE(screenOf(opened, room).save(QwTest::artifactDir() + u"/tall-screen-windows.png"_s));
        // A sheet is answered before the next command; the other windows stay open beside the script.
        if (auto* sheet = qobject_cast<QDialog*>(window)) {
            sheet->reject();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }));
            opened.removeLast();
        }
    }
}

void checkTheSheetOnASmallScreen()
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1024, 700));
    QTemporaryDir folder;
    ScreenplayDocumentWindow* script = openScript(folder);
    ASSERT_TRUE(script);
    expectWithinTheScreen(*script, u"the script window"_s);

    ASSERT_TRUE(bringForward(*script));
    app.menuCommands().action(u"writingStats"_s)->trigger();
    QWidget* sheet = waitForWindow(
        [](QWidget* window) { return qobject_cast<QDialog*>(window) && window->windowTitle() == u"Writing Stats"_s; });
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    expectWithinTheScreen(*sheet, u"Writing Stats"_s);
    // Its bottom row is reached by scrolling to it.
    auto* scroller = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(scroller);
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    QWidget* content = scroller->widget();
    QCoreApplication::processEvents();
    const QRect viewport(scroller->viewport()->mapTo(sheet, QPoint(0, 0)), scroller->viewport()->size());
    const QRect whole(content->mapTo(sheet, QPoint(0, 0)), content->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), sheet->size()).contains(viewport)) << "the scroller lies within the sheet";
    EXPECT_EQ(whole.bottom(), viewport.bottom()) << "the bottom row shows";
    EXPECT_GE(viewport.width(), std::min(whole.width(), sheet->width() - scroller->verticalScrollBar()->width()));
    EXPECT_TRUE(screenOf({script, sheet}, room).save(QwTest::artifactDir() + u"/small-screen-writing-stats.png"_s));
}

// The library on a 1024 × 700 screen whose window manager frames it: the title bar above the content
// shows, and the bottom edge, as the writer sees them.
void checkTheLibraryFramedOnASmallScreen()
{
    ApplicationAssembly assembly({});
    assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1024, 700));
    QWidget* library = waitForWindow([](QWidget* window) { return window->objectName() == u"library"_s; });
    ASSERT_TRUE(library);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return library->windowHandle() && !library->windowHandle()->frameMargins().isNull(); }, 20000))
        << "the window manager frames the library";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QwTest::artifactDir()
                                                                     + u"/framed-small-screen-library.png"_s));
    EXPECT_GE(library->frameGeometry().top(), room.top()) << "the title bar lies on the screen";
    expectWithinTheScreen(*library, u"the library"_s);
}

// The element palette, opened by Return on an empty line low on a 1600 × 1000 screen, opens above the
// caret, whole on the screen, and its last row shows whole once scrolled to it.
void checkThePaletteLowOnTheScreen()
{
    ApplicationAssembly assembly({});
    assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1600, 1000));
    QTemporaryDir folder;
    ScreenplayDocumentWindow* script = openScript(folder);
    ASSERT_TRUE(script);
    // The writer's window stands low on the screen.
    script->resize(1100, 560);
    const int top = room.bottom() + 1 - script->frameGeometry().height();
    script->move(room.left() + 40, top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->frameGeometry().top() == top; }));
    ASSERT_TRUE(bringForward(*script));
    ScreenplayTextView* text = script->editor()->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // Lines enough to take the caret to the foot of the window, then an empty line and Return on it.
    for (int line = 0; line < 40; ++line) {
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, u"The tide comes in."_s);
    }
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    NativeElementPalette* palette = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (palette = qobject_cast<NativeElementPalette*>(QApplication::activePopupWidget())) != nullptr; },
        20000))
        << "Return on the empty line opens the palette";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    // The caret's line on the screen (the text view draws the page at its zoom).
    const QRectF line = NativeElementPalette::anchorRect(text->selectedRangeRect());
    const QRect caret(text->mapToGlobal(QPointF(line.left() * text->scale(), line.top() * text->scale()).toPoint()),
                      (line.size() * text->scale()).toSize());
    ASSERT_GT(caret.bottom() + palette->size().height(), room.bottom()) << "no room under the caret for the palette";

    EXPECT_TRUE(room.contains(palette->frameGeometry()))
        << "the palette lies whole on the screen: " << palette->frameGeometry().y() << " to "
        << palette->frameGeometry().bottom();
    EXPECT_LT(palette->frameGeometry().bottom(), caret.center().y()) << "above the caret, leaving its line in sight";
    QScrollBar* scroller = palette->scrollArea()->verticalScrollBar();
    scroller->setValue(scroller->maximum());
    QCoreApplication::processEvents();
    NativeElementPaletteRow* last = palette->rows().constLast();
    const QRect lastRow(last->mapToGlobal(QPoint(0, 0)), last->size());
    const QRect shown(palette->scrollArea()->viewport()->mapToGlobal(QPoint(0, 0)),
                      palette->scrollArea()->viewport()->size());
    EXPECT_TRUE(palette->geometry().contains(lastRow) && shown.contains(lastRow))
        << "the last row lies inside the palette: " << lastRow.y() << " to " << lastRow.bottom();
    EXPECT_TRUE(room.contains(lastRow)) << "and on the screen";
    EXPECT_TRUE(screenOf({script, palette}, room).save(QwTest::artifactDir() + u"/tall-screen-element-palette.png"_s));

    // The view scrolling under the open palette (as it does to the caret once the pages are counted)
    // takes the palette with the caret's line, so it never comes to stand over it.
    const auto caretTop = [&] {
        return text
            ->mapToGlobal(QPointF(0, NativeElementPalette::anchorRect(text->selectedRangeRect()).top() * text->scale()))
            .y();
    };
    const int gap = caretTop() - palette->geometry().top();
    QScrollBar* view = script->editor()->scrollView()->verticalScrollBar();
    view->setValue(view->value() - 40);
    ASSERT_TRUE(palette->isVisible());
    // The window system takes the move in its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return caretTop() - palette->geometry().top() == gap; }))
        << "the palette keeps its place by the caret: " << caretTop() - palette->geometry().top() << " against " << gap;
    palette->close();
}

// The first launch's Auto-Save question opens as a sheet of the library window: centred over it, with its
// title bar on the library's, whole on the screen; it opened at the top left of the screen.
void checkTheAutoSaveQuestionOverTheLibrary()
{
    ApplicationAssembly assembly({});
    assembly.launch();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1600, 1000));
    QWidget* library = waitForWindow([](QWidget* window) { return window->objectName() == u"library"_s; });
    ASSERT_TRUE(library);
    QWidget* question = waitForWindow([](QWidget* window) { return window->inherits("AutosaveOnboardingView"); });
    ASSERT_TRUE(question) << "a fresh home is asked about Auto-Save";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    QCoreApplication::processEvents();

    const QRect over = library->frameGeometry();
    const QRect sheet = question->frameGeometry();
    EXPECT_TRUE(over.contains(sheet)) << "over the library " << over.x() << "," << over.y() << " " << over.width()
                                      << "×" << over.height() << ": " << sheet.x() << "," << sheet.y() << " "
                                      << sheet.width() << "×" << sheet.height();
    EXPECT_LE(std::abs(sheet.center().x() - over.center().x()), 2) << "centred across it";
    EXPECT_LE(std::abs(sheet.center().y() - over.center().y()), 2) << "and down it";
    expectWithinTheScreen(*question, u"the Auto-Save question"_s);
    EXPECT_TRUE(
        screenOf({library, question}, room).save(QwTest::artifactDir() + u"/tall-screen-autosave-question.png"_s));

    // Answered, the sheet is gone from over the library.
    QAbstractButton* notNow = buttonReading(*question, u"Not Now"_s);
    ASSERT_TRUE(notNow);
    const QPointer<QWidget> asked = question;
    notNow->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked || !asked->isVisible(); })) << "the question goes once answered";
}

// This program again, on a screen of that configuration (or on the X display named, framed by its window
// manager), running one test alone.
void runOnScreen(const QString& config, const char* test, const QString& display = {})
{
    QProcessEnvironment environment = onItsScreen(screenMark, u"1"_s, config);
    if (!display.isEmpty()) {
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"DISPLAY"_s, display);
    }
    runAlone(environment, QString::fromLatin1(test));
}

} // namespace withinscreen

TEST(WindowsWithinTheScreen, EachWindowOpensWholeOnA1600By1000Screen)
{
    if (qEnvironmentVariableIsSet(withinscreen::screenMark)) {
        withinscreen::checkTheWindowsOnATallScreen();
        return;
    }
    withinscreen::runOnScreen(u"tall-screen.json"_s, "WindowsWithinTheScreen.EachWindowOpensWholeOnA1600By1000Screen");
}

TEST(WindowsWithinTheScreen, TheElementPaletteOpensWholeLowOnA1600By1000Screen)
{
    if (qEnvironmentVariableIsSet(withinscreen::screenMark)) {
        withinscreen::checkThePaletteLowOnTheScreen();
        return;
    }
    withinscreen::runOnScreen(u"tall-screen.json"_s,
                              "WindowsWithinTheScreen.TheElementPaletteOpensWholeLowOnA1600By1000Screen");
}

TEST(WindowsWithinTheScreen, WritingStatsFitsA1024By700Screen)
{
    if (qEnvironmentVariableIsSet(withinscreen::screenMark)) {
        withinscreen::checkTheSheetOnASmallScreen();
        return;
    }
    withinscreen::runOnScreen(u"small-screen.json"_s, "WindowsWithinTheScreen.WritingStatsFitsA1024By700Screen");
}

TEST(WindowsWithinTheScreen, TheLibraryKeepsItsTitleBarOnAFramed1024By700Screen)
{
    if (qEnvironmentVariableIsSet(withinscreen::screenMark)) {
        withinscreen::checkTheLibraryFramedOnASmallScreen();
        return;
    }
    const PrivateDisplay display(QSize(1024, 700));
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    withinscreen::runOnScreen({}, "WindowsWithinTheScreen.TheLibraryKeepsItsTitleBarOnAFramed1024By700Screen",
                              display.display());
}

TEST(WindowsWithinTheScreen, TheAutoSaveQuestionOpensOverTheLibraryOnA1600By1000Screen)
{
    if (qEnvironmentVariableIsSet(withinscreen::screenMark)) {
        withinscreen::checkTheAutoSaveQuestionOverTheLibrary();
        return;
    }
    withinscreen::runOnScreen(u"tall-screen.json"_s,
                              "WindowsWithinTheScreen.TheAutoSaveQuestionOpensOverTheLibraryOnA1600By1000Screen");
}
