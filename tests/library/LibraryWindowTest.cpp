/*
 * Drives a real library window over a temporary home folder and checks what a writer sees and sets
 * off there: the Recent list, a row's menu, the buttons, the folder watch, the first-run question
 * and the mouse. Files meant for the first listing are written before the window opens, because
 * scans run on the calling thread and fill the list during that step. Time comes from a hand-moved
 * clock, and requests that leave the library end in recording objects, so tests can compare exact
 * texts, paths and counts.
 */
#include "LibraryTestSupport.h"

#include "recovery/AutosaveIntervalControl.h"
#include "library/AutosaveOnboardingView.h"
#include "recovery/AutosavePreferences.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryRowDelegate.h"
#include "library/LibraryRowModel.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryFolderWatch.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "library/LocalRecentDocumentStore.h"
#include "support/ManualClock.h"
#include "support/ModelChangeLog.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

// Members are destroyed in reverse order of declaration, so the window goes before the library,
// and both go before the preferences, recorders and home they were built from. A new member
// belongs below whatever it refers to.
class LibraryWindowTest : public ::testing::Test {
protected:
    LibraryHome home;
    RecordingOpening opening;
    RecordingDesktop desktop;
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    // Stands one day after the base moment, so at(24 * 60 - 5) is a file changed five minutes ago.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(24 * 60));
    std::unique_ptr<LocalDocumentLibrary> library;
    std::unique_ptr<LibraryWindow> window;

    // The expected times and dates, such as "Feb 1, 2024", are American English, so the machine's
    // own locale must not decide them.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it is put back, but only once the window
    // that used it is gone.
    void TearDown() override
    {
        window.reset();
        QLocale::setDefault(QLocale::system());
    }

    // With `answered` false the first-run sheet is left to appear and block the window; otherwise
    // the question is settled beforehand. The ASSERT ends only this helper: if the window is never
    // exposed the test is marked as failed, yet its body runs on.
    void open(bool answered = true)
    {
        if (answered)
            preferences.completeOnboarding(true, 15);
        library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
        window = std::make_unique<LibraryWindow>(*library, preferences, clock);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    LocalLibraryPane& pane() const { return *window->view().localPane(); }
    // The row at `index` as the list shows it.
    QModelIndex row(int index) const { return pane().list()->model()->index(index, 0); }
    int rowCount() const { return pane().list()->model()->rowCount(); }
};

// Notes lies outside the screenplay folder and reaches the list through the stored recents, yet it
// takes its place by time among the others. The clock stands at minute 1440, so 26 hours back
// reads as "yesterday".
TEST_F(LibraryWindowTest, listsTheScriptsNewestFirstAndSavesAPicture)
{
    home.writeScript(home.screenplays() + "/The Long Night.qwg", at(24 * 60 - 5));
    home.writeScript(home.screenplays() + "/Pilot.qwg", at(24 * 60 - 3 * 60));
    home.writeFile(home.screenplays() + "/Heist.fdx", at(24 * 60 - 26 * 60));
    // This is 43020 minutes before the clock, or 29 days and 21 hours, far enough back to be shown
    // as a date.
    home.writeFile(home.screenplays() + "/Old Draft.loamfold", at(24 * 60 - 30 * 24 * 60 + 180));
    const QString notes = home.writeFile(home.elsewhere() + "/Notes.fountain", at(24 * 60 - 40));
    LocalRecentDocumentStore::record(notes, home.defaults());

    open();

    EXPECT_EQ(window->objectName(), "library");
    EXPECT_EQ(window->windowTitle(), "Quirewell");
    EXPECT_EQ(window->size(), QSize(980, 660));
    EXPECT_FALSE(pane().showsEmptyState());
    ASSERT_EQ(rowCount(), 5);
    const QStringList expected{"The Long Night", "Notes", "Pilot", "Heist", "Old Draft"};
    const QStringList times{"5 min. ago", "40 min. ago", "3 hr. ago", "yesterday", "Feb 1, 2024"};
    const QStringList descriptions{"This Computer", "This Computer, Fountain", "This Computer",
                                   "This Computer, Final Draft", "This Computer, Quirewell (Legacy)"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).data().toString(), expected[i]);
        EXPECT_EQ(row(i).data(LibraryRowModel::TimeTextRole).toString(), times[i]);
        EXPECT_EQ(row(i).data(LibraryRowModel::LocationRole).toInt(), int(NativeScriptStorage::ThisComputer));
        // A screen reader hears the script, then where it lives and its kind.
        EXPECT_EQ(row(i).data(Qt::AccessibleTextRole).toString(), expected[i]);
        EXPECT_EQ(row(i).data(Qt::AccessibleDescriptionRole).toString(), descriptions[i]);
        EXPECT_FALSE(row(i).data(LibraryRowModel::OpeningRole).toBool());
    }
    EXPECT_EQ(row(1).data(LibraryRowModel::SymbolRole).toString(), "doc.plaintext");
    EXPECT_EQ(row(1).data(LibraryRowModel::DetailRole).toString(), "Fountain");
    EXPECT_EQ(row(3).data(LibraryRowModel::DetailRole).toString(), "Final Draft");
    EXPECT_EQ(row(4).data(LibraryRowModel::DetailRole).toString(), "Quirewell (Legacy)");
    // A native script has no format to name; its empty detail also leaves its description at "This
    // Computer", with no comma after it.
    EXPECT_TRUE(row(0).data(LibraryRowModel::DetailRole).toString().isEmpty());
    EXPECT_EQ(pane().subtitle(), "Files on this computer open immediately, with or without a connection.");

    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + "/library-window-scripts.png"));
}

