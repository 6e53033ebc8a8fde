// The sprint popover of a script window lets go of a click meant for the script: the click closes it
// and places the caret where it was aimed.
#include "AppTestSupport.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"

#include "document/ScreenplayDocument.h"
#include "stats/sprint/NativeStatusBarButtonStyle.h"
#include "stats/sprint/WritingSprintStatusControl.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace sprintpopover {

using namespace AppTest;

} // namespace sprintpopover

} // namespace

TEST(QuirewellSprintPopover, AClickInTheTextClosesItAndPlacesTheCaret)
{
    using namespace sprintpopover;
    // The click sequence relies on each earlier step having taken effect, so window, focus, typing
    // and popover are waited for with ASSERT: going on without one would make the later checks
    // meaningless.
    QuirewellApp app;
    app.launch({});
    ScreenplayDocumentWindow* window = windowOf(newScreenplay(app));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyScriptWindow() == window; }));
    window->resize(1200, 760);
    window->activateWindow();
    // Activation reaches the widgets through the event loop, so the text edit is taken from the
    // focus widget once there is one. The same widget must hold the focus again at the end.
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QTextEdit*>(QApplication::focusWidget()) != nullptr; }));
    auto* text = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    QTest::keyClicks(text, u"INT. KITCHEN - NIGHT"_s);
    // The heading has 20 characters. With the caret past position 10, a final position of 0 or 1
    // can come from the second click alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->textCursor().position() > 10; }));

    auto* control = window->findChild<WritingSprintStatusControl*>();
    ASSERT_NE(control, nullptr) << "the status bar's stopwatch";
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->isVisible(); }));
    // Clicks go to the QWindow, not to a widget, so Qt decides who receives them while the popover
    // is open. Both points are therefore mapped to window coordinates.
    QWindow* handle = window->windowHandle();
    const QPoint onButton = control->button()->mapTo(window, control->button()->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->showsPopover(); })) << "the stopwatch opens the popover";

    // A click at the start of the scene heading, through the window as the pointer gives it.
    QTextCursor start(text->document());
    // This cursor is separate from the edit's own, so setting its position leaves the visible
    // caret alone. cursorRect answers in viewport coordinates, hence the mapping from the
    // viewport.
    start.setPosition(0);
    const QPoint inText = text->viewport()->mapTo(window, text->cursorRect(start).center() + QPoint(1, 0));
    QTest::mouseClick(handle, Qt::LeftButton, {}, inText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control->showsPopover(); })) << "the click closes the popover";
    // One pixel right of the caret line may fall on either side of the first letter's edge, so 1
    // is accepted as well as 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->textCursor().position() <= 1; }))
        << "and places the caret where it was aimed, at " << text->textCursor().position();
    EXPECT_EQ(QApplication::focusWidget(), text);

    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + u"/sprint-popover-closed-by-a-click-in-the-text.png"_s));
    EXPECT_TRUE(closeWithoutSaving(window));
}
