#include "app/MenuMnemonics.h"
#include "app/NativeLaunchSession.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellRecovery.h"
#include "library/LibraryWindow.h"
#include "settings/SettingsWindow.h"
#include "reporting/analytics/NativeAppInfo.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "settings/window/NativeSettingsView.h"
#include "support/TestPaths.h"
#include "window/ScreenplayWindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
    // Held as a script window holds them.
    std::shared_ptr<const ScreenplayWindowServices> held;
    {
        QuirewellApp app;

        held = app.assembly().sharedWindowServices();
        const ScreenplayWindowServices& services = *held;
        EXPECT_TRUE(services.makeListenModel);
        EXPECT_TRUE(services.makeAnalysisModel);
        EXPECT_TRUE(services.analysisPanel);
        EXPECT_EQ(services.listenAndAnalysis, &app.assembly().listenAndAnalysisSwitch());
    }

    // Made over the application's own opt-in, which went with it: a window still holding them reads none.
    const ScreenplayWindowServices& services = *held;
    EXPECT_FALSE(services.makeListenModel);
    EXPECT_FALSE(services.makeAnalysisModel);
    EXPECT_FALSE(services.analysisPanel);
    EXPECT_EQ(services.listenAndAnalysis, nullptr);
}

TEST(QuirewellApp, theRecoveryServiceKeepsTheApplicationsOneLaunchOfCopies)
{
    QUuid earlier;
    {
        QuirewellApp app;
        const ScreenplayStores& stores = app.assembly().stores();
        auto* recovery = dynamic_cast<QuirewellRecovery*>(app.assembly().live().recovery);
        ASSERT_NE(recovery, nullptr);

        EXPECT_EQ(recovery->stores().recovery, stores.recovery);
        EXPECT_EQ(recovery->stores().versions, stores.versions);
        EXPECT_EQ(stores.recovery->directory(), ScreenplayStores::defaultDirectory() + QStringLiteral("/Recovery"));
        EXPECT_EQ(stores.versions->directory(), ScreenplayStores::defaultDirectory() + QStringLiteral("/Versions"));
        earlier = stores.recovery->launchID();
    }

    // A later application in the same process is a launch of its own, whose copies the next start offers.
    QuirewellApp later;
    EXPECT_NE(later.assembly().stores().recovery->launchID(), earlier);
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

namespace {

// The process's resident memory, in KiB.
qint64 residentKiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// Leaving the application gives back the free pages between live blocks, which freeing alone keeps: blocks
// of the main thread's arena freed around a few that live on stay resident until then.
TEST(QuirewellApp, leavingTheApplicationGivesFreePagesBackToTheSystem)
{
    QuirewellApp app;
    constexpr int blocks = 4096;
    constexpr int blockBytes = 16 * 1024;
    std::vector<char*> made;
    for (int i = 0; i < blocks; ++i) {
        made.push_back(static_cast<char*>(std::malloc(blockBytes)));
        std::memset(made.back(), 1, blockBytes);
    }
    // Every sixteenth block lives on, so the freed ones lie between live ones and the arena's top stays.
    for (int i = 0; i < blocks; ++i)
        if (i % 16 != 15) {
            std::free(made[i]);
            made[i] = nullptr;
        }
    const qint64 freedKiB = qint64(blocks) * 15 / 16 * blockBytes / 1024;
    const qint64 before = residentKiB();

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    const qint64 after = residentKiB();

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    for (char* block : made)
        std::free(block);
    ASSERT_GT(before, 0);
    EXPECT_GT(before - after, freedKiB / 2) << "resident " << before << " KiB, then " << after << " KiB";
}