namespace {

// The mean lightness (0-255) of `area` of `picture`.
int lightness(const QImage& picture, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside, hence the <= in both loops.
    // One black and one white pixel give int(255 / 2) = 127. An area with no pixel inside the
    // picture gives -1, which no real mean can be.
    qint64 sum = 0;
    qint64 count = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x, ++count)
            sum += QColor(picture.pixel(x, y)).lightness();
    return count ? int(sum / count) : -1;
}

// Roles not named here keep their defaults. The backgrounds have a lightness of 30 to 51 and the
// main texts 240, well to either side of the 128 that the row check uses.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xe1));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

} // namespace

// The rows as the writer sees them in the light and the dark appearance, the keyboard on the second: a title
// too long for its row ends in an ellipsis before the time, which stays whole and in sight at the trailing edge.
TEST_F(LibraryWindowTest, aLongTitleEndsBeforeItsTimeInTheLightAndTheDark)
{
    const QString longTitle =
        "The Extraordinarily Long and Winding Story of the Last Lighthouse Keeper on the Northern Cliffs in Winter";
    home.writeScript(home.screenplays() + "/" + longTitle + ".qwg", at(24 * 60 - 5));
    home.writeScript(home.screenplays() + "/Pilot.qwg", at(24 * 60 - 3 * 60));
    home.writeFile(home.screenplays() + "/Heist.fdx", at(24 * 60 - 26 * 60));
    open();
    ASSERT_EQ(rowCount(), 3);
    ASSERT_EQ(row(0).data().toString(), longTitle);
    QListView& list = *pane().list();
    // Focus arrives through the event loop, so the test waits for it below; otherwise the first
    // picture could show the list without it.
    list.setFocus(Qt::TabFocusReason);
    list.setCurrentIndex(row(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }));

    auto* delegate = qobject_cast<LibraryRowDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const struct {
        const char* picture;
        std::optional<QPalette> palette;
        bool darkRows;
    } appearances[] = {{"library-window-rows-light.png", std::nullopt, false},
                       {"library-window-rows-dark.png", darkPalette(), true}};
    // The light case has to come first: it brings no palette and shows the window as it is, and
    // the dark palette set in the next round is not taken back.
    for (const auto& appearance : appearances) {
        SCOPED_TRACE(appearance.picture);
        if (appearance.palette)
            window->setPalette(*appearance.palette);
        // The delegate is asked for its layout with the palette, font and row rectangle taken from
        // the list itself, so the numbers checked belong to the rows in the picture.
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.widget = &list;
        option.rect = list.visualRect(row(0));
        const LibraryRowDelegate::Layout drawn = delegate->layout(option, row(0));
        EXPECT_LE(drawn.titleRect.right(), drawn.trailingRect.left()) << "the title stops before the time";
        EXPECT_TRUE(drawn.titleText.endsWith(u'\u2026')) << drawn.titleText.toStdString();
        // Without its last character, the ellipsis, the drawn text must be an unbroken start of
        // the title, so the cut is at the end and not in the middle.
        EXPECT_TRUE(longTitle.startsWith(drawn.titleText.chopped(1)));
        EXPECT_LE(QFontMetrics(drawn.titleFont).horizontalAdvance(drawn.titleText), drawn.titleRect.width());
        EXPECT_GE(drawn.trailingRect.width(), QFontMetrics(drawn.timeFont).horizontalAdvance("5 min. ago"))
            << "the time is whole";
        EXPECT_LT(drawn.trailingRect.right(), list.viewport()->width()) << "and in sight";
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << "the rows never scroll sideways";
        // A title that fits is drawn whole.
        EXPECT_EQ(delegate->layout(option, row(1)).titleText, "Pilot");

        const QImage picture = window->grab().toImage();
        EXPECT_TRUE(picture.save(QwTest::artifactDir() + "/" + appearance.picture));
        // Row rectangles are in viewport coordinates but the picture shows the whole window, so
        // they are shifted by the viewport's corner.
        const QPoint origin = list.viewport()->mapTo(window.get(), QPoint(0, 0));
        // The third row is sampled because it is not the current one: the dark palette's highlight
        // has a lightness of 136, which could lift a mean above 128.
        const QRect third = list.visualRect(row(2)).translated(origin);
        EXPECT_EQ(lightness(picture, third) < 128, appearance.darkRows) << lightness(picture, third);
        // The title is drawn in the text colour of the appearance.
        const QRect title = delegate->layout(option, row(0)).titleRect.translated(origin);
        const QColor text = list.palette().color(QPalette::Text);
        // Counts pixels whose lightness is less than 40 from the text colour's. In the dark the
        // text is 240, so 201 and up counts and the background at 30 does not. The low bar of 50
        // pixels shows that letters were drawn without depending on the shapes of a font.
        int inked = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                inked += std::abs(QColor(picture.pixel(x, y)).lightness() - text.lightness()) < 40 ? 1 : 0;
        EXPECT_GT(inked, 50) << "the title's letters";
    }
}

