/*
 * Runs the coordinator on real recovery and version stores in a temporary folder, with fake
 * documents and a fake account restore. A test first leaves copies on disk as an earlier launch
 * would, then has them loaded by the automatic offer, by the menu or directly, and answers through
 * the prompt's buttons or restore(). The results are read from the folder, the version store and
 * the fakes. The stores work through queues, so they must be flushed before the folder is looked
 * at, which copies() does.
 */
#include "RecoveryTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "recovery/RecoveryPromptView.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using RecoveryTest::FakeDocument;
using RecoveryTest::script;
using RecoveryTest::utc;

class CoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_stores = ScreenplayStores::inFolder(m_dir.path());
        m_coordinator = makeCoordinator();
    }

    // Called again within a test, this plays the next launch over the same folder. The last
    // service reports each writer of a copy as no longer running; the copies here are written by
    // the test's own process, which is still alive.
    std::unique_ptr<ScreenplayRecoveryCoordinator> makeCoordinator()
    {
        return std::make_unique<ScreenplayRecoveryCoordinator>(ScreenplayRecoveryCoordinator::Services{
            m_stores, m_opening, [this] { ++m_libraryKeptAway; }, [](const RecoveryProcess&) { return false; }});
    }

    // A copy left behind by an earlier launch.
    QUuid leaveCopy(const QString& documentID, const QString& action, const QDateTime& changedAt,
                    const QString& filePath = {})
    {
        // A second store on the same folder, with a UUID of its own, plays the earlier launch. The
        // flush below puts the copy on disk before the coordinator looks for it.
        ScreenplayRecoveryStore earlier(m_dir.path() + u"/Recovery"_s, QUuid::createUuid());
        const QUuid id = QUuid::createUuid();
        // The entry's title is made from the action, so "A" is offered as "Script A", while the
        // script inside keeps the default title. Tests can thus tell which of the two is shown.
        earlier.save(script(documentID, action), id, u"Script "_s + action, filePath, changedAt);
        earlier.flush();
        return id;
    }

    QString writeScript(const QString& name, const QuirewellDocumentModel& model)
    {
        const QString path = m_dir.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when `file` goes out of scope, so the whole script is on disk once
        // the caller has the path.
        file.write(*model.encoded(&ScreenplayMeasure::oneOffStats));
        return path;
    }

    // Names of the files left in the recovery folder, two for each copy. A script set aside loses
    // its copy only after its version is written, so the recovery store is flushed once more after
    // the version store to catch that removal.
    QStringList copies()
    {
        m_stores.recovery->flush();
        m_stores.versions->flush();
        m_stores.recovery->flush();
        return RecoveryTest::entries(m_dir.path() + u"/Recovery"_s);
    }

    QStringList offeredTitles() const
    {
        QStringList titles;
        for (const RecoveredScreenplay& work : m_coordinator->interrupted())
            titles.append(work.entry.title);
        return titles;
    }

    // Declared first and so destroyed last: the coordinator and the stores are gone before the
    // folder is removed.
    QTemporaryDir m_dir;
    ScreenplayStores m_stores;
    std::shared_ptr<RecoveryTest::FakeOpening> m_opening = std::make_shared<RecoveryTest::FakeOpening>();
    int m_libraryKeptAway = 0;
    std::unique_ptr<ScreenplayRecoveryCoordinator> m_coordinator;
};

