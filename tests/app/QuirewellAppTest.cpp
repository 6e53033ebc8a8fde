#include "app/MenuMnemonics.h"
#include "app/NativeLaunchSession.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "library/LibraryWindow.h"
#include "settings/SettingsWindow.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "settings/window/NativeSettingsView.h"
#include "support/TestPaths.h"
#include "window/ScreenplayWindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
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
    EXPECT_EQ(&app.launchSession(), app.assembly().live().launchSession);
}

TEST(QuirewellApp, theScriptWindowsListenAndAnalysisToolsGoWithTheApplication)
{
    {
        QuirewellApp app;

        const ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
        EXPECT_TRUE(services.makeListenModel);
        EXPECT_TRUE(services.makeAnalysisModel);
        EXPECT_TRUE(services.analysisPanel);
        EXPECT_EQ(services.listenAndAnalysis, &app.assembly().listenAndAnalysisSwitch());
    }

    // Made over the application's own opt-in, which went with it: a window made now gets none of them.
    const ScreenplayWindowServices& services = ScreenplayWindowServices::installed();
    EXPECT_FALSE(services.makeListenModel);
    EXPECT_FALSE(services.makeAnalysisModel);
    EXPECT_FALSE(services.analysisPanel);
    EXPECT_EQ(services.listenAndAnalysis, nullptr);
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

TEST(QuirewellApp, aboutTellsTheNameTheVersionAndWhatItIs)
{
    QuirewellApp app;
    app.start();

    QAction* about = nullptr;
    for (QAction* action : app.libraryWindow().menuBar()->actions().first()->menu()->actions()) {
        if (MenuMnemonics::plain(action->text()) == QStringLiteral("About Quirewell"))
            about = action;
    }
    ASSERT_NE(about, nullptr);
    about->trigger();

    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("aboutBox") && window->isVisible())
                box = qobject_cast<QMessageBox*>(window);
        }
        return box != nullptr;
    }));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Quirewell"));
    EXPECT_EQ(box->text(), QStringLiteral("Quirewell"));
    // The version the program's information file carries, as the update check and crash reports read it.
    const QString version = NativeAppInfo::main().version.value_or(QString());
    ASSERT_FALSE(version.isEmpty());
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Version ") + version))
        << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("\nA screenwriting application.")))
        << box->informativeText().toStdString();
    EXPECT_FALSE(box->iconPixmap().isNull()) << "the mark beside the name";
    // Every line reads whole within the box.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    // The title reads whole in the title bar: beside it the bar holds the window's icon and three buttons,
    // each about as wide as the bar is high, with their margins.
    const QFontMetrics titleBar(QApplication::font("QMdiSubWindowTitleBar"));
    const int beside = 4 * (titleBar.height() + 8) + 24;
    EXPECT_GE(box->width(), titleBar.horizontalAdvance(box->windowTitle()) + beside)
        << "the desktop cuts the title \"About Quirewell\"";
    EXPECT_TRUE(box->grab().save(QwTest::artifactDir() + QStringLiteral("/about-box.png")));

    // OK, as the writer presses it: the box is gone.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("aboutBox") && window->isVisible())
                return false;
        return true;
    }));
}