// The times of the Recent list move on while the writer can see them: with the window closed nothing waits on
// the clock, and on coming back the rows whose time's text changed meanwhile are told at once, the others not.
TEST_F(LibraryWindowTest, theTimesMoveOnOnlyWhileTheListIsOnScreen)
{
    home.writeScript(home.screenplays() + "/The Long Night.qwg", at(24 * 60 - 5));
    home.writeScript(home.screenplays() + "/Pilot.qwg", at(24 * 60 - 3 * 60));
    open();
    ASSERT_EQ(rowCount(), 2);
    const auto times = [&] {
        return QStringList{row(0).data(LibraryRowModel::TimeTextRole).toString(),
                           row(1).data(LibraryRowModel::TimeTextRole).toString()};
    };
    ASSERT_EQ(times(), (QStringList{"5 min. ago", "3 hr. ago"}));
    ModelChangeLog changes(*pane().list()->model());
    // Sixty seconds turn 5 minutes into 6, while the other script goes from 180 to 181 minutes and
    // still reads "3 hr. ago", so only row 0 may be reported.
    clock->advance(60);
    drainEvents();
    EXPECT_EQ(times(), (QStringList{"6 min. ago", "3 hr. ago"}));
    EXPECT_EQ(changes.take(), QStringList{"changed 0-0"});

    window->hide();
    EXPECT_EQ(clock->pendingCount(), 0) << "nothing waits on the clock with the list off screen";
    // Ten minutes pass unseen. The rows still answer with the old texts, because a text is held
    // until it is renewed and not worked out at each reading.
    clock->advance(10 * 60);
    drainEvents();
    EXPECT_TRUE(changes.take().isEmpty());
    EXPECT_EQ(times(), (QStringList{"6 min. ago", "3 hr. ago"}));

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // 5 + 1 + 10 minutes make 16; the other script, at 191 minutes, still reads "3 hr. ago".
    EXPECT_EQ(times(), (QStringList{"16 min. ago", "3 hr. ago"})) << "written as the list comes on screen";
    EXPECT_EQ(changes.take(), QStringList{"changed 0-0"}) << "only the row whose text changed";
    EXPECT_EQ(clock->pendingIn(60), 1) << "the next change is waited for again";
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + "/library-window-times-after-coming-back.png"));
}

