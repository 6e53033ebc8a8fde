// The pieces around the editor of a script window, offscreen: the notice banners, the toolbar's buttons,
// the side panel and the status bar, and a picture of a whole window.
#include "WindowTestDoubles.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "document/ScreenplayDocumentController.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "window/NativeAutoSaveSwitch.h"
#include "window/NativeEditorPickers.h"
#include "window/NativeSwitchToggle.h"
#include "window/NativeImportBanner.h"
#include "window/NativeStorageToolbarItem.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"
#include "window/ScreenplayNavigatorWindows.h"
#include "window/ScreenplayStatusBar.h"
#include "window/ScreenplayWindowContent.h"
#include "window/SidePanelHost.h"
#include "window/ScreenplayWindowCommands.h"

#include <QDialog>
#include <algorithm>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace QwWindowTest;

namespace {

// A pane's stand-in: the side panel shows it where Analysis or Listen would be.
QWidget* placeholderPane(const QString& title, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    auto* label = new QLabel(title, pane);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    pane->setObjectName(title);
    return pane;
}

// Every layout within `root` done, innermost first: a posted layout request reaches one level at a time.
void activateLayouts(QWidget& root)
{
    // findChildren() lists a widget before its own descendants, so the reversed list reaches the
    // innermost pieces first and each outer layout sees size hints that are already up to date.
    QList<QWidget*> pieces = root.findChildren<QWidget*>();
    std::reverse(pieces.begin(), pieces.end());
    for (QWidget* piece : pieces)
        if (piece->layout())
            piece->layout()->activate();
    // The root is not among its own children, so it is done here, last. It must have a layout, as
    // there is no null check.
    root.layout()->activate();
}

class DocumentWindowChromeTest : public ::testing::Test {
protected:
    DocumentWindowChromeTest()
    {
        ScreenplayWindowServices& services = *m_services;
        services.listenAndAnalysis = &m_switch;
        services.commands = &m_commands;
        services.analysisPanel = [](ScreenplayDocumentView&, QWidget* parent) {
            return placeholderPane(u"Analysis pane"_s, parent);
        };
        services.listenPanel = [](ScreenplayDocumentView&, QWidget* parent) {
            return placeholderPane(u"Listen pane"_s, parent);
        };
        services.showLibrary = [this] { ++m_libraryShown; };
        services.navigatorWindow = [this](ScreenplayDocument& document) {
            return ScreenplayNavigatorWindows::make(document, nullptr, &m_commands);
        };

        ScreenplayDocumentServices documents = documentServices();
        // The maker shares ownership of m_services instead of getting a copy, so hooks that a test
        // adds later in its body still reach the windows made after that.
        documents.windows = std::make_shared<ScreenplayDocumentWindowMaker>(m_services);
        documents.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        m_controller = std::make_unique<ScreenplayDocumentController>(documents);
    }

