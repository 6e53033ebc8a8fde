// The application put together, headless: the menus' library commands make, open and show scripts
// through the real library, document controller and script windows, an edit typed into the editor is
// saved to disk; and the recovery copy an edited script leaves behind when its run ends without saving is
// offered at the next start and restored into the script.
#include "AppTestSupport.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellRecovery.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/RecoveryPromptView.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

// Stands in for the desktop's handler of file links, so that no file manager starts.
class FileLinkRecorder : public QObject {
    Q_OBJECT

public:
    // The handler is registered for the whole process and calls the method by its name through the
    // meta-object, so open() must stay invokable under that name, and the registration has to be
    // taken back when this object goes.
    FileLinkRecorder() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    ~FileLinkRecorder() override { QDesktopServices::unsetUrlHandler(u"file"_s); }

    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }

    QList<QUrl> opened;
};

// Lists the script windows still in use. A window that is hidden, or whose document is missing or
// closed, can stay among the top-level widgets until it is deleted, so the list filters on all of
// these.
QList<ScreenplayDocumentWindow*> scriptWindows()
{
    QList<ScreenplayDocumentWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<ScreenplayDocumentWindow*>(widget);
        if (window && window->isVisible() && window->document() && !window->document()->isClosed())
            windows.append(window);
    }
    return windows;
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns void. On
// an unreadable file the test is marked as failed and goes on with a default model.
QuirewellDocumentModel readBack(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    auto read = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    EXPECT_TRUE(read.has_value()) << path.toStdString();
    return read ? read->model : QuirewellDocumentModel();
}

// Answers the open panel with `path` once it shows.
void chooseInOpenPanel(const QString& path)
{
    // A zero timer fires when events are next processed, be it in a loop of the panel's own or in
    // the caller's later wait. The path is captured by value because this function has returned by
    // then.
    QTimer::singleShot(0, [path] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible()) {
                panel->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog, and it is virtual,
                // so the call through the base class still runs the file dialog's own handling of
                // the selected path.
                static_cast<QDialog*>(panel)->accept();
                return;
            }
        }
        ADD_FAILURE() << "no open panel";
    });
}

class ApplicationFlowTest : public ::testing::Test {
protected:
    // Objects given to deleteLater() wait for an event loop that a finished test no longer runs.
    // Sending their deletion events here keeps one test's windows out of the next test's list of
    // top-level widgets, and happens before m_dir removes its folder.
    ~ApplicationFlowTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ApplicationFlowTest, newScreenplayOpensItsEditorAndSaveWritesTheEditToDisk)
{
    QuirewellApp app;
    app.launch({});
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Quirewell"_s;

    app.menuCommands().action(u"newScreenplay"_s)->trigger();

    ASSERT_TRUE(QTest::qWaitFor([] { return scriptWindows().size() == 1; }));
    ScreenplayDocumentWindow* window = scriptWindows().constFirst();
    ScreenplayDocument* document = window->document();
    EXPECT_EQ(QFileInfo(document->filePath()).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(document->filePath()).fileName().startsWith(u"Untitled Screenplay"_s));
    EXPECT_EQ(document->model().meta.title, u"Untitled Screenplay"_s);
    ASSERT_TRUE(window->editor() && window->editor()->isVisible());
    // The keys below go to the text view and the menu commands act on the key window, so the
    // script window has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    ScreenplayTextView* text = window->editor()->textView();
    text->setSelectedRange({0, 0});
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    ASSERT_TRUE(document->isEdited());
    // refresh() brings the enabled state of the actions up to date. Triggering a disabled action
    // does nothing, so with a stale state the save could be skipped without a word.
    app.menuCommands().refresh();
    QAction* save = app.menuCommands().action(u"save"_s);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); }));
    const QuirewellDocumentModel onDisk = readBack(document->filePath());
    ASSERT_FALSE(onDisk.elements.isEmpty());
    EXPECT_EQ(onDisk.elements.constFirst().typeName(), u"scene"_s);
    EXPECT_EQ(onDisk.elements.constFirst().text(), u"INT. LIGHTHOUSE - NIGHT"_s);
    EXPECT_EQ(onDisk.id, document->model().id);

    // The script's earlier versions hold the save; they close with the script.
    app.menuCommands().refresh();
    app.menuCommands().action(u"earlierVersions"_s)->trigger();
    // Held as a QPointer because closing the script may delete this window, and the last check
    // accepts either a deleted window or a hidden one.
    QPointer versions =
        qobject_cast<EarlierVersionsWindow*>(document->windows().reading(ScriptWindows::Reading::EarlierVersions));
    ASSERT_TRUE(versions && versions->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !versions->model()->versions().isEmpty(); }));
    // Closing may delete the document, so the raw pointer must not be used from here on. The wait
    // ends when the document is gone or says it is closed.
    QPointer<ScreenplayDocument> closing(document);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing || closing->isClosed(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!versions || !versions->isVisible());
}

