// The state and rules of a script window, driven without its widgets: the side panel's pane and width,
// the handlers that close it, the window commands, the toolbar's state and the status bar's texts.
#include "WindowTestDoubles.h"

#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "platform/Defaults.h"
#include "platform/PluralText.h"
#include "platform/SerialExecutor.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/SidePanelHost.h"
#include "support/DocumentChangeCases.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace QwWindowTest;
using ListenStatus = DocumentListenPlayer::Status;

namespace {

// Each test gets a fresh fixture with one document, one command centre, one defaults store and one
// switch, shared by the views it makes. The views get recording doubles in place of the real
// Listen, Analysis and shared-tools models, so a test changes the state, acts on the view and
// reads what the doubles noted.
class ScreenplayDocumentViewTest : public ::testing::Test {
protected:
    ScreenplayDocumentViewTest()
        : m_defaults(m_folder.filePath(u"defaults.ini"_s))
        , m_document(documentServices())
    {
        // Ids count from 1 and paragraphs from 0, so id 4 is paragraph 3. The headings sit at
        // paragraphs 1, 3 and 4 with an action before the first, which gives the tests a caret
        // place with no scene above it and a board of three scenes.
        m_document.setInitialModel(scriptOf({
            ScreenplayElement(1, u"action"_s, u"Before any scene."_s),
            ScreenplayElement(2, u"scene"_s, u"INT. ONE - DAY"_s),
            ScreenplayElement(3, u"action"_s, u"One."_s),
            ScreenplayElement(4, u"scene"_s, u"INT. TWO - DAY"_s),
            ScreenplayElement(5, u"scene"_s, u"INT. THREE - DAY"_s),
            ScreenplayElement(6, u"action"_s, u"Three."_s),
        }));
        // The views answer this test's own centre.
        m_services->commands = &m_commands;
    }

    // What the views made from now on are handed.
    void hand(ScreenplayWindowServices services) { *m_services = std::move(services); }

    // Services with only this test's centre.
    ScreenplayWindowServices commandsOnly()
    {
        // hand() overwrites the whole services object, including the centre that the constructor
        // put in. A test that posts commands after hand() has to start from here, or its views
        // would be built without this centre.
        ScreenplayWindowServices services;
        services.commands = &m_commands;
        return services;
    }

    // Builds a view around new doubles and passes their ownership on with the arguments. The raw
    // pointers are kept for the test to look through, and a second call overwrites them, so a test
    // with two views must copy the first view's pointer before making the second.
    std::unique_ptr<ScreenplayDocumentView> makeView(ScreenplayDocument& document,
                                                     std::optional<InspectorPane> inspector = {})
    {
        auto listen = std::make_unique<RecordingListenModel>();
        auto analysis = std::make_unique<RecordingAnalysisModel>();
        auto tools = std::make_unique<RecordingSharedTools>();
        // Taken before the moves below, because a moved-from unique_ptr is null and would leave
        // the test with nothing to look through.
        m_listen = listen.get();
        m_analysis = analysis.get();
        m_tools = tools.get();
        ScreenplayDocumentView::Arguments arguments;
        arguments.inspector = inspector;
        arguments.previewListen = std::move(listen);
        arguments.previewAnalysis = std::move(analysis);
        arguments.previewSharedTools = std::move(tools);
        arguments.listenAndAnalysis = &m_switch;
        arguments.defaults = &m_defaults;
        return std::make_unique<ScreenplayDocumentView>(document, m_services, std::move(arguments));
    }

    // Puts the document into a shared session with the given access. The window is returned so
    // that a test can change its reading afterwards; calling moveIn again with the same window
    // announces such a change to the views.
    std::shared_ptr<FakeSharedWindow> share(ScreenplayDocument& document, NativeSharedAccess access, bool blocking)
    {
        auto window = std::make_shared<FakeSharedWindow>();
        window->reading.update(access, access == NativeSharedAccess::Edit, blocking);
        SharedScriptStorage::moveIn(document, window);
        return window;
    }

    // Declared ahead of the defaults because members are initialised in declaration order and the
    // defaults' path comes from this folder. Destruction runs the other way, so the store goes
    // before its folder is removed.
    QTemporaryDir m_folder;
    Defaults m_defaults;
    SettableSwitch m_switch;
    ScreenplayWindowCommands m_commands;
    // hand() assigns into this one object and leaves the pointer as it is. Call it before
    // makeView, so that the view is built with the services the test means.
    std::shared_ptr<ScreenplayWindowServices> m_services = std::make_shared<ScreenplayWindowServices>();
    ScreenplayDocument m_document;
    // Not owned: these point into the view made last, so they must not be used once that view is
    // gone.
    RecordingListenModel* m_listen = nullptr;
    RecordingAnalysisModel* m_analysis = nullptr;
    RecordingSharedTools* m_tools = nullptr;
};

// Gives an empty pane its full optional type, so that the case tables and comparisons have the
// same type on both sides.
std::optional<InspectorPane> none()
{
    return std::nullopt;
}

// The player's status belongs to the side panel as a whole. Closing Analysis while a reading plays
// pauses it just as closing Listen does, whereas moving from Analysis to Listen keeps the panel
// open and the status at Playing.
TEST_F(ScreenplayDocumentViewTest, TogglingOpensSwitchesAndClosesPanesAndOnlyClosingPausesListen)
{
    struct Case {
        const char* name;
        std::optional<InspectorPane> open;
        InspectorPane toggled;
        ListenStatus status;
        std::optional<InspectorPane> expected;
        ListenStatus after;
    };
    const Case cases[] = {
        {"closed opens", none(), InspectorPane::Analysis, ListenStatus::Playing, InspectorPane::Analysis,
         ListenStatus::Playing},
        {"open pane closes and pauses", InspectorPane::Analysis, InspectorPane::Analysis, ListenStatus::Playing, none(),
         ListenStatus::Paused},
        {"buffering pauses too", InspectorPane::Listen, InspectorPane::Listen, ListenStatus::Buffering, none(),
         ListenStatus::Paused},
        {"switching leaves playback", InspectorPane::Analysis, InspectorPane::Listen, ListenStatus::Playing,
         InspectorPane::Listen, ListenStatus::Playing},
        {"loading is left alone", InspectorPane::Listen, InspectorPane::Listen, ListenStatus::Loading, none(),
         ListenStatus::Loading},
    };
    // A new view per row also means a new player double, so no status is carried over from the row
    // before. The status is set once the view exists with its pane open, and right before the
    // toggle under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView(m_document, c.open);
        m_listen->recordingPlayer.setStatus(c.status);
        view->toggle(c.toggled);
        EXPECT_EQ(view->inspectorPane(), c.expected);
        EXPECT_EQ(m_listen->recordingPlayer.status(), c.after);
    }
}

