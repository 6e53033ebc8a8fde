#include "app/NativeLaunchSession.h"
#include "app/QuirewellApp.h"
#include "library/LibraryWindow.h"
#include "settings/SettingsWindow.h"
#include "settings/window/NativeSettingsView.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(QuirewellApp, startsWithTheLibraryWindowAtItsDefaultSize)
{
    QuirewellApp app;

    app.start();

    LibraryWindow& library = app.libraryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
    EXPECT_EQ(library.objectName(), QStringLiteral("library"));
    EXPECT_EQ(library.windowTitle(), QStringLiteral("Quirewell"));
    EXPECT_EQ(library.size(), QSize(980, 660));
    EXPECT_TRUE(library.grab().save(QwTest::artifactDir() + QStringLiteral("/library-window.png")));
}

TEST(QuirewellApp, libraryContentCannotShrinkBelowItsMinimum)
{
    QuirewellApp app;
    app.start();
    LibraryWindow& library = app.libraryWindow();

    library.resize(400, 300);

    EXPECT_GE(library.centralWidget()->width(), 820);
    EXPECT_GE(library.centralWidget()->height(), 540);
}

TEST(QuirewellApp, windowsAreMadeOnceAndShared)
{
    QuirewellApp app;

    LibraryWindow* first = &app.libraryWindow();
    app.libraryWindow().hide();
    app.start();

    EXPECT_EQ(&app.libraryWindow(), first);
    EXPECT_EQ(&app.settingsWindow(), &app.settingsWindow());
    EXPECT_EQ(&app.launchSession(), &NativeLaunchSession::shared());
}

TEST(QuirewellApp, settingsItemOpensTheSettingsWindow)
{
    QuirewellApp app;
    app.start();

    QAction* settings = nullptr;
    for (QAction* action : app.libraryWindow().menuBar()->actions().first()->menu()->actions()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Comma))
            settings = action;
    }
    ASSERT_NE(settings, nullptr);
    settings->trigger();

    EXPECT_TRUE(app.settingsWindow().isVisible());
    EXPECT_EQ(app.settingsWindow().windowTitle(), QStringLiteral("Settings"));
}