TEST_F(LibraryWindowTest, aRowsMenuOpensTheScriptOrShowsItInTheFileManager)
{
    const QString heist = home.writeFile(home.screenplays() + "/Heist.fdx", at(10));
    open();
    ASSERT_EQ(pane().entries().size(), 1);

    // Made without a parent, the menu belongs to the test, which deletes it through the
    // unique_ptr.
    std::unique_ptr<QMenu> menu(pane().makeContextMenu(0, nullptr));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2) << "signed out, a script never offers the move to the cloud";
    EXPECT_EQ(actions[0]->text(), "Open");
    EXPECT_EQ(actions[1]->text(), "Show in file manager");

    // The file manager is asked within the trigger itself. Opening goes through a coroutine, so
    // events are drained before its record is read.
    actions[1]->trigger();
    EXPECT_EQ(desktop.revealedFiles, QStringList{heist});
    actions[0]->trigger();
    drainEvents();
    EXPECT_EQ(opening.opened, QStringList{heist});
}

TEST_F(LibraryWindowTest, anEmptyLibraryInvitesANewScreenplay)
{
    open();
    EXPECT_TRUE(pane().showsEmptyState());
    // Made before the click, because the signal may come while the click is still being handled.
    QSignalSpy shown(&opening, &RecordingOpening::didShowCreated);

    auto* create = pane().findChild<QPushButton*>("emptyNewScreenplay");
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    // Has to be an ASSERT: `created` may be empty if the signal never came, and first() must not
    // be called on an empty list.
    ASSERT_TRUE(arrived(shown));

    EXPECT_EQ(opening.created.first().first, home.screenplays() + "/Untitled Screenplay.qwg");
    EXPECT_FALSE(pane().showsEmptyState());
    EXPECT_EQ(row(0).data().toString(), "Untitled Screenplay");
}