// Tries the conditions that can refuse a pane one after another on a single view, so each step
// relies on the pane being shut when it begins.
TEST_F(ScreenplayDocumentViewTest, GuardsKeepPanesShut)
{
    auto view = makeView(m_document);
    // The spy shows that a refused toggle announces nothing. Comparing the pane alone would miss
    // one that opened and closed again.
    QSignalSpy changes(view.get(), &ScreenplayDocumentView::paneChanged);

    // The first value is the switch itself and the second the account's. Either one being false is
    // enough: (false, true) refuses Listen here and (true, false) refuses Analysis below.
    m_switch.set(false, true);
    view->toggle(InspectorPane::Listen);
    m_switch.set(true, false);
    view->toggle(InspectorPane::Analysis);
    EXPECT_EQ(view->inspectorPane(), none());
    EXPECT_TRUE(changes.isEmpty());

    // An unknown account value does not stop them.
    m_switch.set(true, std::nullopt);
    view->toggle(InspectorPane::Analysis);
    EXPECT_EQ(view->inspectorPane(), InspectorPane::Analysis);
    // Shuts the pane again. Without this the next toggle of Analysis would be a request to close,
    // and would prove nothing about the hidden tools.
    view->toggle(InspectorPane::Analysis);

    // Collaborators turned the tools off: Analysis stays shut, Listen still opens.
    m_tools->setHidden(true);
    view->toggle(InspectorPane::Analysis);
    EXPECT_EQ(view->inspectorPane(), none());
    view->toggle(InspectorPane::Listen);
    EXPECT_EQ(view->inspectorPane(), InspectorPane::Listen);
}

// Starts with an open pane on a shared script that does not block, then makes it block. This
// covers both the closing of what is open and the refusal of later toggles.
TEST_F(ScreenplayDocumentViewTest, ABlockingSharedScriptOpensNoPaneAndClosesTheOpenOne)
{
    auto window = share(m_document, NativeSharedAccess::Edit, false);
    auto view = makeView(m_document, InspectorPane::Listen);
    EXPECT_TRUE(view->showsSidePanel());
    EXPECT_TRUE(view->showsChangesPanel());

    // This alters just the reading that the window holds. The view is expected to react after the
    // moveIn that follows, so the two lines belong together.
    window->reading.update(NativeSharedAccess::Edit, true, true);
    SharedScriptStorage::moveIn(m_document, window); // the session publishes the change
    EXPECT_EQ(view->inspectorPane(), none());
    // Listen is stopped here, which is more than the pause that an ordinary closing gives. The
    // exact counts also show that closing the pane as part of this does not stop or invalidate a
    // second time.
    EXPECT_EQ(m_listen->recordingPlayer.stops, 1);
    EXPECT_EQ(m_analysis->invalidations, 1);
    EXPECT_FALSE(view->showsChangesPanel());

    view->toggle(InspectorPane::Listen);
    view->toggle(InspectorPane::Analysis);
    EXPECT_EQ(view->inspectorPane(), none());
}

// The player is set to Playing with its pane open, so that a pause caused by the closing pane
// could be told from the stop that is wanted.
TEST_F(ScreenplayDocumentViewTest, TurningListenAndAnalysisOffStopsEverythingAndClosesThePanel)
{
    auto view = makeView(m_document, InspectorPane::Listen);
    m_listen->recordingPlayer.setStatus(ListenStatus::Playing);
    m_switch.set(true, true); // still on: nothing happens
    EXPECT_EQ(m_listen->generation, 0);

    m_switch.set(false, true);
    // The generation, both stops and the invalidation must each move by exactly one. The pane
    // closes within the same change, and that closing must not run the shutdown again.
    EXPECT_EQ(m_listen->generation, 1);
    EXPECT_EQ(m_listen->previewStops, 1);
    EXPECT_EQ(m_listen->recordingPlayer.stops, 1);
    EXPECT_FALSE(m_listen->preparing);
    EXPECT_EQ(m_analysis->invalidations, 1);
    EXPECT_EQ(view->inspectorPane(), none());
    EXPECT_EQ(m_listen->recordingPlayer.pauses, 0); // stopped, not paused through setPane
}