TEST_F(CoordinatorTest, TheOfferWaitsForTheAccountRestoreAndComesOnce)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    RecoveryTest::FakeAccess access;
    // The spy is set up before start() so that it counts each offer. Its wait() only accepts a
    // signal that arrives while it waits, so the offer has to come from the event loop and not
    // from within start().
    QSignalSpy offered(m_coordinator.get(), &ScreenplayRecoveryCoordinator::offerFinished);

    m_coordinator->start(&access);
    // Gives an offer that doesn't wait for the restore the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_coordinator->hasOffered());

    access.finishRestore();
    ASSERT_TRUE(offered.wait(10'000));
    ASSERT_NE(m_coordinator->window(), nullptr);
    EXPECT_TRUE(m_coordinator->window()->isVisible());
    EXPECT_EQ(m_coordinator->window()->windowTitle(), u"Restore Unsaved Changes"_s);
    EXPECT_EQ(offeredTitles(), QStringList{u"Script A"_s});

    // A repeated signal must not bring a second offer, so the count stays at one.
    Q_EMIT access.hasCompletedInitialRestoreChanged(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(offered.size(), 1);
}

TEST_F(CoordinatorTest, ARestoreFinishedBeforeStartStillGivesTheOffer)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    RecoveryTest::FakeAccess access;
    // The change signal is emitted before anyone listens, so start() has to read the property as
    // well as watch it.
    access.finishRestore();
    QSignalSpy offered(m_coordinator.get(), &ScreenplayRecoveryCoordinator::offerFinished);

    m_coordinator->start(&access);

    ASSERT_TRUE(offered.wait(10'000));
    EXPECT_NE(m_coordinator->window(), nullptr);
}

namespace RecoveryPromptAccess {

// The elements under `root` that take the keyboard and have no name, by role.
void unnamedFocusables(QAccessibleInterface* root, QStringList& unnamed, int depth = 0)
{
    // Stops at a missing child and bounds the recursion at 30 levels below the root.
    if (!root || depth > 30)
        return;
    const QAccessible::State state = root->state();
    // An invisible element isn't reported itself, but its children are still visited.
    if (state.focusable && !state.invisible && root->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << QString::number(int(root->role()));
    for (int i = 0; i < root->childCount(); ++i)
        unnamedFocusables(root->child(i), unnamed, depth + 1);
}

} // namespace RecoveryPromptAccess

// A screen reader hears the prompt as a window of its own, a dialog with its title, and a name on every
// control in it; Escape puts it away as its close button does.
TEST_F(CoordinatorTest, AScreenReaderHearsThePromptAsADialog)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    RecoveryTest::FakeAccess access;
    access.finishRestore();
    QSignalSpy offered(m_coordinator.get(), &ScreenplayRecoveryCoordinator::offerFinished);
    m_coordinator->start(&access);
    ASSERT_TRUE(offered.wait(10'000));
    QWidget* window = m_coordinator->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->role(), QAccessible::Dialog) << "a prompt window, not a filler";
    EXPECT_EQ(shown->text(QAccessible::Name), u"Restore Unsaved Changes"_s);
    QStringList unnamed;
    RecoveryPromptAccess::unnamedFocusables(shown, unnamed);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/recovery-prompt-dialog.png"_s));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Sends Escape where a real key press would go: to the focused widget if it is in this window,
    // else to the window. This is why the window has to be active first.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape puts the prompt away";
}

TEST_F(CoordinatorTest, NothingInterruptedOpensNoWindowButTheMenuShowsOne)
{
    RecoveryTest::FakeAccess access;
    access.finishRestore();
    QSignalSpy offered(m_coordinator.get(), &ScreenplayRecoveryCoordinator::offerFinished);
    m_coordinator->start(&access);
    ASSERT_TRUE(offered.wait(10'000));
    // The automatic offer still finishes when there is nothing to restore, but builds no window.
    // Asked for from the menu, the prompt opens all the same, with Done as its button.
    EXPECT_EQ(m_coordinator->window(), nullptr);

    waitForTask(m_coordinator->showFromMenu());

    ASSERT_NE(m_coordinator->promptView(), nullptr);
    ASSERT_NE(m_coordinator->promptView()->doneButton(), nullptr);
    m_coordinator->promptView()->doneButton()->click();
    EXPECT_EQ(m_coordinator->window(), nullptr);
}

TEST_F(CoordinatorTest, TheMenuBeforeTheAutomaticOfferLeavesItToCome)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    waitForTask(m_coordinator->showFromMenu());
    // Opening the prompt from the menu doesn't use up the automatic offer. Decide Later leaves the
    // copy on disk, so the offer below has something to show.
    EXPECT_FALSE(m_coordinator->hasOffered());
    m_coordinator->promptView()->decideLaterButton()->click();

    RecoveryTest::FakeAccess access;
    QSignalSpy offered(m_coordinator.get(), &ScreenplayRecoveryCoordinator::offerFinished);
    m_coordinator->start(&access);
    access.finishRestore();

    ASSERT_TRUE(offered.wait(10'000));
    EXPECT_NE(m_coordinator->window(), nullptr);
}

TEST_F(CoordinatorTest, CopiesWhoseFileHoldsTheSameContentAreDroppedOthersOffered)
{
    // Five copies, one for each case: a file with the same content, one with older content, one
    // that can't be read, one that is missing, and a script never saved. Only the first is
    // dropped, since its file already holds the work; whenever that can't be established, the copy
    // is offered.
    const QString saved = writeScript(u"Saved.qwg"_s, script(u"doc-saved"_s, u"Same"_s));
    const QString older = writeScript(u"Older.qwg"_s, script(u"doc-older"_s, u"Before"_s));
    const QString broken = m_dir.path() + u"/Broken.qwg"_s;
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("not a script");
    brokenFile.close();
    const QUuid same = leaveCopy(u"doc-saved"_s, u"Same"_s, utc("2026-03-01T10:04:00Z"), saved);
    leaveCopy(u"doc-older"_s, u"After"_s, utc("2026-03-01T10:03:00Z"), older);
    leaveCopy(u"doc-broken"_s, u"Broken"_s, utc("2026-03-01T10:02:00Z"), broken);
    leaveCopy(u"doc-gone"_s, u"Gone"_s, utc("2026-03-01T10:01:00Z"), m_dir.path() + u"/Gone.qwg"_s);
    leaveCopy(u"doc-new"_s, u"Untitled"_s, utc("2026-03-01T10:00:00Z"));

    waitForTask(m_coordinator->loadInterruptedWork());

    // Newest change first: the copies run from 10:03 down to 10:00.
    EXPECT_EQ(offeredTitles(),
              (QStringList{u"Script After"_s, u"Script Broken"_s, u"Script Gone"_s, u"Script Untitled"_s}));
    EXPECT_FALSE(copies().contains(ScreenplayRecoveryEntry::fileBaseName(same) + u".json"_s));
    // Four copies remain, at two files each.
    EXPECT_EQ(copies().size(), 8);
}

TEST_F(CoordinatorTest, DontRestoreKeepsEachAsAVersionDatedAtItsLastChange)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    leaveCopy(u"doc-2"_s, u"B"_s, utc("2026-03-01T11:00:00Z"));
    // The newest version of doc-2 already holds the same content.
    m_stores.versions->record(script(u"doc-2"_s, u"B"_s), ScreenplayVersion::Kind::Saved, u"B"_s, {},
                              utc("2026-03-01T09:00:00Z"));
    waitForTask(m_coordinator->showFromMenu());

    m_coordinator->promptView()->dontRestoreButton()->click();

    // copies() flushes the version store too, so the versions read below are complete.
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(m_coordinator->window(), nullptr);
    EXPECT_TRUE(m_coordinator->interrupted().isEmpty());
    const QList<ScreenplayVersion> first = m_stores.versions->versions(u"doc-1"_s);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].kind, ScreenplayVersion::Kind::NotRestored);
    // The version carries the time of the last change, 10:00, not the time of the click.
    EXPECT_EQ(first[0].createdAt, utc("2026-03-01T10:00:00Z"));
    EXPECT_EQ(first[0].title, u"Script A"_s);
    // The copy from 11:00 equals the version recorded at 09:00, so no second version is added.
    EXPECT_EQ(m_stores.versions->versions(u"doc-2"_s).size(), 1);
    EXPECT_TRUE(m_opening->untitled.isEmpty());
}

TEST_F(CoordinatorTest, AWorkWhoseVersionCannotBeWrittenKeepsItsCopy)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    // A plain file where the versions folder should be makes writing a version fail.
    QFile blocker(m_dir.path() + u"/Versions"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    waitForTask(m_coordinator->loadInterruptedWork());

    // An empty set restores nothing, so each loaded script is to be set aside as a version.
    m_coordinator->restore({});

    // Two files are one copy: it has to stay while no version holds the work, and the next launch
    // offers it again.
    EXPECT_EQ(copies().size(), 2);
    auto nextLaunch = makeCoordinator();
    waitForTask(nextLaunch->loadInterruptedWork());
    EXPECT_EQ(nextLaunch->interrupted().size(), 1);
}

TEST_F(CoordinatorTest, RestoreOpensTheChosenAndSetsTheOthersAside)
{
    const QString path = writeScript(u"Open.qwg"_s, script(u"doc-open"_s, u"On disk"_s));
    auto openDocument = std::make_shared<FakeDocument>(script(u"doc-open"_s, u"On disk"_s), path);
    // Only paths entered here can be opened by the fake; it hands back this document, so the test
    // can look at what was restored into it.
    m_opening->files.insert(path, openDocument);
    const QUuid inFile = leaveCopy(u"doc-open"_s, u"Unsaved"_s, utc("2026-03-01T10:02:00Z"), path);
    const QUuid untitled = leaveCopy(u"doc-new"_s, u"Never saved"_s, utc("2026-03-01T10:01:00Z"));
    leaveCopy(u"doc-aside"_s, u"Aside"_s, utc("2026-03-01T10:00:00Z"));
    waitForTask(m_coordinator->loadInterruptedWork());

    m_coordinator->restore({inFile, untitled});

    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(m_opening->opened, QStringList{path});
    EXPECT_EQ(openDocument->model().elements[1].text(), u"Unsaved"_s);
    EXPECT_EQ(openDocument->windowsShown, 1);
    // The restore is a single undo step, and undoing it brings back the content the document had
    // on opening.
    EXPECT_EQ(openDocument->undo(), u"Restore Unsaved Changes"_s);
    EXPECT_EQ(openDocument->model().elements[1].text(), u"On disk"_s);
    ASSERT_EQ(m_opening->untitled.size(), 1);
    EXPECT_EQ(m_opening->untitled[0]->displayName(), u"Script Never saved"_s);
    EXPECT_TRUE(m_opening->untitled[0]->isEdited());
    // Counted once for each restored script, the one in a file and the untitled one; the script
    // set aside doesn't count.
    EXPECT_EQ(m_libraryKeptAway, 2);
    EXPECT_EQ(m_stores.versions->versions(u"doc-aside"_s).size(), 1);
}

TEST_F(CoordinatorTest, ADocumentThatRefusesTheContentGetsItAsANewUntitledScript)
{
    const QString path = writeScript(u"Frozen.qwg"_s, script(u"doc-frozen"_s, u"On disk"_s));
    auto frozen = std::make_shared<FakeDocument>(script(u"doc-frozen"_s, u"On disk"_s), path);
    // Makes restoreContent() return false, the first of two ways to end up with an untitled
    // script.
    frozen->editable = false;
    m_opening->files.insert(path, frozen);
    // The second way: the file does hold a script, whatever the variable's name says, but its path
    // isn't entered in `files`, so opening it yields no document.
    const QString notAScript = writeScript(u"Other.qwg"_s, script(u"doc-other"_s, u"On disk"_s));
    const QUuid refused = leaveCopy(u"doc-frozen"_s, u"Unsaved"_s, utc("2026-03-01T10:01:00Z"), path);
    const QUuid unopened = leaveCopy(u"doc-other"_s, u"Other"_s, utc("2026-03-01T10:00:00Z"), notAScript);
    waitForTask(m_coordinator->loadInterruptedWork());

    m_coordinator->restore({refused, unopened});

    EXPECT_EQ(frozen->model().elements[1].text(), u"On disk"_s);
    ASSERT_EQ(m_opening->untitled.size(), 2);
    // The ids go in as an unordered set, yet the untitled scripts open newest change first: 10:01
    // before 10:00.
    EXPECT_EQ(m_opening->untitled[0]->model().elements[1].text(), u"Unsaved"_s);
    EXPECT_EQ(m_opening->untitled[0]->displayName(), u"Script Unsaved"_s);
    EXPECT_EQ(m_opening->untitled[1]->model().elements[1].text(), u"Other"_s);
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(CoordinatorTest, DecideLaterChangesNothingAndTheNextLaunchOffersTheSame)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    waitForTask(m_coordinator->showFromMenu());
    const QStringList before = copies();

    m_coordinator->promptView()->decideLaterButton()->click();
    // Carries out deletions put off with deleteLater(), so the checks below also hold once the old
    // window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(m_coordinator->window(), nullptr);
    EXPECT_EQ(m_coordinator->interrupted().size(), 1);
    EXPECT_EQ(copies(), before);
    // Putting off the decision is not the same as Don't Restore: no version is made and the copy's
    // files stay as they were.
    EXPECT_TRUE(m_stores.versions->versions(u"doc-1"_s).isEmpty());
    auto nextLaunch = makeCoordinator();
    waitForTask(nextLaunch->loadInterruptedWork());
    EXPECT_EQ(nextLaunch->interrupted().size(), 1);
}

TEST_F(CoordinatorTest, ShowingAgainKeepsTheWindowWithFreshContent)
{
    leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
    waitForTask(m_coordinator->showFromMenu());
    QWidget* window = m_coordinator->window();
    RecoveryPromptView* first = m_coordinator->promptView();
    window->close(); // the close button hides it

    // Closing the window decided nothing, so the first copy is still there and the prompt now has
    // two items. The window is reused, while the view inside is built anew from the fresh list.
    leaveCopy(u"doc-2"_s, u"B"_s, utc("2026-03-01T11:00:00Z"));
    waitForTask(m_coordinator->showFromMenu());

    EXPECT_EQ(m_coordinator->window(), window);
    EXPECT_NE(m_coordinator->promptView(), first);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_coordinator->promptView()->items().size(), 2);
}

TEST_F(CoordinatorTest, EveryAnswerTakesTheWindowOffTheScreenAtOnce)
{
    using Button = QPushButton* (RecoveryPromptView::*)() const;
    // `button` points to the getter, not to a button, because each round has a new view to ask.
    struct Case {
        const char* name;
        bool anythingToRestore;
        Button button;
    };
    // The order matters: Done needs a folder without copies, so it comes first. Restore and Don't
    // Restore each use up the copy left for their round.
    const Case cases[] = {
        {"Done", false, &RecoveryPromptView::doneButton},
        {"Restore", true, &RecoveryPromptView::restoreButton},
        {"Don't Restore", true, &RecoveryPromptView::dontRestoreButton},
        {"Decide Later", true, &RecoveryPromptView::decideLaterButton}, // last: it leaves the copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anythingToRestore)
            leaveCopy(u"doc-1"_s, u"A"_s, utc("2026-03-01T10:00:00Z"));
        waitForTask(m_coordinator->showFromMenu());
        // The answer may delete the window, and a QPointer then turns null instead of dangling.
        QPointer<QWidget> window = m_coordinator->window();
        ASSERT_TRUE(window && window->isVisible());
        QPushButton* button = (m_coordinator->promptView()->*c.button)();
        ASSERT_NE(button, nullptr);

        QTest::mouseClick(button, Qt::LeftButton);

        // Checked before any events are processed, so a window that is only hidden later fails
        // here. The deletion itself may wait; it is carried out two lines below, after which the
        // pointer must be null.
        EXPECT_FALSE(window && window->isVisible()) << "gone as the writer answers, not at some later turn";
        EXPECT_EQ(m_coordinator->window(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        m_stores.recovery->flush();
    }
}