TEST_F(LibraryWindowTest, theHeaderAndFooterCallTheLibrary)
{
    open();
    // Set before the click, because the panel answers with whatever it holds at that moment; left
    // empty, it would count as a cancelled panel.
    desktop.chosenFile = home.writeFile(home.elsewhere() + "/Chosen.fountain", at(1));
    QTest::mouseClick(pane().openButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(opening.opened, QStringList{*desktop.chosenFile});

    QTest::mouseClick(pane().showFolderButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.openedFolders, QStringList{home.screenplays()});
    // The label is looked for by its text among all labels of the pane, so one match is enough.
    // The tilde takes the place of the temporary home's root.
    bool footerShowsTheFolder = false;
    for (const QLabel* label : pane().findChildren<QLabel*>())
        footerShowsTheFolder |= label->text() == "~/Documents/Quirewell";
    EXPECT_TRUE(footerShowsTheFolder);
}

TEST_F(LibraryWindowTest, theLibraryRescansWhenAskedWhileOnScreen)
{
    open();
    // Made after the window opened, so earlier publishes are not counted. From here the count goes
    // 1 for the notification, 2 for the activation, still 2 while hidden, and 3 on showing again.
    // The test drains no events, so each count shows work done within the call before it.
    QSignalSpy published(library.get(), &LocalDocumentLibrary::documentsChanged);
    home.writeScript(home.screenplays() + "/Saved Elsewhere.qwg", at(5));

    library->notifications().post(LibraryNotifications::localLibraryNeedsRefresh);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(rowCount(), 1);
    // Qt's own signal is emitted by hand, so no real switch between applications is needed.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(published.count(), 2) << "the application became active again";

    window->hide();
    library->notifications().post(LibraryNotifications::localLibraryNeedsRefresh);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(published.count(), 2) << "a closed window does not listen";

    window->show();
    EXPECT_EQ(published.count(), 3) << "coming back on screen rescans";
}

TEST_F(LibraryWindowTest, filesCopiedIntoOrRenamedInTheFolderShowWhileTheApplicationStaysInFront)
{
    home.writeScript(home.screenplays() + "/Pilot.qwg", at(24 * 60 - 60));
    open();
    ASSERT_EQ(rowCount(), 1);
    EXPECT_TRUE(window->view().folderWatch().isWatching());
    EXPECT_EQ(window->view().folderWatch().watchedFolder(), home.screenplays());
    // Reads the rows afresh on each call, so it can serve as a condition to wait on, and keeps
    // their order for the exact comparisons.
    const auto titles = [this] {
        QStringList shown;
        for (int i = 0; i < rowCount(); ++i)
            shown << row(i).data().toString();
        return shown;
    };

    // Copied in by another program: no activation, no notification.
    QSignalSpy published(library.get(), &LocalDocumentLibrary::documentsChanged);
    home.writeScript(home.screenplays() + "/Copied In.qwg", at(24 * 60 - 5));
    // The folder's change is noticed through the event loop; qWaitFor keeps that running until the
    // title shows or the time limit passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().contains("Copied In"); }));
    EXPECT_EQ(titles(), (QStringList{"Copied In", "Pilot"}));

    // Renamed there (mv): the row follows the file's new name, the only row the list is told of.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(0).data(LibraryRowModel::ModifiedAtRole) == at(24 * 60 - 5); }))
        << "the copy is listed with its own time";
    // The log starts only once the copied row has its final time; a late correction to row 0 would
    // be reported too and spoil the exact match below.
    ModelChangeLog changes(*pane().list()->model());
    // A rename leaves the modification time alone, so the script keeps its place at index 1 and
    // the model can report a changed row instead of a removal and an insertion.
    ASSERT_TRUE(QFile::rename(home.screenplays() + "/Pilot.qwg", home.screenplays() + "/Pilot Draft 2.qwg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().contains("Pilot Draft 2"); }));
    EXPECT_EQ(titles(), (QStringList{"Copied In", "Pilot Draft 2"}));
    EXPECT_EQ(changes.take(), QStringList{"changed 1-1"});
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + "/library-window-folder-watched.png"));

    // Closed, the window watches nothing; back on screen it watches again.
    window->hide();
    EXPECT_FALSE(window->view().folderWatch().isWatching());
    EXPECT_TRUE(window->view().folderWatch().watchedFolder().isEmpty());
    window->show();
    EXPECT_EQ(window->view().folderWatch().watchedFolder(), home.screenplays());
}

TEST_F(LibraryWindowTest, theFirstRunQuestionIsAskedUntilAnswered)
{
    open(false);
    // The view can be kept, since the window is only hidden and shown here. The sheet comes and
    // goes, so it is asked for anew at each step.
    LocalLibraryView& view = window->view();
    EXPECT_TRUE(view.showsAutosaveSetup());
    ASSERT_NE(view.autosaveSheet(), nullptr);
    EXPECT_TRUE(view.autosaveSheet()->isVisible());
    EXPECT_TRUE(view.autosaveSheet()->isModal() || view.autosaveSheet()->windowModality() == Qt::WindowModal);

    // Closed unanswered, the question comes back, afresh, with the window.
    view.autosaveSheet()->intervalControl()->setMinutes(50);
    window->hide();
    drainEvents();
    window->show();
    ASSERT_NE(view.autosaveSheet(), nullptr);
    // The 50 minutes set before closing were never confirmed, so they are dropped and the sheet
    // starts at 15 again.
    EXPECT_EQ(view.autosaveSheet()->intervalMinutes(), 15);

    QTest::mouseClick(view.autosaveSheet()->useSettingsButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(view.showsAutosaveSetup());
    EXPECT_EQ(view.autosaveSheet(), nullptr);
    EXPECT_TRUE(preferences.onboardingCompleted());

    // Shows the window once more to prove that the answer is remembered, and not merely that the
    // sheet was closed.
    window->hide();
    window->show();
    EXPECT_FALSE(view.showsAutosaveSetup());
    EXPECT_EQ(view.autosaveSheet(), nullptr);
}

// Clicks through the window system, as a writer's click arrives: a window blocked by a modal sheet never
// sees it.
void clickAsTheWriter(QWidget* target)
{
    // Clicking on the QWindow lets Qt apply its modal blocking, which a click sent straight to the
    // widget would skip. The position has to be in the top-level window's coordinates, and that
    // window must have been shown, as it may have no handle before.
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}

TEST_F(LibraryWindowTest, eachAnswerClosesTheFirstRunSheetAndFreesTheWindow)
{
    for (const bool notNow : {true, false}) {
        SCOPED_TRACE(notNow ? "Not Now" : "Use These Settings");
        preferences.setEnabled(false);
        // The stored answer has to go before `fresh` is built on the same defaults, or the second
        // round would begin with the question already answered by the first.
        home.defaults().remove(AutosavePreferences::onboardingCompletedKey);
        AutosavePreferences fresh(home.defaults(), false, nullptr);
        // Replaces the library of the round before, which is possible here because the window that
        // used it was reset at the end of that round.
        library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
        window = std::make_unique<LibraryWindow>(*library, fresh, clock);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Becomes null by itself when the sheet is deleted, so the checks after the answer can
        // tell a hidden sheet from a deleted one without touching freed memory.
        QPointer<AutosaveOnboardingView> sheet = window->view().autosaveSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        // The recorder outlives the round; emptied here, its final count of 1 means that just the
        // click after the answer got through.
        desktop.openedFolders.clear();
        clickAsTheWriter(pane().showFolderButton());
        ASSERT_TRUE(desktop.openedFolders.isEmpty()) << "the sheet blocks its window while it asks";

        QTest::mouseClick(notNow ? sheet->notNowButton() : sheet->useSettingsButton(), Qt::LeftButton);

        EXPECT_TRUE(fresh.onboardingCompleted());
        EXPECT_FALSE(sheet && sheet->isVisible()) << "the answered sheet is gone";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Until events have run, the answered sheet may still exist as long as it is hidden; after
        // this it must be deleted.
        drainEvents();
        EXPECT_TRUE(sheet.isNull()) << "and deleted";
        clickAsTheWriter(pane().showFolderButton());
        EXPECT_EQ(desktop.openedFolders.size(), 1) << "the library window answers clicks again";
        // The window was built on `fresh`, which ends with this round, so the window has to go
        // first.
        window.reset();
    }
}

TEST_F(LibraryWindowTest, theSidebarHoldsTheWordmarkAndRecent)
{
    open();
    QListWidget* sidebar = window->view().sidebar();
    ASSERT_EQ(sidebar->count(), 1);
    EXPECT_EQ(sidebar->item(0)->text(), "Recent");
    EXPECT_EQ(sidebar->currentRow(), 0);
    EXPECT_GE(window->view().splitter()->widget(0)->width(), 180);
    EXPECT_LE(window->view().splitter()->widget(0)->width(), 260);
    // The window opens at 980 by 660, so these minimums leave at most 160 by 120 pixels to shrink
    // by.
    EXPECT_GE(window->centralWidget()->minimumWidth(), 820);
    EXPECT_GE(window->centralWidget()->minimumHeight(), 540);
}

namespace {

// A mouse event as the desktop delivers it, at a time of the test's choosing.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButtons buttons, ulong time)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    // Set by hand so that the gap between two clicks is exact and does not depend on how fast the
    // test runs.
    event.setTimestamp(time);
    // Going through the application's notify() runs its event filters, which a direct call to the
    // widget would bypass.
    QApplication::instance()->notify(widget, &event);
}

} // namespace

// Rows open on a single click; the second click of a writer's double click must not reach the window
// that opened under the pointer (there it selected a word of the script).
TEST_F(LibraryWindowTest, theSecondClickOfADoubleClickOnARowStaysOutOfTheWindowItOpens)
{
    const QString pilot = home.writeScript(home.screenplays() + "/Pilot.qwg", at(10));
    open();
    QWidget* rows = pane().list()->viewport();
    const QPoint onRow = pane().list()->visualRect(row(0)).center();
    // Kept in global coordinates, because the pointer stays where it is while another window
    // appears under it.
    const QPoint pointer = rows->mapToGlobal(onRow);
    // What the opening shows: a script's text, under the pointer.
    QTextEdit opened;
    opened.setPlainText(QStringLiteral("INT. KITCHEN - NIGHT"));
    opened.resize(400, 200);
    const auto showOpened = [&] {
        opened.show();
        const QPoint word(55, 10);
        // Shifts the window by the distance from its point (55, 10) to the pointer: with that
        // point at (155, 110) and the pointer at (300, 200), it moves by (145, 90). The result is
        // mapped back and not assumed, as the desktop may place the window elsewhere.
        opened.move(opened.pos() + pointer - opened.viewport()->mapToGlobal(word));
        return opened.viewport()->mapFromGlobal(pointer);
    };
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Event times below are milliseconds counted from here: the row is pressed at 0 and released
    // at 60, and the second press follows at 150, in the other window.
    const ulong start = 1000000;

    sendMouse(rows, QEvent::MouseButtonPress, onRow, Qt::LeftButton, start);
    sendMouse(rows, QEvent::MouseButtonRelease, onRow, Qt::NoButton, start + 60);
    drainEvents();
    ASSERT_EQ(opening.opened, QStringList{pilot});
    const QPoint inText = showOpened();
    QWidget* text = opened.viewport();
    sendMouse(text, QEvent::MouseButtonPress, inText, Qt::LeftButton, start + 150);
    sendMouse(text, QEvent::MouseButtonDblClick, inText, Qt::LeftButton, start + 150);
    // The second click also drags 40 pixels with the button held. Had the double click got
    // through, the word under the pointer would be selected and the drag could extend it.
    sendMouse(text, QEvent::MouseMove, inText + QPoint(40, 0), Qt::LeftButton, start + 170);
    sendMouse(text, QEvent::MouseButtonRelease, inText + QPoint(40, 0), Qt::NoButton, start + 200);

    EXPECT_FALSE(opened.textCursor().hasSelection()) << opened.textCursor().selectedText().toStdString();
    EXPECT_TRUE(opened.grab().save(QwTest::artifactDir() + "/library-double-click-opened-window.png"));

    // The writer's own double click in that window, later, selects a word as ever.
    const ulong later = start + 200 + 2 * interval;
    // Two whole intervals after the last release; with an interval of 400 ms that is start + 1000.
    // The presses here and 120 ms later therefore make a double click of their own.
    sendMouse(text, QEvent::MouseButtonPress, inText, Qt::LeftButton, later);
    sendMouse(text, QEvent::MouseButtonRelease, inText, Qt::NoButton, later + 40);
    sendMouse(text, QEvent::MouseButtonPress, inText, Qt::LeftButton, later + 120);
    sendMouse(text, QEvent::MouseButtonDblClick, inText, Qt::LeftButton, later + 120);
    sendMouse(text, QEvent::MouseButtonRelease, inText, Qt::NoButton, later + 160);
    // The same point now selects a word, so the earlier click was really kept out and did not just
    // miss the text.
    EXPECT_EQ(opened.textCursor().selectedText(), QStringLiteral("KITCHEN"));
}