    ~DocumentWindowChromeTest() override
    {
        // The controller goes first, while the switch, the commands and the services that its
        // windows point to are still alive. The deferred deletes are then delivered here, before
        // those members are destroyed in their turn.
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes the elements to a file in the temporary folder and has the controller open it, so the
    // window shows a script that went through encoding and reading. Returns null if the opening
    // fails or gives no main window. Two windows open at once need different names, or the second
    // would overwrite the file of the first.
    ScreenplayDocumentWindow* openWindow(const QList<ScreenplayElement>& elements,
                                         const QString& name = u"Chrome.qwg"_s)
    {
        QuirewellDocumentModel model = scriptOf(elements);
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
        // QFile buffers its writes; closing it puts the whole script on disk before the controller
        // reads it.
        file.close();
        auto opened = waitForTask(m_controller->openDocument(file.fileName()));
        EXPECT_TRUE(opened.has_value());
        // An EXPECT does not leave the function, so a failed opening has to be turned away here
        // before `opened` is dereferenced.
        if (!opened || opened->document->windows().main().isEmpty())
            return nullptr;
        return qobject_cast<ScreenplayDocumentWindow*>(opened->document->windows().main().first());
    }

    QTemporaryDir m_folder;
    SettableSwitch m_switch;
    ScreenplayWindowCommands m_commands;
    // What the windows are handed, as the application's assembly hands its own.
    std::shared_ptr<ScreenplayWindowServices> m_services = std::make_shared<ScreenplayWindowServices>();
    // Counts the calls of the showLibrary hook, which the toolbar's Library button is expected to
    // reach.
    int m_libraryShown = 0;
    // Declared last and so destroyed first: its windows hold pointers to the members above.
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

// The smallest script the tests need. It ends on an action line, so a caret at the end of the text
// stands in scene 1, in an action.
QList<ScreenplayElement> oneScene()
{
    return {ScreenplayElement(1, u"scene"_s, u"INT. STATION - NIGHT"_s),
            ScreenplayElement(2, u"action"_s, u"A train waits."_s)};
}

TEST_F(DocumentWindowChromeTest, NoticesStackInOrderAndEachDismissClearsOnlyItsOwn)
{
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayWindowContent* content = window->content();
    EXPECT_TRUE(content->banners().isEmpty());

    // The three notices have two owners: the document keeps those for import and storage, while
    // the view's shared tools keep the one in the middle. The window has to merge them into one
    // stack.
    document->notices().setImportNotice(u"Imported 42 elements."_s);
    window->view()->sharedTools().setNotice(u"Listen and Analysis are turned off by someone on this script."_s);
    document->notices().setStorageNotice(u"This script could not be kept in the cloud."_s);
    QList<NativeImportBanner*> banners = content->banners();
    ASSERT_EQ(banners.size(), 3);
    EXPECT_EQ(banners[0]->systemImage(), u"square.and.arrow.down"_s);
    EXPECT_EQ(banners[1]->systemImage(), u"person.2"_s);
    EXPECT_EQ(banners[2]->systemImage(), u"exclamationmark.icloud"_s);

    // The middle banner is dismissed so that a mistake in either direction, clearing the one above
    // or the one below, would show.
    banners[1]->dismissButton()->click();
    EXPECT_EQ(window->view()->sharedTools().notice(), std::nullopt);
    EXPECT_EQ(document->notices().importNotice(), u"Imported 42 elements."_s);
    EXPECT_EQ(document->notices().storageNotice(), u"This script could not be kept in the cloud."_s);
    // The list is fetched again because the dismissal may have deleted a banner that the old
    // pointers name.
    banners = content->banners();
    ASSERT_EQ(banners.size(), 2);
    EXPECT_EQ(banners[0]->notice(), u"Imported 42 elements."_s);

    // A long notice shows two lines, cut; the strip stays as wide as the window.
    const QString longNotice = QString(u"Every scene heading was read again from the page images. "_s).repeated(12);
    document->notices().setImportNotice(longNotice);
    // How much of the text fits depends on the width the banner is given, so the window is shown
    // and exposed before the shortened text is read.
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    NativeImportBanner* first = content->banners().first();
    EXPECT_TRUE(first->shownText().endsWith(u"…"_s));
    EXPECT_LT(first->shownText().size(), longNotice.size());
}

TEST_F(DocumentWindowChromeTest, ToolbarButtonsOpenSwitchAndCloseTheSidePanel)
{
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    window->show();
    ScreenplayDocumentToolbar* toolbar = window->toolbar();
    NativeToolbarActionLabel* analysis = toolbar->button(u"Analysis"_s);
    NativeToolbarActionLabel* listen = toolbar->button(u"Listen"_s);
    ASSERT_TRUE(analysis && listen);
    EXPECT_FALSE(window->sidePanel());

    analysis->click();
    ASSERT_TRUE(window->sidePanel());
    EXPECT_EQ(window->sidePanel()->width(), 340 + 1); // the panel and its edge line
    EXPECT_TRUE(analysis->isActive());
    EXPECT_EQ(analysis->toolTip(), u"Hide Analysis (Ctrl+Alt+A)"_s);

    // With Analysis open, the other button swaps the pane and leaves the panel up. Clicking the
    // button of the pane already open, as the next click does, closes the panel.
    listen->click();
    EXPECT_EQ(window->view()->inspectorPane(), InspectorPane::Listen);
    EXPECT_TRUE(listen->isActive());
    EXPECT_FALSE(analysis->isActive());

    listen->click();
    EXPECT_EQ(window->view()->inspectorPane(), std::nullopt);
    EXPECT_FALSE(window->sidePanel());
    EXPECT_FALSE(listen->isActive());

    // Library goes to the application; Listen and Analysis turned off take their buttons away.
    toolbar->button(u"Library"_s)->click();
    EXPECT_EQ(m_libraryShown, 1);
    // The services hold a pointer to this switch, so turning it off reaches the window that is
    // already open. Library does not depend on it and stays.
    m_switch.set(false, std::nullopt);
    EXPECT_FALSE(toolbar->isShown(u"Analysis"_s));
    EXPECT_FALSE(toolbar->isShown(u"Listen"_s));
    EXPECT_TRUE(toolbar->isShown(u"Library"_s));
}

TEST_F(DocumentWindowChromeTest, StatusBarShowsWhereTheCaretIsAndTheZoomOfTheView)
{
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    ScreenplayStatusBar* status = window->screenplayStatusBar();
    ScreenplayEditorSession& session = *window->editorSession();
    EXPECT_EQ(status->height(), 29);

    // The caret's place shows as soon as the window does.
    window->show();
    EXPECT_EQ(status->locationTexts()[1], u"Scene 1"_s);
    ScreenplayTextView* text = window->editor()->textView();
    // An empty range at the text's full length is a caret behind the last character, which belongs
    // to the second element, the action.
    text->setSelectedRange({text->textLength(), 0});
    QCoreApplication::processEvents();
    EXPECT_EQ(status->locationTexts(), (QStringList{u"Page 1 of 1"_s, u"Scene 1"_s, u"Action"_s}));

    // 300 is the top of the editor's zoom, so zooming in changes nothing. The slider ends at 200
    // and rests at its maximum, while the percentage still tells the real value. One step out
    // takes 10 off: 290.
    session.setZoom(300);
    status->zoomInButton()->click();
    EXPECT_EQ(session.zoom(), 300);
    EXPECT_EQ(status->percentageText(), u"300%"_s);
    EXPECT_EQ(status->zoomSlider()->value(), status->zoomSlider()->maximum());
    status->zoomOutButton()->click();
    EXPECT_EQ(status->percentageText(), u"290%"_s);

    // The slider spans 50 to 200; below the editor's 75 it gives 75.
    status->zoomSlider()->moveKnob(60);
    EXPECT_EQ(session.zoom(), 75);
}

TEST_F(DocumentWindowChromeTest, TheRulerAndOutlineStripFollowTheirSwitchesAndTheBoard)
{
    m_services->beatBoard = [](ScreenplayDocument&, ScreenplayEditorSession&, QWidget* parent) {
        return placeholderPane(u"Board"_s, parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    ScreenplayWindowContent* content = window->content();
    ScreenplayWindowCommands& center = m_commands;
    ASSERT_TRUE(content->ruler() && content->sceneStrip());
    // This test never calls show(), so it asks isVisibleTo(), which tells whether a piece would
    // show together with its ancestor, whatever the state of the window itself.
    EXPECT_TRUE(content->rulerArea()->isVisibleTo(content));
    EXPECT_TRUE(content->sceneStripArea()->isVisibleTo(content));

    center.post(u"QuirewellToggleRuler"_s, window->document());
    center.post(u"QuirewellToggleSceneStrip"_s, window->document());
    // With its switch off a strip is gone, not just hidden: the getters return null, and the area
    // that held it closes up as well.
    EXPECT_FALSE(content->ruler() || content->sceneStrip());
    EXPECT_FALSE(content->rulerArea()->isVisibleTo(content));
    EXPECT_FALSE(content->sceneStripArea()->isVisibleTo(content));
    // The ruler is switched on again before the board opens, so that its absence above the board
    // can only come from the board.
    center.post(u"QuirewellToggleRuler"_s, window->document());
    EXPECT_TRUE(content->ruler());

    // The board takes the editor's place, and no ruler shows above it until the editor is back.
    center.post(u"QuirewellSetViewMode"_s, window->document(), {{u"mode"_s, u"beatBoard"_s}});
    ASSERT_TRUE(content->beatBoard());
    EXPECT_TRUE(content->beatBoard()->isVisibleTo(content));
    EXPECT_FALSE(content->editor()->isVisibleTo(content));
    EXPECT_FALSE(content->rulerArea()->isVisibleTo(content));
    // The board has no caret to report, so the texts shrink from page, scene and element to the
    // name of the view and the count of scenes.
    EXPECT_EQ(window->screenplayStatusBar()->locationTexts(), (QStringList{u"Beat Board"_s, u"1 scene"_s}));
    center.post(u"QuirewellSetViewMode"_s, window->document(), {{u"mode"_s, u"page"_s}});
    EXPECT_TRUE(content->editor()->isVisibleTo(content));
    EXPECT_TRUE(content->rulerArea()->isVisibleTo(content));
}

TEST_F(DocumentWindowChromeTest, ASharedScriptShowsItsStatusInPlaceOfAutoSave)
{
    // Set before the window opens, since the toolbar asks for its AutoSave piece through this
    // hook.
    m_services->autoSaveSwitch = [](ScreenplayDocument&, QWidget* parent) {
        return placeholderPane(u"AutoSave"_s, parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    auto* storage = window->toolbar()->findChild<NativeStorageToolbarItem*>();
    ASSERT_TRUE(storage);
    EXPECT_FALSE(storage->showsSharedForm());
    EXPECT_TRUE(storage->findChild<QWidget*>(u"AutoSave"_s));

    auto shared = std::make_shared<FakeSharedWindow>();
    shared->reading.update(NativeSharedAccess::Edit, true, false);
    // Moving the document into the fake shared window is what makes its script a shared one.
    // Setting the storage to null further down undoes it, and the toolbar has to follow both ways
    // in the same window.
    SharedScriptStorage::moveIn(*window->document(), shared);
    EXPECT_TRUE(storage->showsSharedForm());
    EXPECT_EQ(storage->sharedStatusText(), u"Live"_s);
    // findChild() finds hidden widgets too, so null here means that the switch has left the
    // toolbar item and is not merely covered by the shared status.
    EXPECT_FALSE(storage->findChild<QWidget*>(u"AutoSave"_s));

    window->document()->setStorage(nullptr);
    EXPECT_FALSE(storage->showsSharedForm());
    EXPECT_TRUE(storage->findChild<QWidget*>(u"AutoSave"_s));
}

TEST_F(DocumentWindowChromeTest, TheToolbarCarriesTheAutoSaveSwitch)
{
    // Signed in, AutoSave available; a move waits for the writer's confirmation, which never comes here.
    struct Coordinator final : NativeAutoSaveCoordinating {
        NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override
        {
            return NativeAutoSaveAvailability::available();
        }
        // Only counts the request and moves nothing. The document's storage stays as it was, which
        // is why the switch must still read off after the click.
        void turnOnAutoSave(ScreenplayDocument&) override { ++asked; }
        void turnOffAutoSave(ScreenplayDocument&) override {}
        int asked = 0;
    } coordinator;
    // The hook captures a local by reference, while m_services outlives the test's body. It is
    // therefore emptied at the end, before the coordinator goes out of scope.
    m_services->autoSaveSwitch = [&coordinator](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        return new NativeAutoSaveSwitch(document, coordinator, parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    window->resize(1180, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* autoSave = window->toolbar()->findChild<NativeAutoSaveSwitch*>();
    ASSERT_TRUE(autoSave);
    EXPECT_TRUE(autoSave->toggle()->isVisible());
    EXPECT_TRUE(autoSave->toggle()->isEnabled());

    QTest::mouseClick(autoSave->toggle(), Qt::LeftButton);

    EXPECT_EQ(coordinator.asked, 1);
    // The toggle shows where the script is kept, not what was last clicked: as long as the move is
    // unconfirmed, it must not stay checked.
    EXPECT_FALSE(autoSave->toggle()->isChecked());
    EXPECT_TRUE(window->toolbar()->grab().save(QwTest::artifactDir() + u"/toolbar-autosave-switch.png"_s));
    window->close();
    m_services->autoSaveSwitch = {};
}

TEST_F(DocumentWindowChromeTest, SigningInAddsAutoSaveAndShareWithoutMovingTheOtherButtons)
{
    // Signed out: no AutoSave switch and no Share button; signing in brings both.
    struct Coordinator final : NativeAutoSaveCoordinating {
        // Answers from the flag each time it is asked. Changing the flag tells nobody, so the test
        // also emits availabilityChanged() when it signs in.
        NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage) const override
        {
            return signedIn ? NativeAutoSaveAvailability::available() : NativeAutoSaveAvailability::hidden();
        }
        void turnOnAutoSave(ScreenplayDocument&) override {}
        void turnOffAutoSave(ScreenplayDocument&) override {}
        bool signedIn = false;
    } coordinator;
    QPointer<QWidget> share;
    m_services->autoSaveSwitch = [&coordinator](ScreenplayDocument& document, QWidget* parent) -> QWidget* {
        return new NativeAutoSaveSwitch(document, coordinator, parent);
    };
    m_services->shareButton = [&share](ScreenplayDocument&, QWidget* parent) -> QWidget* {
        share = new NativeToolbarActionLabel(u"Share"_s, u"person.crop.circle.badge.plus"_s, parent);
        // The button starts hidden and nothing in this hook ever shows it; the test does that
        // itself at the moment of signing in, through the QPointer.
        share->setVisible(false);
        return share;
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    window->resize(1180, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(share);
    auto* autoSave = window->toolbar()->findChild<NativeAutoSaveSwitch*>();
    ASSERT_TRUE(autoSave);
    EXPECT_FALSE(autoSave->toggle()->isVisible());

    const QStringList titles{u"Library"_s, u"Beat Board"_s, u"Title Page"_s, u"Writing Stats"_s, u"Navigator"_s};
    // Gives the left edge of each named button in window coordinates, in the order of the titles.
    // Each button is looked up by its text, and a title without one gives -1.
    const auto places = [&] {
        // Every layout of the toolbar done: without this the places read could be the ones before the sign-in.
        activateLayouts(*window->toolbar());
        QList<int> xs;
        for (const QString& title : titles) {
            NativeToolbarActionLabel* button = nullptr;
            for (auto* candidate : window->toolbar()->findChildren<NativeToolbarActionLabel*>())
                if (candidate->text() == title)
                    button = candidate;
            xs.append(button ? button->mapTo(window, QPoint()).x() : -1);
        }
        return xs;
    };
    const QList<int> before = places();
    // Without this check, a button that is absent both before and after would give -1 twice and
    // pass as one that had not moved.
    EXPECT_FALSE(before.contains(-1));
    EXPECT_TRUE(window->toolbar()->grab().save(QwTest::artifactDir() + u"/toolbar-signed-out.png"_s));

    coordinator.signedIn = true;
    // Makes the existing switch ask for the availability again; the window is neither reopened nor
    // rebuilt between the two readings.
    Q_EMIT coordinator.availabilityChanged();
    share->setVisible(true);
    EXPECT_TRUE(autoSave->toggle()->isVisible());
    EXPECT_EQ(places(), before) << "the buttons stay where the writer's pointer expects them";
    EXPECT_TRUE(window->toolbar()->grab().save(QwTest::artifactDir() + u"/toolbar-signed-in.png"_s));
    window->close();
    m_services->autoSaveSwitch = {};
    m_services->shareButton = {};
}

TEST_F(DocumentWindowChromeTest, TheChangesButtonComesWithTheSharedWindowAndClosesTheSidePanel)
{
    std::function<void()> onOpen;
    m_services->changesButton = [&onOpen](ScreenplayDocument&, std::function<void()> open, QWidget* parent) {
        onOpen = std::move(open);
        return placeholderPane(u"Changes"_s, parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    // The hook is set, yet there is no button: it belongs to shared scripts and is made only after
    // the move below.
    EXPECT_FALSE(window->toolbar()->changesButton());

    auto shared = std::make_shared<FakeSharedWindow>();
    shared->reading.update(NativeSharedAccess::Edit, true, false);
    SharedScriptStorage::moveIn(*window->document(), shared);
    ASSERT_TRUE(window->toolbar()->changesButton());
    EXPECT_TRUE(window->toolbar()->changesButton()->isEnabled());

    window->view()->toggle(InspectorPane::Analysis);
    // Waits until the panel is really visible, so that the closing which follows has an open panel
    // to slide out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sidePanel() && window->sidePanel()->isVisible(); }));
    ASSERT_TRUE(onOpen);
    onOpen();
    // The view's state clears at once, while the widget lives on until its motion ends. That is
    // why the lines below search the window's children for the host and do not ask sidePanel().
    EXPECT_EQ(window->view()->inspectorPane(), std::nullopt);
    // The pane goes inside the window's panel motion: it slides out, then is gone.
    const auto leaving = [&] { return window->findChildren<SidePanelHost*>(); };
    ASSERT_EQ(leaving().size(), 1);
    EXPECT_TRUE(leaving().first()->isVisible()) << "still on its way out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return leaving().isEmpty(); }));

    // Blocking disables it; leaving the shared session takes it away.
    shared->reading.update(NativeSharedAccess::Edit, true, true);
    SharedScriptStorage::moveIn(*window->document(), shared);
    EXPECT_FALSE(window->toolbar()->changesButton()->isEnabled());
    window->document()->setStorage(nullptr);
    EXPECT_FALSE(window->toolbar()->changesButton());
    m_services->changesButton = {};
}

TEST_F(DocumentWindowChromeTest, TheChangesPanelAndSharedNoticesShowOnlyForASharedScriptThatDoesNotBlock)
{
    using Kind = ScreenplayWindowServices::SharedView;
    m_services->sharedView = [](Kind kind, ScreenplayDocument&, QWidget* parent) {
        // Indexed by the enumerator's value, so the names must stand in the order of SharedView. A
        // kind added or moved there needs the same change here, as nothing checks the index.
        const QString names[] = {u"StatusBanner"_s, u"KeyChangeNotice"_s, u"EditorNotice"_s,    u"BoardNotice"_s,
                                 u"StatusBlock"_s,  u"ChangesPanel"_s,    u"PresenceAvatars"_s, u"StatusLabel"_s};
        return placeholderPane(names[int(kind)], parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    // A piece counts as shown only if it exists and would be visible within the window. Pieces
    // that were never made and pieces that are hidden both give false, which lets the checks below
    // ignore the difference.
    const auto shows = [window](const QString& name) {
        QWidget* piece = window->findChild<QWidget*>(name);
        return piece && piece->isVisibleTo(window);
    };
    EXPECT_FALSE(shows(u"ChangesPanel"_s) || shows(u"StatusBanner"_s) || shows(u"EditorNotice"_s));

    auto shared = std::make_shared<FakeSharedWindow>();
    shared->reading.update(NativeSharedAccess::Edit, true, false);
    SharedScriptStorage::moveIn(*window->document(), shared);
    // BoardNotice is the one name left out of the list: this test never switches to the board.
    for (const QString& name : {u"ChangesPanel"_s, u"StatusBanner"_s, u"KeyChangeNotice"_s, u"EditorNotice"_s,
                                u"StatusBlock"_s, u"PresenceAvatars"_s, u"StatusLabel"_s})
        EXPECT_TRUE(shows(name)) << name.toStdString();

    shared->reading.update(NativeSharedAccess::Edit, true, true);
    SharedScriptStorage::moveIn(*window->document(), shared);
    // Blocking takes the Changes panel away, but the status block stays, as the writer still has
    // to be told.
    EXPECT_FALSE(shows(u"ChangesPanel"_s));
    EXPECT_TRUE(shows(u"StatusBlock"_s));

    window->document()->setStorage(nullptr);
    EXPECT_FALSE(shows(u"StatusBanner"_s) || shows(u"EditorNotice"_s) || shows(u"StatusBlock"_s));
}

// The toolbar runs over the Changes panel as well as the script: a collaborator's avatar joining it while
// the panel is open leaves the window as wide as the writer made it, with every toolbar label whole.
TEST_F(DocumentWindowChromeTest, AnAvatarJoiningTheToolbarBesideTheChangesPanelNeverWidensTheWindow)
{
    using Kind = ScreenplayWindowServices::SharedView;
    QPointer<QWidget> avatars;
    m_services->sharedView = [&avatars](Kind kind, ScreenplayDocument&, QWidget* parent) -> QWidget* {
        // Two kinds get a widget with a fixed size, so that the widths can be reckoned exactly.
        // The others get null, which the window has to accept as nothing to show.
        if (kind == Kind::ChangesPanel) {
            QWidget* panel = placeholderPane(u"ChangesPanel"_s, parent);
            panel->setFixedWidth(320);
            return panel;
        }
        if (kind == Kind::PresenceAvatars) {
            avatars = new QWidget(parent);
            // Zero width at first: the avatars are in the toolbar from the start but take no room
            // until the test widens them.
            avatars->setFixedSize(0, 22);
            return avatars;
        }
        return nullptr;
    };
    m_services->changesButton = [](ScreenplayDocument&, std::function<void()>, QWidget* parent) -> QWidget* {
        return new NativeToolbarActionLabel(u"Changes"_s, u"clock.arrow.circlepath"_s, parent);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    window->resize(1180, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto shared = std::make_shared<FakeSharedWindow>();
    shared->reading.update(NativeSharedAccess::Edit, true, false);
    SharedScriptStorage::moveIn(*window->document(), shared);
    ASSERT_TRUE(window->findChild<QWidget*>(u"ChangesPanel"_s));
    ASSERT_TRUE(window->toolbar()->changesButton());
    ASSERT_TRUE(avatars);
    // Lists the visible labels that have less width than their size hint asks for, meaning those
    // whose text would be cut. Events and the layout are run first so that the widths are current.
    const auto clipped = [&] {
        QCoreApplication::processEvents();
        window->toolbar()->layout()->activate();
        QStringList cut;
        for (NativeToolbarActionLabel* item : window->toolbar()->findChildren<NativeToolbarActionLabel*>())
            if (item->isVisible() && item->width() < item->sizeHint().width())
                cut.append(item->text());
        return cut;
    };
    EXPECT_EQ(window->width(), 1180);

    // Collaborators' avatars come in, more than the room the script's column leaves the toolbar beside the
    // panel (but well within the window); the toolbar asks for their room on its next change.
    const int beside = 1180 - 320 - window->toolbar()->sizeHint().width();
    avatars->setFixedSize(std::max(0, beside) + 80, 22);
    activateLayouts(*window->toolbar());
    // These two checks hold the case in the range that matters: the toolbar no longer fits beside
    // the panel, but does fit the whole window. With a hint of 940, 940 + 320 = 1260 is over 1180,
    // while 940 alone is under it.
    ASSERT_GT(window->toolbar()->sizeHint().width() + 320, 1180);
    ASSERT_LT(window->toolbar()->sizeHint().width(), 1180);
    SharedScriptStorage::moveIn(*window->document(), shared);
    QCoreApplication::processEvents();
    // A toolbar confined to the script's column would raise the window's minimum width above 1180
    // and push the window wider; the minimum is printed to show whether that happened.
    EXPECT_EQ(window->width(), 1180) << "minimum " << window->minimumWidth();
    EXPECT_LE(window->minimumWidth(), 1180);
    EXPECT_TRUE(clipped().isEmpty()) << clipped().join(u", "_s).toStdString();
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/window-changes-panel-with-avatars.png"_s));
    window->document()->setStorage(nullptr);
    window->close();
    // Emptied because the hook refers to the local `avatars`, and the services live on after the
    // test's body.
    m_services->sharedView = {};
    m_services->changesButton = {};
}

TEST_F(DocumentWindowChromeTest, TwoWindowsShareTheSidePanelWidth)
{
    ScreenplayDocumentWindow* first = openWindow(oneScene(), u"First.qwg"_s);
    ScreenplayDocumentWindow* second = openWindow(oneScene(), u"Second.qwg"_s);
    ASSERT_TRUE(first && second);
    first->view()->toggle(InspectorPane::Listen);
    second->view()->toggle(InspectorPane::Analysis);
    ASSERT_TRUE(first->sidePanel() && second->sidePanel());

    // Set through the first window and read from the second, whose panel shows a different pane:
    // the width belongs to neither the window nor the pane.
    first->view()->setSidePanelWidth(400);
    EXPECT_EQ(second->sidePanel()->width(), 400 + 1);
    first->view()->setSidePanelWidth(900);
    // 900 is above the widest panel allowed and is cut to 520; the edge line makes it 521.
    EXPECT_EQ(second->sidePanel()->width(), 520 + 1);
    // The width is shared, so it is put back to the 340 that the toolbar test starts from.
    first->view()->setSidePanelWidth(340);
}

TEST_F(DocumentWindowChromeTest, ShowingTheWindowKeepsTheLibraryHiddenAndClosingItStopsListen)
{
    int shown = 0;
    RecordingListenModel* listen = nullptr;
    ScreenplayWindowServices& services = *m_services;
    services.scriptWindowShown = [&shown] { ++shown; };
    services.makeListenModel = [&listen](const QString&) {
        auto model = std::make_unique<RecordingListenModel>();
        // The window takes ownership of the model; the test keeps a bare pointer to read the
        // recorded stops, good only while the window's model lives.
        listen = model.get();
        return model;
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    // `listen` is set only if opening the window has called the factory, so this also checks that
    // the model is made along with the window.
    ASSERT_TRUE(window && listen);
    // The test has not called show() itself: opening the document has shown the window, and the
    // hook ran exactly once for it.
    EXPECT_EQ(shown, 1);
    // The player is put into the playing state first, so that hiding the window has something to
    // stop and the change to Idle can be seen.
    listen->recordingPlayer.setStatus(DocumentListenPlayer::Status::Playing);
    window->hide();
    EXPECT_EQ(listen->recordingPlayer.stops, 1);
    EXPECT_EQ(listen->recordingPlayer.status(), DocumentListenPlayer::Status::Idle);
    services.scriptWindowShown = {};
    services.makeListenModel = {};
}

TEST_F(DocumentWindowChromeTest, TheWritingStatsSheetOpensOnItsCommandAndClosingItClearsItsFlag)
{
    std::function<void()> done;
    m_services->writingStats = [&done](ScreenplayDocument&, std::function<void()> close) {
        done = std::move(close);
        // Made without a parent. The window has to place it in the sheet, which the search for
        // "Stats" under the dialog confirms.
        return placeholderPane(u"Stats"_s, nullptr);
    };
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->toolbar()->isShown(u"Writing Stats"_s));

    m_commands.post(u"QuirewellShowWritingStats"_s, window->document());
    EXPECT_TRUE(window->view()->showsWritingStats());
    // Closing may delete the dialog or only hide it. The QPointer turns null in the first case,
    // and the check after done() accepts either.
    QPointer<QDialog> sheet = window->findChild<QDialog*>();
    ASSERT_TRUE(sheet && done);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findChild<QWidget*>(u"Stats"_s));

    // The content ends the sheet through the callback it was given. This must clear the view's
    // flag as well, since the toolbar's button opens the sheet again right after.
    done();
    EXPECT_FALSE(window->view()->showsWritingStats());
    EXPECT_TRUE(!sheet || !sheet->isVisible());

    // The toolbar's button opens it again.
    window->toolbar()->button(u"Writing Stats"_s)->click();
    EXPECT_TRUE(window->view()->showsWritingStats());
}

// Every title of the toolbar stands on one line, its symbol above it: the pop-up buttons ("Views",
// "Show/Hide") as their neighbours. Measured on the picture, from the ink of each button (the capitals
// that start each title share their top).
TEST_F(DocumentWindowChromeTest, TheToolbarsTitlesAndSymbolsStandInLine)
{
    ScreenplayDocumentWindow* window = openWindow(oneScene());
    ASSERT_TRUE(window);
    window->resize(1180, 780);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ScreenplayDocumentToolbar* toolbar = window->toolbar();
    // All rows are measured in one picture of the toolbar, so the buttons share one set of
    // coordinates. Widget positions are used directly as pixels, which holds at a device pixel
    // ratio of 1.
    const QImage picture = toolbar->grab().toImage();
    // Taken near the left edge at half height, a spot that must be bare toolbar, because every
    // other pixel is judged against it.
    const QColor background = picture.pixelColor(2, picture.height() / 2);
    // The first and last rows of a button's ink, and the row where its symbol gives way to its title.
    struct Ink {
        int top = -1;
        int bottom = -1;
        int titleTop = -1;
    };
    // Marks each row of the button that has at least one inked pixel, then looks for the blank gap
    // between symbol and title. With ink in rows 4 to 20 and 26 to 36, the top is 4, the title
    // starts at 26 and the bottom is 36. For a button whose area starts at row 10, these become
    // 14, 36 and 46.
    const auto inkOf = [&](QWidget* button) {
        const QRect area(button->mapTo(toolbar, QPoint(0, 0)), button->size());
        QList<bool> inked;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool any = false;
            for (int x = area.left(); x <= area.right() && !any; ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Lightness runs from 0 to 255. A difference above 60 leaves out faint shading and
                // the palest edges of the letters, so only clear strokes count as ink.
                any = std::abs(c.lightness() - background.lightness()) > 60;
            }
            inked.append(any);
        }
        Ink ink;
        for (int i = 0; i < inked.size(); ++i) {
            if (!inked[i])
                continue;
            if (ink.top < 0)
                ink.top = i;
            // The first inked row after a blank one below the symbol starts the title.
            if (ink.bottom >= 0 && ink.bottom < i - 1 && ink.titleTop < 0)
                ink.titleTop = i;
            // Updated after the gap check, which needs it to hold the previous inked row. Were it
            // set first, no gap would ever be found.
            ink.bottom = i;
        }
        ink.top += area.top();
        ink.bottom += area.top();
        ink.titleTop += area.top();
        return ink;
    };
    const Ink library = inkOf(toolbar->button(u"Library"_s));
    const Ink stats = inkOf(toolbar->button(u"Writing Stats"_s));
    ASSERT_GE(library.titleTop, 0);
    // The two plain buttons must agree exactly before one of them can serve as the measure for the
    // pickers.
    ASSERT_EQ(stats.titleTop, library.titleTop) << "the action buttons agree";
    // The casts give both pickers one type, which the braced list needs. The second comes from
    // findChild() and may be null, so each is checked before it is measured.
    for (QWidget* picker : {static_cast<QWidget*>(toolbar->viewModePicker()),
                            static_cast<QWidget*>(toolbar->findChild<NativeDisplayOptionsPicker*>())}) {
        ASSERT_TRUE(picker);
        const Ink ink = inkOf(picker);
        // One row of difference is allowed for the pickers, unlike the exact match asked of the
        // plain buttons.
        EXPECT_NEAR(ink.titleTop, library.titleTop, 1)
            << picker->metaObject()->className() << ": the title on the line";
        // Its symbol above the title, in the band the other symbols take (their shapes differ, their band not).
        EXPECT_LT(ink.top, ink.titleTop - 8) << picker->metaObject()->className();
        // A symbol may start up to 4 rows above Library's, since the shapes differ in height, but
        // no higher; together with the check before, that keeps it between the row's top and the
        // title.
        EXPECT_GE(ink.top, library.top - 4) << picker->metaObject()->className() << ": the symbol in the row";
    }
    // Saving a picture does not create folders, so the path is made first.
    QDir().mkpath(QwTest::artifactDir() + u"/window"_s);
    EXPECT_TRUE(picture.save(QwTest::artifactDir() + u"/window/toolbar-titles-in-line.png"_s));
}

TEST_F(DocumentWindowChromeTest, AWholeWindowWithThreePagesAndTheSidePanelOpen)
{
    // Nine scenes of seven elements give 63 elements with the ids 1 to 63, enough text for the
    // three pages that the test waits for.
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    for (int scene = 1; scene <= 9; ++scene) {
        elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. PLATFORM %1 - NIGHT"_s.arg(scene)));
        elements.append(ScreenplayElement(id++, u"action"_s,
                                          u"Rain drums on the roof of the station. A lone train idles, its windows "
                                          "fogged. MARA (30s) steps off with a suitcase and looks for someone."_s));
        elements.append(ScreenplayElement(id++, u"character"_s, u"MARA"_s));
        elements.append(
            ScreenplayElement(id++, u"dialogue"_s, u"You said you would be here. You said that every time."_s));
        elements.append(ScreenplayElement(id++, u"character"_s, u"CONDUCTOR"_s));
        elements.append(ScreenplayElement(id++, u"parenthetical"_s, u"(not looking up)"_s));
        elements.append(ScreenplayElement(id++, u"dialogue"_s, u"Last train leaves at midnight."_s));
    }
    ScreenplayDocumentWindow* window = openWindow(elements, u"Platform.qwg"_s);
    ASSERT_TRUE(window);
    window->resize(1180, 780);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->view()->toggle(InspectorPane::Analysis);
    ASSERT_TRUE(window->sidePanel());
    // Until the page count arrives and the panel has slid in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->editorSession()->totalPages() >= 3; }));
    // The parent's width is watched and not the panel's own: the panel has its full width as soon
    // as it is made, while the parent grows as it slides in. Above 340 means that the edge line is
    // in as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sidePanel()->parentWidget()->width() > 340; }));

    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + u"/document-window.png"_s));
}

} // namespace