// Hiding the tools closes Analysis, and Listen when it uses studio voices, while on-device Listen
// stays open. The notice appears just in the rows where a pane was closed.
TEST_F(ScreenplayDocumentViewTest, CollaboratorsHidingTheToolsCloseAnalysisAndStudioListenWithANotice)
{
    struct Case {
        const char* name;
        std::optional<InspectorPane> open;
        bool studio;
        bool closes;
    };
    const Case cases[] = {
        {"analysis open", InspectorPane::Analysis, false, true},
        {"on-device listen open", InspectorPane::Listen, false, false},
        {"studio listen open", InspectorPane::Listen, true, true},
        {"nothing open", none(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView(m_document, c.open);
        m_listen->studio = c.studio;
        m_tools->setHidden(true);
        // Expected in all four rows, even with nothing open: results of the analysis are dropped
        // whatever the panel shows.
        EXPECT_EQ(m_analysis->invalidations, 1);
        EXPECT_EQ(view->inspectorPane(), c.closes ? none() : c.open);
        EXPECT_EQ(m_tools->notice(),
                  c.closes ? std::optional(u"Listen and Analysis are turned off by someone on this script."_s)
                           : std::nullopt);
        // Studio voices follow once the handler is done.
        EXPECT_TRUE(m_listen->studioAllowed.isEmpty());
        // The change of the studio voices is queued, so it needs a turn of the event loop. The
        // check above that the list is still empty pins that order, and the check below reads the
        // delivered value.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_listen->studioAllowed, QList<bool>{false});

        // Turned back on: studio voices come back, the notice stays.
        m_tools->setHidden(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_listen->studioAllowed, (QList<bool>{false, true}));
        EXPECT_EQ(m_tools->notice().has_value(), c.closes);
    }
}

// Both views read the same defaults store, so a width set in one is the width of the other,
// although they show different documents.
TEST_F(ScreenplayDocumentViewTest, SidePanelWidthIsOneStoredValueShownWithinItsRange)
{
    auto first = makeView(m_document);
    ScreenplayDocument other(documentServices());
    other.setInitialModel(scriptOf({}));
    auto second = makeView(other);
    // Nothing has been stored in this test's folder yet, so 340 is the width used when there is no
    // value.
    EXPECT_EQ(first->sidePanelWidth(), 340);
    EXPECT_EQ(SidePanelHost::shownWidth(first->sidePanelWidth()), 340);

    QSignalSpy followed(second.get(), &ScreenplayDocumentView::sidePanelWidthChanged);
    first->setSidePanelWidth(410);
    // One write must give one signal in the other view. A view that wrote the value back on
    // hearing of it would show up here as more.
    EXPECT_EQ(followed.size(), 1);
    EXPECT_EQ(second->sidePanelWidth(), 410);

    // Pairs of stored and shown width. The range is 290 to 520 with both ends allowed: a stored
    // 120 is shown as 290 and a stored 900 as 520, while 290 and 520 come back unchanged.
    const std::pair<double, double> shown[] = {{120, 290}, {900, 520}, {290, 290}, {520, 520}};
    for (const auto& [stored, width] : shown) {
        first->setSidePanelWidth(stored);
        EXPECT_EQ(SidePanelHost::shownWidth(first->sidePanelWidth()), width) << stored;
    }
    // The stored value stays as written until the writer resizes; a width that is no number is not kept.
    first->setSidePanelWidth(120);
    first->setSidePanelWidth(qQNaN());
    // Read from the store by its key, past the view, so this checks both that 120 was kept without
    // being raised to 290 and that the NaN after it was not written.
    EXPECT_EQ(m_defaults.doubleValue(u"QuirewellSidePanelWidth"_s), 120);
}

TEST_F(ScreenplayDocumentViewTest, TheAnalysisAskingForTheIdGivesAHandMadeIdAFreshOne)
{
    // Answers that any id is fresh, whatever is asked, so the outcome of the test does not hang on
    // a record of earlier documents.
    struct FreshLineage : NativeDocumentLineage {
        Resolution resolve(const QString&) const override { return Resolution::fresh(); }
    };
    ScreenplayDocumentServices services = documentServices();
    services.identity.lineage = std::make_shared<FreshLineage>();
    ScreenplayDocument document(services);
    QuirewellDocumentModel model = scriptOf({ScreenplayElement(1, u"scene"_s, u"INT. ONE - DAY"_s)});
    model.id = u"typed-by-hand"_s;
    document.setInitialModel(model);
    document.updateChangeCount(ScreenplayDocument::ChangeKind::Done); // edited: only a forced ask replaces it
    auto view = makeView(document);
    // The callback asserted below is expected to be in place once the view has appeared, so a test
    // that calls it must go through this first.
    view->appeared();
    ASSERT_TRUE(m_analysis->resolveIdentity);

    const std::optional<QString> id = m_analysis->resolveIdentity();

    ASSERT_TRUE(id);
    EXPECT_NE(*id, u"typed-by-hand"_s);
    EXPECT_TRUE(NativeDocumentIdentity::isRandom(*id));
    // The answer and the document must agree. If the new id were returned without being put into
    // the model, the service and the script would go by different ids.
    EXPECT_EQ(document.model().id, *id);
}

// Follows the wiring from the moment the view appears, through the document leaving its shared
// session, to the window closing.
TEST_F(ScreenplayDocumentViewTest, HookUpGivesTheToolsRefusalsTheSharedIdAndTheServiceIdentity)
{
    auto window = share(m_document, NativeSharedAccess::Edit, false);
    // The id is set after share() has already moved the document in, so moveIn is repeated for the
    // session to carry it.
    window->id = u"shared-7"_s;
    SharedScriptStorage::moveIn(m_document, window);
    auto view = makeView(m_document);
    view->appeared();
    EXPECT_EQ(m_tools->follows, 1);
    // Asserted, not merely expected, because the next lines call both. The two refusals must end
    // up in the same shared tools, which is why the count after them is 2.
    ASSERT_TRUE(m_analysis->onSharedRefusal && m_listen->recordingPlayer.onSharedRefusal);
    m_analysis->onSharedRefusal();
    m_listen->recordingPlayer.onSharedRefusal();
    EXPECT_EQ(m_tools->refusals, 2);
    EXPECT_EQ(m_listen->recordingPlayer.sharedDocumentIDs.last(), u"shared-7"_s);
    ASSERT_TRUE(m_analysis->resolveIdentity);
    EXPECT_EQ(m_analysis->resolveIdentity(), m_document.model().id); // a fresh lower-case UUID

    // The document leaves the shared session: the player hears none.
    m_document.setStorage(nullptr);
    EXPECT_EQ(m_listen->recordingPlayer.sharedDocumentIDs.last(), std::nullopt);

    // Closing the window stops Listen.
    view->disappeared();
    // A total of one also shows that leaving the shared session above did not stop the player by
    // itself.
    EXPECT_EQ(m_listen->recordingPlayer.stops, 1);
}

// An accepted id comes back unchanged, prefix included. The whole text has to match, so one
// trailing space, another prefix or upper-case hex digits are enough to get no identity at all.
TEST_F(ScreenplayDocumentViewTest, ServiceIdentityAcceptsOnlyLowerCaseUuidsWithOrWithoutThePrefix)
{
    const QString uuid = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    EXPECT_EQ(ScreenplayDocumentView::serviceIdentity(uuid), uuid);
    EXPECT_EQ(ScreenplayDocumentView::serviceIdentity(u"quirewell-"_s + uuid), u"quirewell-"_s + uuid);
    const QStringList refusedIds = {
        uuid.toUpper(), u"quirewell-"_s + uuid.toUpper(), u"pilot"_s, QString(), uuid + u" "_s, u"other-"_s + uuid};
    for (const QString& refused : refusedIds)
        EXPECT_EQ(ScreenplayDocumentView::serviceIdentity(refused), std::nullopt) << refused.toStdString();
}

TEST_F(ScreenplayDocumentViewTest, CommandsReachOnlyTheViewOfTheirDocument)
{
    ScreenplayDocument other(documentServices());
    other.setInitialModel(scriptOf({}));
    auto mine = makeView(m_document);
    // Kept here because making the second view points m_listen at that view's double.
    RecordingListenModel* myListen = m_listen;
    auto theirs = makeView(other);
    ScreenplayWindowCommands& center = m_commands;
    ScreenplayEditorSession& session = mine->editorSession();
    const auto amount = [](const QVariant& value) { return QVariantMap{{u"amount"_s, value}}; };

    // The amount is a difference and not a target: 10 on top of the starting 100 gives 110. The
    // other view stays at 100 because the command names this document.
    center.post(u"QuirewellAdjustZoom"_s, &m_document, amount(10.0));
    EXPECT_EQ(session.zoom(), 110);
    EXPECT_EQ(theirs->editorSession().zoom(), 100);
    // A command posted with no document is answered by both views, so the ruler now shows in each.
    // The toggle further down, which names one document, turns it off in that one again.
    center.post(u"QuirewellToggleRuler"_s, nullptr);
    EXPECT_TRUE(session.showsRuler());
    EXPECT_TRUE(theirs->editorSession().showsRuler());
    center.post(u"QuirewellToggleListen"_s, &other);
    EXPECT_EQ(mine->inspectorPane(), none());
    EXPECT_EQ(theirs->inspectorPane(), InspectorPane::Listen);
    center.post(u"QuirewellToggleAnalysis"_s, &m_document);
    EXPECT_EQ(mine->inspectorPane(), InspectorPane::Analysis);
    // Listen was opened in the other window and Analysis in this one. Neither may pause this
    // window's player.
    EXPECT_EQ(myListen->recordingPlayer.pauses, 0);

    // Zoom steps stop at the editor's bounds; Actual Size goes back to 100.
    const std::pair<double, double> steps[] = {{295, 310}, {80, 65}};
    const double expected[] = {300, 75};
    for (int i = 0; i < 2; ++i) {
        session.setZoom(steps[i].first);
        // Posts the difference between the two numbers. From 295 a step of 15 would reach 310 and
        // stops at 300; from 80 a step of -15 would reach 65 and stops at 75.
        center.post(u"QuirewellAdjustZoom"_s, &m_document, amount(steps[i].second - steps[i].first));
        EXPECT_EQ(session.zoom(), expected[i]);
    }
    center.post(u"QuirewellActualSize"_s, &m_document);
    EXPECT_EQ(session.zoom(), 100);

    center.post(u"QuirewellToggleSceneStrip"_s, &m_document);
    center.post(u"QuirewellToggleRuler"_s, &m_document);
    center.post(u"QuirewellToggleScriptNotes"_s, &m_document);
    EXPECT_FALSE(session.showsSceneStrip());
    EXPECT_FALSE(session.showsRuler());
    EXPECT_FALSE(session.showsScriptNotes());
    EXPECT_TRUE(theirs->editorSession().showsSceneStrip());

    QSignalSpy goTo(mine.get(), &ScreenplayDocumentView::goToElementRequested);
    // Four posts of which one counts. An id given as text is refused even though a QVariant could
    // turn "4" into a number, a missing id is refused, and the third names the other document. The
    // last carries a number and the right document.
    center.post(u"QuirewellGoToElement"_s, &m_document, {{u"elementID"_s, u"4"_s}});
    center.post(u"QuirewellGoToElement"_s, &m_document);
    center.post(u"QuirewellGoToElement"_s, &other, {{u"elementID"_s, 4}});
    center.post(u"QuirewellGoToElement"_s, &m_document, {{u"elementID"_s, 4}});
    ASSERT_EQ(goTo.size(), 1);
    EXPECT_EQ(goTo[0][0].toLongLong(), 4);
}

// Sends the same commands under read access and then under edit access. Speed mode and the writing
// stats are answered while reading, which shows that the refusals concern the board and the assist
// settings and not commands as a whole.
TEST_F(ScreenplayDocumentViewTest, TheBeatBoardAndScriptAssistCommandsNeedEditAccess)
{
    hand([this] {
        ScreenplayWindowServices s = commandsOnly();
        // The factories return nothing because the test looks at the view's state and not at the
        // widgets. It is their being set that makes the commands available.
        s.beatBoard = [](ScreenplayDocument&, ScreenplayEditorSession&, QWidget*) { return nullptr; };
        s.scriptAssistSettings = [](ScreenplayDocumentView&, std::function<void()>) { return nullptr; };
        s.writingStats = [](ScreenplayDocument&, std::function<void()>) { return nullptr; };
        return s;
    }());
    auto window = share(m_document, NativeSharedAccess::Read, false);
    auto view = makeView(m_document);
    ScreenplayWindowCommands& center = m_commands;
    const auto mode = [](const QString& raw) { return QVariantMap{{u"mode"_s, raw}}; };

    center.post(u"QuirewellSetViewMode"_s, &m_document, mode(u"beatBoard"_s));
    center.post(u"QuirewellShowScriptAssistSettings"_s, &m_document);
    EXPECT_EQ(view->editorSession().viewMode(), NativeEditorViewMode::Page);
    EXPECT_FALSE(view->showsScriptAssistSettings());
    center.post(u"QuirewellSetViewMode"_s, &m_document, mode(u"speed"_s));
    EXPECT_EQ(view->editorSession().viewMode(), NativeEditorViewMode::Speed);
    center.post(u"QuirewellShowWritingStats"_s, &m_document);
    EXPECT_TRUE(view->showsWritingStats());

    // No moveIn follows this time. The access is looked up when a command arrives, so the next
    // posts already go by the new reading.
    window->reading.update(NativeSharedAccess::Edit, true, false);
    // The mode has to be the raw value. "Beat Board", the text shown in the status bar, is not
    // recognised and leaves the view in Speed, although edit access would now allow the board.
    center.post(u"QuirewellSetViewMode"_s, &m_document, mode(u"Beat Board"_s));
    EXPECT_EQ(view->editorSession().viewMode(), NativeEditorViewMode::Speed);
    center.post(u"QuirewellSetViewMode"_s, &m_document, mode(u"beatBoard"_s));
    center.post(u"QuirewellShowScriptAssistSettings"_s, &m_document);
    EXPECT_EQ(view->editorSession().viewMode(), NativeEditorViewMode::BeatBoard);
    EXPECT_TRUE(view->showsScriptAssistSettings());
}

TEST_F(ScreenplayDocumentViewTest, CommandsForMissingPiecesAreNotAnswered)
{
    // Nothing given: no sheets, and no board button (the editor's own board view still follows the
    // menu command).
    hand(commandsOnly());
    auto view = makeView(m_document);
    ScreenplayWindowCommands& center = m_commands;
    center.post(u"QuirewellShowWritingStats"_s, &m_document);
    center.post(u"QuirewellShowScriptAssistSettings"_s, &m_document);
    // This is the way the button takes, and it needs the board service. The mode therefore stays
    // at Page.
    view->showBeatBoard();
    EXPECT_EQ(view->editorSession().viewMode(), NativeEditorViewMode::Page);
    EXPECT_FALSE(view->showsWritingStats());
    EXPECT_FALSE(view->showsScriptAssistSettings());
    const ScreenplayDocumentView::ToolbarState state = view->toolbarState();
    EXPECT_FALSE(state.beatBoard.present);
    EXPECT_FALSE(state.writingStats.present);
    EXPECT_FALSE(state.viewModeAllowsBeatBoard);
}

// ---- Toolbar

TEST_F(ScreenplayDocumentViewTest, AnalysisAndListenButtonsFollowTheSwitchThePaneAndTheSharedTools)
{
    auto view = makeView(m_document);
    // The state is a copy made at the time of the call, so it is fetched again after every change
    // below.
    ScreenplayDocumentView::ToolbarState state = view->toolbarState();
    EXPECT_TRUE(state.analysis.present && state.listen.present);
    EXPECT_FALSE(state.analysis.active || state.listen.active);
    EXPECT_EQ(state.analysis.help, u"Show Analysis (Ctrl+Alt+A)"_s);
    EXPECT_EQ(state.listen.help, u"Show Listen (Ctrl+Shift+L)"_s);

    view->toggle(InspectorPane::Analysis);
    state = view->toolbarState();
    EXPECT_TRUE(state.analysis.active);
    EXPECT_EQ(state.analysis.help, u"Hide Analysis (Ctrl+Alt+A)"_s);

    view->toggle(InspectorPane::Listen);
    state = view->toolbarState();
    EXPECT_FALSE(state.analysis.active);
    EXPECT_TRUE(state.listen.active);
    EXPECT_EQ(state.listen.help, u"Hide Listen (Ctrl+Shift+L)"_s);
    EXPECT_EQ(state.analysis.help, u"Show Analysis (Ctrl+Alt+A)"_s);

    // Takes away the Analysis button but leaves Listen, matching the panes: Listen can still be
    // opened while the tools are hidden.
    m_tools->setHidden(true);
    state = view->toolbarState();
    EXPECT_FALSE(state.analysis.present);
    EXPECT_TRUE(state.listen.present);

    // With the switch off both buttons go, and the unknown account value does not bring them back.
    // Unknown lets the tools through just when the switch itself is on.
    m_switch.set(false, std::nullopt);
    state = view->toolbarState();
    EXPECT_FALSE(state.analysis.present || state.listen.present);
}

// Keeps two properties apart: a button is present when its service was given, and enabled when the
// access and the blocking state allow it. The centre is left out of the services because no
// command is posted here.
TEST_F(ScreenplayDocumentViewTest, AccessFlagsAndBlockingDisableTheirButtons)
{
    hand([] {
        ScreenplayWindowServices s;
        s.beatBoard = [](ScreenplayDocument&, ScreenplayEditorSession&, QWidget*) { return nullptr; };
        s.writingStats = [](ScreenplayDocument&, std::function<void()>) { return nullptr; };
        s.titlePageWindow = [](ScreenplayDocument&) { return nullptr; };
        s.navigatorWindow = [](ScreenplayDocument&) { return nullptr; };
        s.showLibrary = [] {};
        s.changesButton = [](ScreenplayDocument&, std::function<void()>, QWidget*) { return nullptr; };
        return s;
    }());
    auto view = makeView(m_document);
    using Button = ScreenplayDocumentView::ToolbarButton;
    ScreenplayDocumentView::ToolbarState state = view->toolbarState();
    for (const Button& button : {state.library, state.beatBoard, state.titlePage, state.writingStats, state.navigator})
        EXPECT_TRUE(button.present && button.enabled);
    // The service for this button was given above, yet the button is absent because the document
    // is not shared. It appears once the document has moved into a session.
    EXPECT_FALSE(state.changes.present);

    // A writer who may only read: no board, no element changes, no stats; title page and navigator stay.
    auto window = share(m_document, NativeSharedAccess::Read, false);
    state = view->toolbarState();
    EXPECT_FALSE(state.beatBoard.enabled || state.writingStats.enabled || state.elementPickerEnabled);
    EXPECT_FALSE(state.viewModeAllowsBeatBoard);
    EXPECT_TRUE(state.titlePage.enabled && state.navigator.enabled && state.library.enabled);
    EXPECT_TRUE(state.changes.present && state.changes.enabled);
    EXPECT_TRUE(state.analysis.enabled && state.listen.enabled);

    // Edit access is granted and blocking set in the same step, so what is disabled below is due
    // to blocking and not to missing rights. The library button does not depend on the script and
    // stays enabled.
    window->reading.update(NativeSharedAccess::Edit, true, true);
    state = view->toolbarState();
    EXPECT_FALSE(state.changes.enabled || state.analysis.enabled || state.listen.enabled);
    EXPECT_FALSE(state.titlePage.enabled || state.navigator.enabled);
    EXPECT_TRUE(state.library.enabled);
}

// ---- Status bar

TEST_F(ScreenplayDocumentViewTest, ElementKindLabelsAreCapitalisedWordByWord)
{
    // A hyphen becomes a space, and each word gets a capital first letter with the rest in lower
    // case. That is why "ACTION" turns into "Action", and why a digit, as in "outline-1", passes
    // through unchanged.
    const std::pair<QString, QString> cases[] = {
        {u"scene"_s, u"Scene"_s},         {u"cast-list"_s, u"Cast List"_s}, {u"end-of-act"_s, u"End Of Act"_s},
        {u"outline-1"_s, u"Outline 1"_s}, {QString(), QString()},           {u"ACTION"_s, u"Action"_s},
    };
    for (const auto& [type, label] : cases)
        EXPECT_EQ(ScreenplayDocumentView::elementKindLabel(type), label) << type.toStdString();
}

TEST_F(ScreenplayDocumentViewTest, TheSceneLabelNamesTheHeadingAtOrAboveTheCaret)
{
    auto view = makeView(m_document);
    ScreenplayEditorSession& session = view->editorSession();
    EXPECT_EQ(view->currentSceneLabel(), u"No scene"_s); // no selection

    // The caret's element comes from the editor's text view.
    ScreenplayDocumentEditorAdapter adapter(m_document);
    NativeScreenplayEditor editor(adapter, session, true);
    // An empty selection at the start of the paragraph stands for the caret. The event loop is run
    // so that the session has the new selection before the label is read.
    const auto placeCaret = [&](int paragraph) {
        const QTextBlock block = editor.textView()->document()->findBlockByNumber(paragraph);
        editor.textView()->setSelectedRange({block.position(), 0});
        QCoreApplication::processEvents();
    };
    // Paragraph 1 is itself a heading and counts as its own scene. Paragraph 4 follows directly on
    // the heading at 3, so it is already the third scene, and the action at 5 belongs to it.
    const std::pair<int, QString> cases[] = {
        {0, u"No scene"_s}, {1, u"Scene 1"_s}, {2, u"Scene 1"_s}, {4, u"Scene 3"_s}, {5, u"Scene 3"_s},
    };
    for (const auto& [paragraph, label] : cases) {
        placeCaret(paragraph);
        EXPECT_EQ(view->currentSceneLabel(), label) << paragraph;
    }
    placeCaret(0);
    EXPECT_EQ(view->locationTexts(), (QStringList{u"Page 1 of 1"_s, u"No scene"_s, u"Action"_s}));

    // The board has no caret, so the page, scene and element texts give way to the name of the
    // view and the number of scenes. The two documents below cover the wording for none and for
    // one.
    session.setViewMode(NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(view->locationTexts(), (QStringList{u"Beat Board"_s, u"3 scenes"_s}));

    ScreenplayDocument empty(documentServices());
    empty.setInitialModel(scriptOf({ScreenplayElement(1, u"action"_s, u"No headings."_s)}));
    auto bare = makeView(empty);
    bare->editorSession().setViewMode(NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(bare->locationTexts(), (QStringList{u"Beat Board"_s, u"0 scenes"_s}));

    ScreenplayDocument single(documentServices());
    single.setInitialModel(scriptOf({ScreenplayElement(1, u"scene"_s, u"INT. HALL - DAY"_s)}));
    auto one = makeView(single);
    one->editorSession().setViewMode(NativeEditorViewMode::BeatBoard);
    EXPECT_EQ(one->locationTexts(), (QStringList{u"Beat Board"_s, u"1 scene"_s}));
}

namespace SceneLabelCases {

// The label as a fresh count gives it: the headings at or above the first element of the caret's id.
QString counted(const QList<ScreenplayElement>& elements, std::optional<qint64> selected)
{
    // The count is raised before the id is compared, so a heading includes itself. In the
    // fixture's script, id 3 is reached with a count of 1 and id 4 with 2. No selection, or an id
    // that is not in the list, falls through to "No scene".
    int number = 0;
    for (const ScreenplayElement& element : elements) {
        number += element.type() == ElementType::Scene ? 1 : 0;
        if (selected && element.id() == *selected)
            return number == 0 ? u"No scene"_s : u"Scene %1"_s.arg(number);
    }
    return u"No scene"_s;
}

} // namespace SceneLabelCases

// Edits above and at the caret keep the scene label as a fresh count of the script gives it.
TEST_F(ScreenplayDocumentViewTest, TheSceneLabelFollowsEveryEditAboveTheCaret)
{
    auto view = makeView(m_document);
    ScreenplayEditorSession& session = view->editorSession();
    ScreenplayDocumentEditorAdapter adapter(m_document);
    NativeScreenplayEditor editor(adapter, session, true);
    // Paragraph 5 is the action with id 6, the last line. Its position changes as lines come and
    // go above it, but its id must not.
    const QTextBlock caretBlock = editor.textView()->document()->findBlockByNumber(5);
    editor.textView()->setSelectedRange({caretBlock.position(), 0});
    QCoreApplication::processEvents();
    ASSERT_EQ(view->currentSceneLabel(), u"Scene 3"_s);

    using Elements = QList<ScreenplayElement>;
    // Each edit works on the result of the one before, so the indices fit this order only. The
    // scene numbers run 3, 2, 3, 4, 5, 5, 4, then no scene, then 2. After the heading inserted at
    // the top, the caret's line is at index 6, and it is alone in the script once everything above
    // is deleted.
    const QList<std::pair<const char*, std::function<void(Elements&)>>> edits = {
        {"a letter typed in the caret's line", [](Elements& e) { e[5].setText(e[5].text() + u"x"_s); }},
        {"a heading above turned into an action", [](Elements& e) { e[1].setTypeName(u"action"_s); }},
        {"an action above turned into a heading", [](Elements& e) { e[2].setTypeName(u"scene"_s); }},
        {"a line above put in place of another, a heading for an action",
         [](Elements& e) { e[0] = ScreenplayElement(20, u"scene"_s, u"EXT. YARD - DAY"_s); }},
        {"a heading inserted at the top",
         [](Elements& e) { e.insert(0, ScreenplayElement(21, u"scene"_s, u"INT. CELLAR"_s)); }},
        {"a letter typed again", [](Elements& e) { e[6].setText(e[6].text() + u"y"_s); }},
        {"the line above the caret deleted", [](Elements& e) { e.removeAt(5); }},
        {"everything above the caret deleted", [](Elements& e) { e.remove(0, 5); }},
        {"headings put back above it",
         [](Elements& e) {
             e.insert(0, ScreenplayElement(22, u"scene"_s, u"INT. A"_s));
             e.insert(1, ScreenplayElement(23, u"scene"_s, u"INT. B"_s));
         }},
    };
    for (const auto& [what, edit] : edits) {
        Elements elements = m_document.model().elements;
        edit(elements);
        m_document.replaceElements(elements);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->currentSceneLabel(),
                  SceneLabelCases::counted(m_document.model().elements, session.selectedElementID()))
            << what;
    }
    // The expected label is counted from the session's own selection, so it would agree even if
    // the caret had slipped to another line. This check rules that out.
    EXPECT_EQ(session.selectedElementID(), 6) << "the caret stayed in its line";
}

// The caret's scene and the board's scene count follow each change of the elements by the stretch it
// replaced: after every change of the table (an edit, its undo and redo, another writer's lines, a
// restore, the writer's edits of every kind), with the caret below the change, in its stretch and above
// it, they read as a fresh count of the whole script gives them.
TEST_F(ScreenplayDocumentViewTest, TheSceneLabelAndCountFollowEveryChangeAsAFreshCountGivesThem)
{
    ScreenplayDocument document(documentServices());
    document.setInitialModel(scriptOf(DocumentChangeCases::script()));
    auto view = makeView(document);
    ScreenplayEditorSession& session = view->editorSession();
    ScreenplayDocumentEditorAdapter adapter(document);
    NativeScreenplayEditor editor(adapter, session, true);
    // Counts from the model at each call, so it holds no number of its own that could fall behind
    // the changes.
    const auto headings = [&] {
        const QList<ScreenplayElement> elements = document.model().elements;
        return int(std::count_if(elements.cbegin(), elements.cend(),
                                 [](const ScreenplayElement& e) { return e.type() == ElementType::Scene; }));
    };
    const QList<DocumentChangeCases::Change> changes = DocumentChangeCases::changes() + DocumentChangeCases::edits();
    // Fractions of the paragraph count, cut down to a whole paragraph: with 10 paragraphs they
    // give 5, 3 and 9. Staying below 1 keeps the index inside the text. The document is not reset
    // between rounds, so the later ones start from a script already changed.
    for (const double caretAt : {0.5, 0.3, 0.9}) {
        for (const DocumentChangeCases::Change& change : changes) {
            SCOPED_TRACE(change.what);
            QTextDocument* text = editor.textView()->document();
            const QTextBlock block = text->findBlockByNumber(int(text->blockCount() * caretAt));
            editor.textView()->setSelectedRange({block.position(), 0});
            QCoreApplication::processEvents();
            // Checked before the change as well, so that a failure caused by moving the caret is
            // not blamed on the change. Assertions end the test at the first mismatch, since the
            // later changes build on this one.
            ASSERT_EQ(view->currentSceneLabel(),
                      SceneLabelCases::counted(document.model().elements, session.selectedElementID()));

            change.make(document);
            QCoreApplication::processEvents();
            ASSERT_EQ(view->currentSceneLabel(),
                      SceneLabelCases::counted(document.model().elements, session.selectedElementID()))
                << "caret at " << caretAt;
            // The scene count is shown on the board only, as the second text. Page mode is
            // restored afterwards so that the next round sets its caret in the text view.
            session.setViewMode(NativeEditorViewMode::BeatBoard);
            ASSERT_EQ(view->locationTexts().value(1), PluralText::count("%n scene(s)", headings()));
            session.setViewMode(NativeEditorViewMode::Page);
        }
    }
}

TEST_F(ScreenplayDocumentViewTest, ZoomStaysWithinTheRangeOfTheViewItActsOn)
{
    auto view = makeView(m_document);
    ScreenplayEditorSession& session = view->editorSession();
    struct Case {
        NativeEditorViewMode mode;
        double from;
        double to;
        double expected;
    };
    // The page views allow 75 to 300 and the board 50 to 200. A step beyond an end stays at that
    // end, 133.7 is kept without rounding, and a zoom that is no number ends at the board's lower
    // bound of 50.
    const Case cases[] = {
        {NativeEditorViewMode::Page, 75, 65, 75},
        {NativeEditorViewMode::Page, 300, 310, 300},
        {NativeEditorViewMode::Page, 100, 50, 75},
        {NativeEditorViewMode::Normal, 100, 133.7, 133.7},
        {NativeEditorViewMode::BeatBoard, 50, 40, 50},
        {NativeEditorViewMode::BeatBoard, 200, 210, 200},
        {NativeEditorViewMode::BeatBoard, 100, qQNaN(), 50},
    };
    for (const Case& c : cases) {
        session.setViewMode(c.mode);
        view->setActiveZoom(c.from);
        view->setActiveZoom(c.to);
        EXPECT_DOUBLE_EQ(view->activeZoom(), c.expected) << c.from << " → " << c.to;
    }
    // Each view keeps its own zoom.
    session.setViewMode(NativeEditorViewMode::Page);
    // The 133.7 was set in Normal mode and is read back in Page mode, so those two share one zoom,
    // while the board rows that ran in between did not touch it. This relies on the order of the
    // rows above.
    EXPECT_DOUBLE_EQ(view->activeZoom(), 133.7);
}

TEST_F(ScreenplayDocumentViewTest, SaveHelpSaysWhereTheChangesAre)
{
    auto view = makeView(m_document);
    EXPECT_EQ(view->saveStatusHelp(), u"This screenplay has not been saved yet."_s);
    // Edits a document that has no file yet. The help must then move from "not saved" to saying
    // where the changes are kept.
    m_document.replaceElements({ScreenplayElement(1, u"scene"_s, u"INT. NEW - DAY"_s)});
    EXPECT_EQ(view->saveStatusHelp(),
              u"Your changes are kept safe on this computer and go into the file when you save."_s);

    ScreenplayDocumentServices services = documentServices();
    services.saveQueue = std::make_shared<SerialExecutor>();
    ScreenplayDocument saved(services);
    saved.setInitialModel(scriptOf({}));
    // Made before the save, so the view has to pick up the new state from its document and not
    // from how things stood when it was built.
    auto savedView = makeView(saved);
    ASSERT_TRUE(
        waitForTask(saved.save(m_folder.filePath(u"Saved.qwg"_s), {}, ScreenplayDocument::SaveOperation::SaveAs))
            .has_value());
    // Compares just the beginning, because what follows it depends on when the test runs.
    EXPECT_TRUE(savedView->saveStatusHelp().startsWith(u"Last successful save: "_s));
    EXPECT_FALSE(saved.isEdited());
}

} // namespace