TEST_F(ApplicationFlowTest, theRestoreCommandShowsItsWindowAlsoWithNothingToRestore)
{
    QuirewellApp app;
    app.launch({});
    ScreenplayRecoveryCoordinator& coordinator = *app.assembly().recoveryCoordinator();

    app.menuCommands().action(u"restoreUnsaved"_s)->trigger();

    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.window() && coordinator.window()->isVisible(); }));
    EXPECT_EQ(coordinator.window()->windowTitle(), u"Restore Unsaved Changes"_s);
    ASSERT_TRUE(coordinator.promptView()->doneButton());
    coordinator.promptView()->doneButton()->click();
    EXPECT_EQ(coordinator.window(), nullptr);
}

TEST_F(ApplicationFlowTest, openShowsThePanelAndTheFolderCommandShowsOurFolder)
{
    QuirewellApp app;
    app.launch({});
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. HARBOUR - DAWN"_s)};
    const QString path = m_dir.filePath(u"Harbour.qwg"_s);
    ASSERT_TRUE(writeScript(path, model));

    // Queued before the command is triggered, since trigger() may not return until the panel has
    // been answered.
    chooseInOpenPanel(path);
    app.menuCommands().action(u"open"_s)->trigger();

    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<ScreenplayDocumentWindow*> windows = scriptWindows();
        return windows.size() == 1 && windows.constFirst()->document()->filePath() == path;
    }));
    EXPECT_EQ(scriptWindows().constFirst()->editor()->textView()->toPlainText(), u"EXT. HARBOUR - DAWN"_s);

    // The library's own folder, as a file link, and nothing else.
    FileLinkRecorder links;
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.localLibrary().libraryPath().has_value(); }));
    app.menuCommands().action(u"showFolder"_s)->trigger();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Quirewell"_s;
    EXPECT_EQ(links.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

TEST_F(ApplicationFlowTest, anEditLeftUnsavedByARunThatStoppedIsOfferedAtTheNextStartAndRestored)
{
    const QString root = m_dir.filePath(u"Quirewell"_s);
    const auto clock = std::make_shared<ManualClock>();
    // Both runs share the one manual clock, but each call makes a new window maker and document
    // stores built on the stores passed in.
    const auto servicesFor = [&clock](const ScreenplayStores& stores) {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.clock = clock;
        services.stores = RecoveryRecorders::documentStores(stores, clock);
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        return services;
    };
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Shift"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. DEPOT - NIGHT"_s)};
    const QString path = m_dir.filePath(u"Night Shift.qwg"_s);
    ASSERT_TRUE(writeScript(path, model));

    // The first run: the writer types, the recorder keeps a copy two seconds later, and the run stops
    // there (its documents stay as they were: no session ends).
    const ScreenplayStores firstStores = ScreenplayStores::inFolder(root);
    QuirewellDocuments firstRun(servicesFor(firstStores));
    bool opened = false;
    firstRun.open(path, [&](std::optional<DocumentOpenFailure> failure) { opened = !failure; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }));
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(
        firstRun.controller().documentForPath(path)->windows().main().constFirst());
    ScreenplayTextView* text = window->editor()->textView();
    // The caret goes behind the only element, and Return then starts a second one. The recovery
    // copy therefore has two elements while the file keeps one, which is the difference the later
    // checks rely on.
    text->setSelectedRange({text->textLength(), 0});
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"rain on the glass."_s);
    // No real time has to pass: the manual clock is moved forward, and flush() gets the pending
    // copy onto disk before its files are counted.
    clock->advance(2);
    firstStores.recovery->flush();
    ASSERT_EQ(QDir(firstStores.recovery->directory()).entryList(QDir::Files).size(), 2);

    // The next start: its own launch, the coordinator started as the delegate does.
    const ScreenplayStores secondStores = ScreenplayStores::inFolder(root);
    // The first run's objects are still alive with the script open, so this run has a controller
    // and store objects of its own over the same folder.
    QuirewellDocuments secondRun(servicesFor(secondStores));
    ScreenplayRecoveryCoordinator coordinator(
        {secondStores, {}, {}, [](const RecoveryProcess&) { return false; }}); // the first run has gone
    QuirewellRecovery recovery(
        {secondStores, &coordinator, nullptr, [&] { return &secondRun.controller(); }, nullptr, [] {}});
    bool offerFinished = false;
    // Connected before the coordinator starts, so that an offer that finishes quickly is not
    // missed.
    QObject::connect(&coordinator, &ScreenplayRecoveryCoordinator::offerFinished, [&] { offerFinished = true; });
    recovery.startCoordinator();

    ASSERT_TRUE(QTest::qWaitFor([&] { return offerFinished; }));
    ASSERT_EQ(coordinator.interrupted().size(), 1);
    EXPECT_EQ(coordinator.interrupted().constFirst().entry.title, u"Night Shift"_s);
    ASSERT_TRUE(coordinator.window() && coordinator.window()->isVisible());
    const QUuid offered = coordinator.interrupted().constFirst().id();

    coordinator.promptView()->restoreButton()->click();

    ScreenplayDocument* restored = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Null until the script is open. Opening the file alone would give one element, so a count
        // of two shows that the recovery copy has been applied.
        restored = secondRun.controller().documentForPath(path);
        return restored && restored->model().elements.size() == 2;
    }));
    // The text was typed as "rain on the glass."; its capital R was put in on the way, not by the
    // test.
    EXPECT_EQ(restored->model().elements[1].text(), u"Rain on the glass."_s);
    EXPECT_TRUE(restored->isEdited());
    EXPECT_EQ(restored->undoStack()->undoText(), u"Restore Unsaved Changes"_s);
    EXPECT_EQ(readBack(path).elements.size(), 1); // the file itself is as it was
    secondStores.recovery->flush();
    // A new store object with an id of its own reads the folder as it is on disk after the flush.
    // Its callback answers false for every process, so no copy is left out because its run seems
    // to be alive.
    const QList<RecoveredScreenplay> left =
        ScreenplayRecoveryStore(root + u"/Recovery"_s, QUuid::createUuid()).interruptedWork([](const RecoveryProcess&) {
            return false;
        });
    // Just the offered copy has to be gone. Others may be listed, since the restored script is
    // itself an unsaved edit again.
    EXPECT_TRUE(
        std::none_of(left.begin(), left.end(), [&](const RecoveredScreenplay& work) { return work.id() == offered; }));

    // Both runs let their documents go while the stores still exist, and the flushes come last so
    // that queued writes are done before the temporary folder is removed.
    secondRun.release();
    firstRun.release();
    firstStores.recovery->flush();
    secondStores.versions->flush();
}

#include "QuirewellApplicationFlowTest.moc"
