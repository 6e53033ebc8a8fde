// Shared scripts in the application as main assembles it. The writer's other computer (the shared harness,
// same account and account key) shares a script first; the application then lists it, opens it and works
// on it against the reference service, with fakes only at the application's edges.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryRowDelegate.h"
#include "library/LibraryRowModel.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "listen/model/NativeListenModel.h"
#include "navigator/InspectorPane.h"
#include "platform/PluralText.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"
#include "settings/window/NativeSettingsView.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "shared_library_views/NativeSharedWithYouView.h"
#include "crypto/E2EEBytes.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_sheet/NativeShareToolbarButton.h"
#include "shared_sheet/ShareSheetInviteArea.h"
#include "shared_window/NativeSharedSignOutRun.h"
#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "shared_window/NativeSharedWindow.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_window/PresenceAvatarsView.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"
#include "support/AccessibleNames.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeImportBanner.h"
#include "window/ScreenplayDocumentView.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/SidePanelHost.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/TitlePageWindow.h"

#include <QCoro/QCoroTask>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

const QString ScriptId = u"7b2e4c61-0d3f-4a58-9e1c-5f6a7b8c9d0e"_s;
constexpr quint32 KeySeed = 4127;
constexpr int AssemblySharedWait = 30'000;

NativeSharedLibrary& sharedLibrary()
{
    return AppTest::objects().sharedLibrary().library();
}

LibraryWindow* libraryWindow()
{
    return qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
}

const QString BensScript = u"2c4d6e80-1a3b-4c5d-8e9f-0a1b2c3d4e5f"_s;
constexpr quint32 BenSeed = 5519;

// Ben, his encryption set up at the service, shares his script with the writer and invites her, from his
// computer: `bens`, which runs while the test holds it (it wraps the script's key to her once she is on it).
void benSharesHisScript(ReferenceService& service, std::unique_ptr<SharedHarness>& bens)
{
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, ben, BenSeed));
    bens = std::make_unique<SharedHarness>(
        service.baseUrl(), SharedHarness::Writer{ben.token, ben.userId}, BensScript, BenSeed,
        SharedHarness::Clock::system,
        QStringList{u"--share"_s, u"ben@example.org"_s, u"--invite"_s, u"ada@example.org"_s});
    ASSERT_EQ(bens->ready(), u"ready"_s);
}

// The row's visible line, while the pane shows exactly one row.
bool rowShows(const NativeSharedWithYouView& pane, const QString& text)
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    const QList<QPushButton*> rows = pane.rowButtons();
    if (rows.size() != 1 || !rows.first()->isVisible())
        return false;
    for (QLabel* label : rows.first()->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

const QString Waiting = u"Opens once someone else on this script has Quirewell open."_s;

// Where the cloud list's delegate draws the row at `index`, in the viewport.
LibraryRowDelegate::Layout drawnRow(QListView& list, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.widget = &list;
    option.rect = list.visualRect(index);
    auto* delegate = qobject_cast<LibraryRowDelegate*>(list.itemDelegate());
    return delegate ? delegate->layout(option, index) : LibraryRowDelegate::Layout{};
}

// Waits until the list shows a row titled `title`, whole, on screen; answers whether it does.
bool showsTitleWhole(QListView& list, const QString& title, int timeout)
{
    return QTest::qWaitFor(
        [&] {
            settle();
            if (!list.isVisible())
                return false;
            for (int row = 0; row < list.model()->rowCount(); ++row) {
                const QModelIndex index = list.model()->index(row, 0);
                const QRect rect = list.visualRect(index);
                if (index.data().toString() == title && list.viewport()->rect().contains(rect)
                    && drawnRow(list, index).titleText == title)
                    return true;
            }
            return false;
        },
        timeout);
}

class AssemblyShared : public ::testing::Test {
protected:
    // The writer's other computer shares the script, then closes it.
    void shareFromOtherComputer()
    {
        SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }

    // Launched, signed in with the account key unlocked.
    void launchUnlocked()
    {
        assembly.launch();
        ASSERT_TRUE(AppTest::signedInAndUnlocked(AssemblySharedWait));
    }

    // The library window at 1100 × 720 showing the cloud list.
    static LibraryWindow* onCloudList()
    {
        LibraryWindow* library = libraryWindow();
        if (!library)
            return nullptr;
        library->resize(1100, 720);
        library->view().select(LibrarySource::cloud());
        return library->view().cloudPane() ? library : nullptr;
    }

    // The library window at 1100 × 720 showing "Shared with you", once the library offers it.
    LibraryWindow* onSharedWithYou()
    {
        LibraryWindow* library = libraryWindow();
        if (!library)
            return nullptr;
        library->resize(1100, 720);
        if (!QTest::qWaitFor([&] { return library->view().showsSharedWithYou(); }, AssemblySharedWait))
            return nullptr;
        library->view().select(LibrarySource::sharedWithYou());
        return library;
    }

    // Launched, signed in with the account key unlocked, and the shared script listed.
    void launchUntilListed()
    {
        ASSERT_NO_FATAL_FAILURE(launchUnlocked());
        // The library window first showed while the account was still being restored; the list follows the
        // account once it is there.
        ASSERT_TRUE(libraryWindow());
        ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId).has_value(); }, AssemblySharedWait));
    }

    // Opens the listed script as a click on its row does; its shared window once it shows the script.
    NativeSharedWindow* openShared()
    {
        AppTest::objects().sharedLibrary().open({ScriptId, {}, {}, false});
        NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
        NativeSharedWindow* window = nullptr;
        const bool bound = QTest::qWaitFor(
            [&] {
                const QList<DocumentSharedWindow*> windows = coordinator.sharedWindows();
                window = windows.isEmpty() ? nullptr : dynamic_cast<NativeSharedWindow*>(windows.first());
                return window && window->binding() && window->editable() && documentWindow(*window);
            },
            AssemblySharedWait);
        return bound ? window : nullptr;
    }

    static ScreenplayDocumentWindow* documentWindow(const NativeSharedWindow& window)
    {
        ScreenplayDocument* document = window.document();
        if (!document || document->windows().main().isEmpty())
            return nullptr;
        return qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().first());
    }

    // The shared window's text, active and with the keyboard, ready for typing; null when there is none.
    static ScreenplayTextView* typingIn(ScreenplayDocumentWindow* shown)
    {
        auto* text = shown ? shown->findChild<ScreenplayTextView*>() : nullptr;
        if (!text)
            return nullptr;
        shown->activateWindow();
        text->setFocus();
        return text;
    }

    bool metaPut()
    {
        for (const ReferenceService::LoggedRequest& request : service.requestLog()) {
            if (request.method == "PUT" && request.path == "/api/shared-documents/" + ScriptId.toUtf8() + "/meta")
                return true;
        }
        return false;
    }

    // The widget shows `text` in full: on screen, and as wide as the text needs.
    static void expectShown(QWidget& within, const QString& text)
    {
        QList<QWidget*> holders;
        for (QLabel* label : within.findChildren<QLabel*>())
            if (label->text() == text)
                holders.append(label);
        if (auto* button = qobject_cast<QPushButton*>(&within); button && button->text() == text)
            holders.append(button);
        ASSERT_FALSE(holders.isEmpty()) << text.toStdString();
        for (QWidget* holder : holders) {
            EXPECT_TRUE(holder->isVisible()) << text.toStdString();
            EXPECT_LE(holder->sizeHint().width(), holder->width()) << text.toStdString();
            EXPECT_GE(holder->height(), holder->fontMetrics().height()) << text.toStdString();
        }
    }

    // The script's owner turns Listen and Analysis off: from now on the service refuses them for the script.
    void turnListenAndAnalysisOffAtTheService()
    {
        ASSERT_LT(service.sendJson("POST", "/__control/listen", {{u"offSharedDocument"_s, ScriptId}}).status, 300);
        service.clearLog();
    }

    // After the service refused Listen or Analysis for the script at `path`: the tools are hidden, the open
    // pane closes, the Analysis button is gone and the banner says why; dismissed, the banner goes and the
    // tools stay hidden. Pictures of both, named after `picture`.
    void expectToolsTurnedOff(ScreenplayDocumentWindow& shown, const QByteArray& path, const QString& picture)
    {
        ScreenplayDocumentView& view = *shown.view();
        DocumentSharedTools& tools = view.sharedTools();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tools.hidden(); }, AssemblySharedWait));
        bool asked = false;
        for (const ReferenceService::LoggedRequest& request : service.requestLog())
            asked = asked || request.path == path;
        EXPECT_TRUE(asked) << "the refusal came from the service";
        const QString notice = QString::fromLatin1(ScreenplayDocumentView::toolsTurnedOffNotice);
        EXPECT_EQ(tools.notice(), notice);
        EXPECT_EQ(view.inspectorPane(), std::nullopt);
        EXPECT_FALSE(view.toolbarState().analysis.present);
        NativeImportBanner* banner = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                banner = nullptr;
                for (NativeImportBanner* each : shown.findChildren<NativeImportBanner*>())
                    if (each->accessibleName() == notice && each->isVisible())
                        banner = each;
                return banner != nullptr;
            },
            AssemblySharedWait));
        // All of the sentence shows, beside its Dismiss button.
        EXPECT_EQ(banner->shownText(), notice);
        QPushButton* dismiss = nullptr;
        for (QPushButton* button : banner->findChildren<QPushButton*>())
            if (button->text() == u"Dismiss"_s)
                dismiss = button;
        ASSERT_TRUE(dismiss);
        expectShown(*dismiss, dismiss->text());
        // The side panel slides out, then goes.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shown.findChildren<SidePanelHost*>().isEmpty(); }, AssemblySharedWait));
        settle();
        ASSERT_TRUE(shown.grab().save(artifact(picture + u".png"_s)));
        // Asked again, the Analysis pane stays shut.
        view.toggle(InspectorPane::Analysis);
        EXPECT_EQ(view.inspectorPane(), std::nullopt);

        QTest::mouseClick(dismiss, Qt::LeftButton);
        EXPECT_EQ(tools.notice(), std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                for (NativeImportBanner* each : shown.findChildren<NativeImportBanner*>())
                    if (each->accessibleName() == notice)
                        return false;
                return true;
            },
            AssemblySharedWait));
        EXPECT_TRUE(tools.hidden());
        ASSERT_TRUE(shown.grab().save(artifact(picture + u"-dismissed.png"_s)));
    }

    ReferenceService service;
    ApplicationAssembly assembly{{.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed}};
};

} // namespace

// What the writer types into an open shared script goes out, sealed, as its title, page and word counts:
// the rows of everyone on the script follow them.
TEST_F(AssemblyShared, AnOpenSharedScriptsCountsReachItsRows)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    const qint64 wordsBefore = listed(ScriptId)->words;
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    const qint64 counted = document->model().stats.words;
    ScreenplayTextView* text = typingIn(shown);
    ASSERT_TRUE(text);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, u" Thunder rolls over the harbour."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->model().stats.words >= counted + 5; }, AssemblySharedWait));
    const qint64 words = document->model().stats.words;
    service.clearLog();

    // Closing the script sends its newest summary at once.
    shown->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return metaPut(); }, AssemblySharedWait));
    waitForTask(AppTest::objects().sharedLibrary().refreshNow());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return listed(ScriptId) && listed(ScriptId)->words == words; }, AssemblySharedWait))
        << "listed " << (listed(ScriptId) ? listed(ScriptId)->words : -1) << ", typed " << words;
    EXPECT_GT(words, wordsBefore);
    EXPECT_EQ(listed(ScriptId)->title, u"Harbour Lights"_s);
    EXPECT_GE(listed(ScriptId)->pages, 1);
}

// At its narrowest a shared script's window still shows every toolbar item's label whole: its toolbar holds
// Share and Changes beside the rest, more than the room the window keeps for its column.
TEST_F(AssemblyShared, AtItsNarrowestASharedScriptsToolbarShowsEveryLabelWhole)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    ASSERT_TRUE(shown && shown->toolbar());
    const auto clipped = [&] {
        QStringList cut;
        for (NativeToolbarActionLabel* item : shown->toolbar()->findChildren<NativeToolbarActionLabel*>())
            if (item->isVisible() && item->width() < item->sizeHint().width())
                cut.append(item->text());
        return cut;
    };
    shown->resize(1, shown->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->width() == shown->minimumWidth() && clipped().isEmpty(); },
                                AssemblySharedWait))
        << "at " << shown->width() << " px: " << clipped().join(u", "_s).toStdString();
    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(shown->grab().save(folder + u"/shared-script-window-narrowest.png"_s));
}

// Spaces typed into a character cue of a shared script stay while the writer types the name, as in a
// script of this computer: the lines drawn back from the shared document keep the blank before the caret,
// and leaving the cue tidies a blank left at its end away.
TEST_F(AssemblyShared, SpacesTypedIntoACueOfASharedScriptStay)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    ScreenplayTextView* text = typingIn(shown);
    ASSERT_TRUE(text);
    const qsizetype cue = document->model().elements.size();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClicks(text, u"mary"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"Hi."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->model().elements.size() == cue + 2; }, AssemblySharedWait));

    // Back at the end of the cue, a key at a time with the shared document's answers between them: each
    // key's send has landed and the shared document's lines after it are drawn back before the next key.
    const std::shared_ptr<NativeSharedEditorBinding> binding = window->binding();
    ASSERT_TRUE(binding);
    const auto drawnBack = [&] {
        return !binding->hasUnsent() && !binding->inFlight() && binding->latest().serial >= binding->landedSerial()
            && binding->renderedHeads() == binding->latest().heads;
    };
    ASSERT_TRUE(QTest::qWaitFor(drawnBack, AssemblySharedWait));
    QTest::keyClick(text, Qt::Key_Up);
    QTest::keyClick(text, Qt::Key_End);
    for (const QChar typed : u" ann lee "_s) {
        QSignalSpy landed(binding.get(), &NativeSharedEditorBinding::flightEnded);
        QTest::keyClicks(text, QString(typed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !landed.isEmpty() && drawnBack(); }, AssemblySharedWait))
            << "after '" << QString(typed).toStdString()
            << "': " << qPrintable(document->model().elements.at(cue).text());
    }
    EXPECT_EQ(document->model().elements.at(cue).text(), u"MARY ANN LEE "_s);
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return document->model().elements.at(cue).text() == u"MARY ANN LEE"_s; },
                                AssemblySharedWait))
        << qPrintable(document->model().elements.at(cue).text());
    EXPECT_EQ(document->model().elements.at(cue + 1).text(), u"Hi."_s);
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-cue-spaces.png"_s)));
}

// A shared script opened and closed again without an edit keeps its counts: the summary it sends is the
// script's own, not that of an uncounted one.
TEST_F(AssemblyShared, ASharedScriptOpenedAndClosedWithoutAnEditKeepsItsCounts)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    // The script holds words: they are counted once it shows, with nothing typed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->model().stats.words > 0; }, AssemblySharedWait))
        << "counted " << document->model().stats.words << " words of " << document->model().elements.size() << " lines";
    const QuirewellStats counted = document->model().stats;
    service.clearLog();

    documentWindow(*window)->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return metaPut(); }, AssemblySharedWait));
    waitForTask(AppTest::objects().sharedLibrary().refreshNow());
    ASSERT_TRUE(listed(ScriptId));
    EXPECT_EQ(listed(ScriptId)->words, counted.words);
    EXPECT_EQ(listed(ScriptId)->pages, counted.pages);
    EXPECT_GE(listed(ScriptId)->pages, 1);
    EXPECT_EQ(listed(ScriptId)->title, u"Harbour Lights"_s);
}

// This computer's record of the script was damaged while the script was closed (a few bytes of its sealed
// snapshot changed on disk). Opened again, the script reads from the service, the damaged record is kept
// beside under another name, byte for byte, and the window says what happened above the editor.
TEST_F(AssemblyShared, ADamagedLocalRecordIsSetAsideAndTheWindowSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    const auto lines = [](const ScreenplayDocument& document) {
        QStringList texts;
        for (const ScreenplayElement& element : document.model().elements)
            texts.append(element.text());
        return texts;
    };
    const QStringList script = lines(*window->document());
    ASSERT_FALSE(script.join(QString()).isEmpty());
    EXPECT_EQ(window->editorNotice(), std::nullopt);
    const QString records = NativeSharedEngines::storeDirectory(assembly.userId()) + u"/Records"_s;
    const QString record = records + u'/' + ScriptId + u".json"_s;
    documentWindow(*window)->close();
    std::shared_ptr<NativeSharedEngines> sessions = AppTest::objects().cloudSync().sharedEngines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions->heldSessions().isEmpty() && QFileInfo::exists(record); },
                                AssemblySharedWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !sessions->isClosing({assembly.userId(), ScriptId});
        },
        AssemblySharedWait));

    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray damaged = file.readAll();
    const qsizetype at = damaged.indexOf("\"snapshotCt\":\"");
    ASSERT_GE(at, 0);
    const qsizetype middle = at + 14 + (damaged.indexOf('"', at + 14) - at - 14) / 2;
    for (qsizetype i = middle; i < middle + 8; ++i)
        damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(damaged), damaged.size());
    file.close();

    window = openShared();
    ASSERT_TRUE(window);
    EXPECT_EQ(lines(*window->document()), script) << "the script was read again from the service";
    const QString told = QString::fromLatin1(NativeSharedWindow::recordSetAsideNotice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->editorNotice() == told; }, AssemblySharedWait));
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    ASSERT_TRUE(shown);
    shown->resize(1100, 760);
    NativeSharedEditorNotice* notice = shownEditorNotice(*shown);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->row()->shownText(), told) << "the whole sentence shows";
    EXPECT_EQ(notice->row()->symbolName(), u"info.circle"_s);
    ASSERT_TRUE(shown->grab().save(artifact(u"record-set-aside-window.png"_s)));

    const QStringList aside = QDir(records).entryList({ScriptId + u".json.unusable-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(records + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "the writer's bytes are kept as they were";

    // Dismissed, it goes and stays gone.
    QTest::mouseClick(notice->row()->button(), Qt::LeftButton);
    EXPECT_EQ(window->editorNotice(), std::nullopt);
}

// The window's Listen and Analysis tools follow the shared script. Its owner turns them off while the writer
// listens with the studio voices: the service refuses the next passage for this script, and the window takes
// the refusal from its Listen player: the Listen pane closes, the Analysis button goes, and a banner says why.
TEST_F(AssemblyShared, AListenTheServiceRefusesForTheSharedScriptClosesItsPaneAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    shown->resize(1200, 760);
    ScreenplayDocumentView* view = shown->view();
    ASSERT_TRUE(view);
    DocumentSharedTools& tools = view->sharedTools();
    ASSERT_FALSE(tools.hidden());
    ASSERT_TRUE(view->toolbarState().analysis.present);
    view->toggle(InspectorPane::Listen);
    ASSERT_EQ(view->inspectorPane(), InspectorPane::Listen);
    auto* listen = dynamic_cast<NativeListenModel*>(&view->listenModel());
    ASSERT_TRUE(listen) << "the application's Listen model";
    const QList<ScreenplayElement> elements = window->document()->model().elements;
    waitForTask(listen->choose(NativeListenModel::Engine::studio, elements));
    ASSERT_EQ(listen->phase().kind, NativeListenModel::Phase::Kind::ready) << listen->phase().message.toStdString();
    turnListenAndAnalysisOffAtTheService();
    QSignalSpy changes(&tools, &DocumentSharedTools::hiddenChanged);

    waitForTask(listen->play(elements, std::nullopt));

    ASSERT_NO_FATAL_FAILURE(expectToolsTurnedOff(*shown, "/api/listen/chunk", u"shared-listen-refused"_s));
    EXPECT_EQ(changes.count(), 1);
    // The studio voices are no longer offered: the model goes back to this computer's voices.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listen->studioAllowed(); }, AssemblySharedWait));
}

// The same refusal reaching the window through its Analysis model: the writer opens the Analysis pane of the
// shared script after its owner turned the tools off, the service refuses the script's overview, and the
// pane closes under the banner.
TEST_F(AssemblyShared, AnAnalysisTheServiceRefusesForTheSharedScriptClosesItsPaneAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    shown->resize(1200, 760);
    ScreenplayDocumentView* view = shown->view();
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->sharedTools().hidden());
    turnListenAndAnalysisOffAtTheService();
    QSignalSpy changes(&view->sharedTools(), &DocumentSharedTools::hiddenChanged);

    view->toggle(InspectorPane::Analysis);

    ASSERT_NO_FATAL_FAILURE(expectToolsTurnedOff(*shown, "/api/intelligence/analysis", u"shared-analysis-refused"_s));
    EXPECT_EQ(changes.count(), 1);
}

namespace assembly_shared_rows {

// The script's row in the writer's listing at the service, as every member's list fetches it.
QJsonObject serviceRow(ReferenceService& service, const ReferenceService::Account& writer, const QString& id)
{
    const ReferenceService::Reply listing =
        service.send("GET", "/api/shared-documents", {}, {{"Authorization", "Bearer " + writer.token.toUtf8()}});
    for (const QJsonValue& row : listing.json().value(u"shared"_s).toArray())
        if (row.toObject().value(u"id"_s).toString() == id)
            return row.toObject();
    return {};
}

// The title-page window of the document, once it shows.
TitlePageWindow* titlePageWindow(const ScreenplayDocument& document)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<TitlePageWindow*>(widget);
        if (window && window->isVisible() && window->document() == &document)
            return window;
    }
    return nullptr;
}

} // namespace assembly_shared_rows

// The writer renames the open shared script on its title page, opened from the script's window. The sealed
// summary goes out with the new title, and the rows of everyone on the script follow it: her cloud list
// shows it once the service tells her list of the change, and Ben's row at the service holds the very
// summary her list opened.
TEST_F(AssemblyShared, ANewTitleOnTheTitlePageReachesTheRowsOfEveryoneOnTheScript)
{
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    {
        SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system,
                            {u"--share"_s, u"ada@example.org"_s, u"--invite"_s, u"ben@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    // Ben's list claims the invite: he is on the script.
    ASSERT_EQ(assembly_shared_rows::serviceRow(service, ben, ScriptId).value(u"id"_s).toString(), ScriptId);
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId)->title == u"Harbour Lights"_s; }, AssemblySharedWait));
    LibraryWindow* library = libraryWindow();
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));

    service.clearLog();
    assembly.app().menuCommands().action(u"titlePage"_s)->trigger();
    TitlePageWindow* titlePage = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (titlePage = assembly_shared_rows::titlePageWindow(*document)) != nullptr; }, AssemblySharedWait));
    InlineTitlePageField* field = nullptr;
    for (InlineTitlePageField* each : titlePage->findChildren<InlineTitlePageField*>())
        if (each->accessibleName() == u"Title page title"_s)
            field = each;
    ASSERT_TRUE(field);
    titlePage->activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, u"Kitchen Night"_s);
    ASSERT_EQ(document->model().meta.title, u"Kitchen Night"_s);
    ASSERT_TRUE(titlePage->grab().save(artifact(u"shared-title-page-renamed.png"_s)));

    // Opening the script put the library window away; the writer shows it again.
    assembly.app().menuCommands().action(u"showLibrary"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->isVisible(); }, AssemblySharedWait));
    library->view().select(LibrarySource::cloud());
    // The summary goes out while the script stays open, and the service's word of it refreshes the list.
    ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId) && listed(ScriptId)->title == u"Kitchen Night"_s; },
                                AssemblySharedWait * 2))
        << "listed as " << (listed(ScriptId) ? listed(ScriptId)->title.toStdString() : std::string("nothing"));
    EXPECT_TRUE(metaPut());
    CloudLibraryView* pane = library->view().cloudPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(showsTitleWhole(*pane->list(), u"Kitchen Night"_s, AssemblySharedWait));
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-renamed.png"_s)));

    const QJsonObject hers = assembly_shared_rows::serviceRow(service, {assembly.token(), assembly.userId()}, ScriptId);
    const QJsonObject his = assembly_shared_rows::serviceRow(service, ben, ScriptId);
    ASSERT_FALSE(hers.value(u"metaCt"_s).toString().isEmpty());
    EXPECT_EQ(his.value(u"metaCt"_s), hers.value(u"metaCt"_s));
    EXPECT_EQ(his.value(u"metaAuthorId"_s).toString(), assembly.userId());
}

// The writer invites Ben from the shared script's Share button, then closes the script. Ben opens it later on
// his computer and waits for its key: with no shared script open, the application's library seals the key
// to him and counts the wrap as "shared_wraps_sealed".
TEST_F(AssemblyShared, TheLibrarysKeyWrapToAnInvitedMemberIsCounted)
{
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, ben, BenSeed));
    {
        // Ben's computer has shared a script of his own, so his identity key is at the service.
        SharedHarness bensOwn(service.baseUrl(), {ben.token, ben.userId}, BensScript, BenSeed,
                              SharedHarness::Clock::system, {u"--share"_s, u"ben@example.org"_s});
        ASSERT_EQ(bensOwn.ready(), u"ready"_s);
    }
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    auto* share = shown->findChild<NativeShareToolbarButton*>();
    ASSERT_TRUE(share);
    QAbstractButton* press = nullptr;
    for (QAbstractButton* button : share->findChildren<QAbstractButton*>())
        if (button->toolTip() == u"Share"_s)
            press = button;
    ASSERT_TRUE(press);
    press->click();
    ShareSheetInviteEdit* field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (field = share->findChild<ShareSheetInviteEdit*>()) != nullptr && field->isVisible(); },
        AssemblySharedWait));
    field->setFocus();
    QTest::keyClicks(field, u"ben@example.org"_s);
    QPushButton* invite = nullptr;
    for (QPushButton* button : share->findChildren<QPushButton*>())
        if (button->text() == u"Invite"_s && button->isVisible())
            invite = button;
    ASSERT_TRUE(invite);
    service.clearLog();
    QTest::mouseClick(invite, Qt::LeftButton);
    const QByteArray members = "/api/shared-documents/" + ScriptId.toUtf8() + "/members";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const ReferenceService::LoggedRequest& request : service.requestLog())
                if (request.method == "POST" && request.path == members)
                    return true;
            return false;
        },
        AssemblySharedWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            // Listed among the people, not as the typed address.
            const auto* typed = field->window()->findChild<ShareSheetInviteArea*>();
            for (QLabel* label : field->window()->findChildren<QLabel*>()) {
                if (label->text().contains(u"ben@example.org"_s) && label->isVisible() && typed
                    && !typed->isAncestorOf(label))
                    return true;
            }
            return false;
        },
        AssemblySharedWait));
    // The popover grows with the list: nothing at its foot is cut off.
    QWidget* popover = field->window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return popover->height() >= popover->sizeHint().height();
        },
        AssemblySharedWait));
    for (QPushButton* button : popover->findChildren<QPushButton*>())
        if (button->isVisible())
            EXPECT_LE(button->mapTo(popover, QPoint(0, button->height())).y(), popover->height())
                << button->text().toStdString();
    ASSERT_TRUE(popover->grab().save(artifact(u"shared-invited-from-share-button.png"_s)));
    press->click();
    shown->close();
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.sharedWindows().isEmpty(); }, AssemblySharedWait));
    ASSERT_TRUE(assembly.analytics().named(u"shared_wraps_sealed"_s).isEmpty()) << "Ben had not come yet";

    SharedHarness bens(service.baseUrl(), {ben.token, ben.userId}, ScriptId, BenSeed, SharedHarness::Clock::system);
    ASSERT_EQ(bens.ready(), u"ready"_s);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !assembly.analytics().named(u"shared_wraps_sealed"_s).isEmpty(); },
                                AssemblySharedWait));
    const QVariantMap sealed = own(assembly.analytics().named(u"shared_wraps_sealed"_s).first());
    EXPECT_EQ(sealed.keys(), QStringList{u"count"_s});
    EXPECT_EQ(sealed.value(u"count"_s).toLongLong(), 1);
    EXPECT_TRUE(coordinator.sharedWindows().isEmpty());
    EXPECT_NE(sharedLibrary().scheduler(), nullptr);
    // Ben's row holds the key, sealed to him by the writer.
    const QJsonObject his = assembly_shared_rows::serviceRow(service, ben, ScriptId);
    EXPECT_FALSE(his.value(u"wrappedKey"_s).toString().isEmpty());
    EXPECT_EQ(his.value(u"wrappedBy"_s).toString(), assembly.userId());
}

// Closing the library window leaves its key-wrap runs going: members invited meanwhile still get keys.
TEST_F(AssemblyShared, TheLibrarysKeyWrapRunsGoOnWhileTheLibraryWindowIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    ASSERT_TRUE(QTest::qWaitFor([] { return sharedLibrary().scheduler() != nullptr; }, AssemblySharedWait));
    LibraryWindow* library = libraryWindow();
    ASSERT_TRUE(library && library->isVisible());

    library->close();
    QCoreApplication::processEvents();

    EXPECT_FALSE(library->isVisible());
    EXPECT_NE(sharedLibrary().scheduler(), nullptr);
}

// The cloud list shows the shared notices (here a request to join the writer's script) above its rows, and
// the sentence of a shared script that failed to open below them.
TEST_F(AssemblyShared, TheCloudListShowsSharedNoticesAndAFailedOpening)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    const auto asked = service.sendJson("POST", "/__control/access-requests",
                                        {{u"documentId"_s, ScriptId}, {u"requesterId"_s, ben.userId}});
    ASSERT_LT(asked.status, 300) << asked.body.constData();
    // This computer cannot fetch the writer's identity key, which opening the script needs.
    service.addFault({.method = "GET", .path = "/api/encryption/identity-key", .count = 1000, .status = 500});
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    ASSERT_TRUE(QTest::qWaitFor([] { return !sharedLibrary().accessLines().isEmpty(); }, AssemblySharedWait));

    LibraryWindow* library = onCloudList();
    ASSERT_TRUE(library);
    CloudLibraryView* pane = library->view().cloudPane();
    ASSERT_TRUE(pane->sharedNotices());
    auto* lines = pane->sharedNotices()->findChild<NativeSharedNoticeLines*>();
    ASSERT_TRUE(lines);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return lines->isVisible() && !lines->lineTexts().isEmpty(); }, AssemblySharedWait));
    settle();
    const QString asking = lines->lineTexts().first();
    EXPECT_TRUE(asking.contains(u"Ben Okafor"_s)) << asking.toStdString();
    expectShown(*lines, asking);
    ASSERT_FALSE(lines->buttons().isEmpty());
    for (QPushButton* button : lines->buttons())
        expectShown(*button, button->text());
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-join-request.png"_s)));

    // Tab meets the notice's buttons where they are drawn: after the header's, before the list.
    ApplicationAssembly::current()->app().showLibrary();
    library->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    pane->newScreenplayButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> met;
    for (int step = 0; step < 30 && QApplication::focusWidget() != pane->list(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met.append(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), pane->list()) << "Tab comes to the list";
    QList<QWidget*> buttonsMet;
    for (QWidget* stop : std::as_const(met))
        if (qobject_cast<QPushButton*>(stop) && lines->isAncestorOf(stop))
            buttonsMet.append(stop);
    QList<QWidget*> buttons;
    for (QPushButton* button : lines->buttons())
        buttons.append(button);
    EXPECT_EQ(buttonsMet, buttons) << "each notice button, in order, before the list";
    lines->buttons().last()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-join-request-keyboard.png"_s)));

    // Under a folder filter the notices stay out of the list.
    library->view().select(LibrarySource::unfiled());
    EXPECT_FALSE(pane->sharedNotices()->isVisible());
    library->view().select(LibrarySource::cloud());

    // Without the identity key the script does not open.
    ASSERT_TRUE(pane->sharedOpenMessage());
    EXPECT_FALSE(pane->sharedOpenMessage()->isVisible());
    AppTest::objects().sharedLibrary().open({ScriptId, {}, {}, false});
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return sharedLibrary().openMessage().has_value() && !sharedLibrary().openingId(); }, AssemblySharedWait));
    settle();
    auto* message = qobject_cast<NativeSharedOpenMessage*>(pane->sharedOpenMessage());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), *sharedLibrary().openMessage());
    EXPECT_FALSE(message->text().isEmpty());
    expectShown(*message, message->text());
    // The notice lines keep their place above the list.
    expectShown(*lines, asking);
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-open-failed.png"_s)));
}

// Signed out and in again, the shared window works on a new session; the avatars of who else is here follow
// it instead of the closed one.
TEST_F(AssemblyShared, AfterSigningOutAndInThePresenceAvatarsFollowTheReopenedSession)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    const std::shared_ptr<NativeSharedSession> first = window->currentSession();
    ASSERT_TRUE(shown->findChild<PresenceAvatarsView*>());
    ASSERT_EQ(shown->findChild<PresenceAvatarsView*>()->session(), first);

    NativeAccessController& access = AppTest::objects().account().controller();
    access.signOut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !AppTest::objects().account().isSignedIn() && !AppTest::objects().sharedSignOut().current(); },
        AssemblySharedWait));
    service.setDeviceTiming(600, 1);
    access.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }, AssemblySharedWait));
    ASSERT_EQ(service.approve(*access.state().userCode, u"Test Writer"_s, u"ada@example.org"_s), 200);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AppTest::objects().account().isSignedIn() && window->currentSession() != first
                && !window->isReopening();
        },
        AssemblySharedWait));

    const QList<PresenceAvatarsView*> avatars = shown->findChildren<PresenceAvatarsView*>();
    ASSERT_FALSE(avatars.isEmpty());
    for (PresenceAvatarsView* each : avatars)
        EXPECT_EQ(each->session(), window->currentSession());
}

// Signed out with a shared script open, its window says so and offers "Sign In": pressed, it brings the
// library window and the Account settings, where she signs in.
TEST_F(AssemblyShared, AfterSigningOutTheSharedWindowsSignInShowsTheAccountSettings)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    NativeSettingsView& settings = assembly.app().settingsWindow();
    ASSERT_FALSE(settings.isVisible());

    AppTest::objects().account().controller().signOut();
    QPushButton* signIn = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            signIn = nullptr;
            for (QPushButton* button : shown->findChildren<QPushButton*>())
                if (button->text() == u"Sign In"_s && button->isVisible())
                    signIn = button;
            return signIn && !AppTest::objects().account().isSignedIn()
                && !AppTest::objects().sharedSignOut().current();
        },
        AssemblySharedWait))
        << "the window shows " << window->view().label.toStdString();
    EXPECT_EQ(window->view().label, u"Signed out"_s);
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-signed-out-sign-in.png"_s)));

    QTest::mouseClick(signIn, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isVisible(); }, AssemblySharedWait));
    EXPECT_EQ(settings.selectedTab(), NativeSettingsView::Tab::account);
    LibraryWindow* library = libraryWindow();
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(library->view().showsAccessSetup());
    ASSERT_TRUE(settings.grab().save(artifact(u"shared-signed-out-account-settings.png"_s)));
}

// When the Signed out card comes, the keyboard is on its Sign In, as on a sheet's first control: Space
// presses it at once. While the card shows, Tab passes only what the writer sees: what lies under the card
// takes no stop.
TEST_F(AssemblyShared, TheSignedOutCardHasTheKeyboardAndTabPassesNothingUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    ScreenplayTextView* text = typingIn(shown);
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, AssemblySharedWait));

    AppTest::objects().account().controller().signOut();
    NativeSharedStatusBlock* block = shown->findChild<NativeSharedStatusBlock*>();
    ASSERT_TRUE(block);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return block->shows() && block->button()->isVisible() && !AppTest::objects().sharedSignOut().current();
        },
        AssemblySharedWait))
        << "the window shows " << window->view().label.toStdString();
    QPushButton* signIn = block->button();
    ASSERT_EQ(signIn->text(), u"Sign In"_s);
    EXPECT_EQ(QApplication::focusWidget(), signIn);
    EXPECT_EQ(KeyboardFocusRing::ringed(), signIn) << "the ring shows where the keyboard is";
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-signed-out-card-keyboard.png"_s)));

    // Round the window by Tab: each stop is on screen, named, and not under the card.
    const QRect covered(block->mapTo(shown, QPoint(0, 0)), block->size());
    QStringList hidden;
    QList<QWidget*> round;
    for (int i = 0; i < 100; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (i > 0 && focus == signIn) || round.contains(focus))
            break;
        round.append(focus);
        const QRect at(focus->mapTo(shown, QPoint(0, 0)), focus->size());
        const bool onCard = focus == block || block->isAncestorOf(focus);
        if (!focus->isVisible() || (!onCard && covered.intersects(at)))
            hidden << QString::fromLatin1(focus->metaObject()->className()) + u" \""_s + focus->accessibleName()
                    + u"\""_s;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), signIn) << "Tab comes back round to Sign In";
    EXPECT_GT(round.size(), 1);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", "_s).toStdString();
    EXPECT_TRUE(QwTest::unnamedFocusables(*shown).isEmpty())
        << QwTest::unnamedFocusables(*shown).join(u", "_s).toStdString();

    // Space on the keyboard's control asks for the sign-in.
    NativeSettingsView& settings = assembly.app().settingsWindow();
    ASSERT_FALSE(settings.isVisible());
    QTest::keyClick(signIn, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isVisible(); }, AssemblySharedWait));
    EXPECT_EQ(settings.selectedTab(), NativeSettingsView::Tab::account);
}

// Signed out with the library window closed, then in again: the shared window shows the script again, titled
// and editable, and a line typed into it reaches the service, where her other computer reads it.
TEST_F(AssemblyShared, SignedOutWithTheLibraryClosedAndInAgainTheSharedWindowWorksOnTheScript)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    NativeSharedWindow* window = openShared();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    const QList<ScreenplayElement> lines = document->model().elements;
    ASSERT_FALSE(lines.isEmpty());
    if (LibraryWindow* library = libraryWindow(); library && library->isVisible())
        library->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !libraryWindow() || !libraryWindow()->isVisible(); }, AssemblySharedWait));
    ScreenplayTextView* text = typingIn(shown);
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, AssemblySharedWait));
    NativeShareToolbarButton* share = shown->findChild<NativeShareToolbarButton*>();
    ASSERT_TRUE(share);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share->isVisible(); }, AssemblySharedWait));

    NativeAccessController& access = AppTest::objects().account().controller();
    access.signOut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !AppTest::objects().account().isSignedIn() && !AppTest::objects().sharedSignOut().current()
                && window->view().label == u"Signed out"_s;
        },
        AssemblySharedWait));
    // The account's encryption status answers only after the sign-in has ended, as over a slow network:
    // the script's key is not there yet when the account is.
    service.addFault({.method = "GET", .path = "/api/encryption/account", .hold = true});
    service.setDeviceTiming(600, 1);
    access.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }, AssemblySharedWait));
    QSignalSpy signedIn(&access, &NativeAccessController::signedInAccountChanged);
    ASSERT_EQ(service.approve(*access.state().userCode, u"Test Writer"_s, u"ada@example.org"_s), 200);
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signedIn.isEmpty() && !window->isReopening(); }, AssemblySharedWait));
    ASSERT_TRUE(AppTest::objects().account().isSignedIn());
    ASSERT_EQ(service.release(), 1);

    // The text takes keys again once the view has followed the window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return !window->isReopening() && window->binding() && window->editable()
                && window->view().label != u"Signed out"_s && !text->isReadOnly();
        },
        AssemblySharedWait))
        << "the window shows " << window->view().label.toStdString();
    ASSERT_EQ(window->document(), document);
    EXPECT_EQ(document->displayName(), u"Harbour Lights"_s);
    EXPECT_TRUE(shown->windowTitle().startsWith(u"Harbour Lights"_s)) << shown->windowTitle().toStdString();
    EXPECT_EQ(document->model().elements, lines);
    EXPECT_TRUE(text->hasFocus()) << "the keyboard is back in the script, where it was before the card";
    EXPECT_TRUE(QTest::qWaitFor([&] { return share->isVisible(); }, AssemblySharedWait)) << "Share is back";
    ASSERT_EQ(typingIn(shown), text);
    EXPECT_TRUE(text->isVisibleTo(shown));
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-signed-in-again-library-closed.png"_s)));

    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, u"Ada is back after signing in."_s);
    const auto typed = [&] {
        const QList<ScreenplayElement>& now = document->model().elements;
        return !now.isEmpty() && now.last().text() == u"Ada is back after signing in."_s;
    };
    ASSERT_TRUE(QTest::qWaitFor(typed, AssemblySharedWait));
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-signed-in-again-typed.png"_s)));

    // Her other computer, signed in afresh: the sign-out ended the session it shared with.
    const ReferenceService::Account again = service.signIn(u"ada@example.org"_s);
    ASSERT_EQ(again.userId, assembly.userId());
    SharedHarness other(service.baseUrl(), {again.token, again.userId}, ScriptId, KeySeed,
                        SharedHarness::Clock::system);
    ASSERT_EQ(other.ready(), u"ready"_s);
    std::optional<QString> read;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            read = other.ask(u"text?"_s);
            return read && read->contains(u"Ada is back after signing in."_s);
        },
        AssemblySharedWait))
        << (read ? read->toStdString() : other.failed.toStdString());
}

// The library window comes on screen at launch while the account is still being restored, so the list it
// asks for then finds nobody signed in. Once the restore ends the shared script is listed, titled, in the
// cloud list on screen, and "Shared with you" joins the sidebar, without the window being shown again.
TEST_F(AssemblyShared, TheSharedListFollowsTheAccountRestoredAfterTheLibraryShowed)
{
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    assembly.launch();
    NativeAccessController& access = AppTest::objects().account().controller();
    LibraryWindow* library = libraryWindow();
    ASSERT_TRUE(library && library->isVisible());
    ASSERT_FALSE(access.hasCompletedInitialRestore()) << "the restore ended before the library showed";
    library->resize(1100, 720);
    library->view().select(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return access.hasCompletedInitialRestore() && AppTest::objects().account().isSignedIn(); },
        AssemblySharedWait));

    ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId) && listed(ScriptId)->title == u"Harbour Lights"_s; },
                                AssemblySharedWait));
    CloudLibraryView* pane = library->view().cloudPane();
    ASSERT_TRUE(pane);
    const auto shows = [&] {
        for (const CloudLibraryView::Item& item : pane->visibleItems())
            if (item.shared() && item.shared()->id == ScriptId)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(shows, AssemblySharedWait));
    EXPECT_TRUE(library->view().showsSharedWithYou());
    // The list redraws for each change the pass publishes; the rows of an earlier drawing go a turn later.
    EXPECT_TRUE(showsTitleWhole(*pane->list(), u"Harbour Lights"_s, AssemblySharedWait));
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-after-restore.png"_s)));
}

// Ben shares his script with the writer while her "Shared with you" pane is open. The pane follows the
// service's news as it comes, without the writer switching panes: the row of the invite shows, and once
// Ben's computer has wrapped the script's key to her, the row's line turns from the wait to the title.
TEST_F(AssemblyShared, AnOpenSharedWithYouPaneFollowsAnInviteAndItsKey)
{
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, ben, BenSeed));
    ASSERT_NO_FATAL_FAILURE(launchUnlocked());
    LibraryWindow* library = onSharedWithYou();
    ASSERT_TRUE(library);
    auto* pane = library->findChild<NativeSharedWithYouView*>();
    ASSERT_TRUE(pane);
    settle();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->showsEmptyState());

    SharedHarness bens(service.baseUrl(), {ben.token, ben.userId}, BensScript, BenSeed, SharedHarness::Clock::system,
                       {u"--share"_s, u"ben@example.org"_s, u"--invite"_s, u"ada@example.org"_s});
    ASSERT_EQ(bens.ready(), u"ready"_s);

    const QString title = u"Harbour Lights"_s;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rowShows(*pane, Waiting) || rowShows(*pane, title); }, AssemblySharedWait));
    EXPECT_EQ(pane->rowButtons().first()->property("entryId").toString(), BensScript);
    if (rowShows(*pane, Waiting))
        ASSERT_TRUE(library->grab().save(artifact(u"shared-with-you-waiting.png"_s)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(*pane, title); }, AssemblySharedWait));
    EXPECT_FALSE(pane->showsEmptyState());
    for (QLabel* label : pane->rowButtons().first()->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    ASSERT_TRUE(library->grab().save(artifact(u"shared-with-you-key-arrived.png"_s)));
}

// Ben shares his script with the writer; from the keyboard alone she reaches its row in "Shared with you"
// with Tab, named and ringed, the keyboard stays on it while the list is drawn anew, and Return opens it,
// as a click does.
// A script newly shared with the writer shows the unread dot in the cloud list until she opens it: opened by
// Return on its row, the dot goes, and stays gone when the list is read again from the service.
TEST_F(AssemblyShared, TheUnreadDotOfASharedScriptGoesOnceItIsOpened)
{
    std::unique_ptr<SharedHarness> bens;
    ASSERT_NO_FATAL_FAILURE(benSharesHisScript(service, bens));
    ASSERT_NO_FATAL_FAILURE(launchUnlocked());
    ASSERT_TRUE(QTest::qWaitFor([] { return listed(BensScript) && listed(BensScript)->unread; }, AssemblySharedWait))
        << "the new share is unread";
    LibraryWindow* library = onCloudList();
    ASSERT_TRUE(library);
    ApplicationAssembly::current()->app().showLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }, AssemblySharedWait));
    QListView* list = library->view().cloudPane()->list();
    QAbstractItemModel& rows = *list->model();
    const auto bensRow = [&] {
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row, 0).data(LibraryRowModel::IdRole).toString() == u"shared:"_s + BensScript)
                return rows.index(row, 0);
        return QModelIndex();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && bensRow().isValid(); }, AssemblySharedWait));
    EXPECT_TRUE(bensRow().data(LibraryRowModel::UnreadRole).toBool());
    EXPECT_FALSE(drawnRow(*list, bensRow()).unreadRect.isEmpty()) << "the dot drawn";
    settle();
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-unread-before-opening.png"_s)));

    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(bensRow());
    QTest::keyClick(list, Qt::Key_Return);
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator.sharedWindows().isEmpty() && !sharedLibrary().openingId(); },
                                AssemblySharedWait))
        << "his script opens";

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bensRow().isValid() && !bensRow().data(LibraryRowModel::UnreadRole).toBool(); },
                        AssemblySharedWait))
        << "the dot goes";
    waitForTask(sharedLibrary().refreshNow());
    EXPECT_FALSE(listed(BensScript)->unread) << "read at the service too";
    EXPECT_FALSE(bensRow().data(LibraryRowModel::UnreadRole).toBool());
    EXPECT_TRUE(drawnRow(*list, bensRow()).unreadRect.isEmpty());
    ApplicationAssembly::current()->app().showLibrary();
    settle();
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-unread-after-opening.png"_s)));
}

TEST_F(AssemblyShared, ReturnOnARowOfSharedWithYouOpensItsScript)
{
    std::unique_ptr<SharedHarness> bens;
    ASSERT_NO_FATAL_FAILURE(benSharesHisScript(service, bens));
    ASSERT_NO_FATAL_FAILURE(launchUnlocked());
    LibraryWindow* library = onSharedWithYou();
    ASSERT_TRUE(library);
    assembly.app().showLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }, AssemblySharedWait));
    auto* pane = library->findChild<NativeSharedWithYouView*>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(*pane, u"Harbour Lights"_s); }, AssemblySharedWait));
    // The pane draws its rows anew at each change the library publishes: the row is the one of Ben's script.
    const auto row = [&]() -> QPushButton* {
        for (QPushButton* button : pane->rowButtons())
            if (button->property("entryId").toString() == BensScript && button->isVisible())
                return button;
        return nullptr;
    };

    // Tab from the sidebar comes to the row, each stop on the way named for a screen reader; the row shows
    // the ring.
    QWidget* sidebar = nullptr;
    for (QWidget* each : library->findChildren<QWidget*>())
        if (each->inherits("QListWidget") && each->accessibleName() == u"Library"_s)
            sidebar = each;
    ASSERT_TRUE(sidebar);
    sidebar->setFocus(Qt::TabFocusReason);
    QStringList round;
    QStringList unnamed;
    for (int step = 0; step < 30 && (!row() || QApplication::focusWidget() != row()); ++step) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        const QString name = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
        round << QString::fromLatin1(focus->metaObject()->className()) + u" \""_s + name + u'"';
        if (name.isEmpty())
            unnamed << round.constLast();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    ASSERT_TRUE(row() && QApplication::focusWidget() == row())
        << "Tab never reaches the row: " << round.join(u" | "_s).toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << "unnamed stops: " << unnamed.join(u", "_s).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row())->text(QAccessible::Name), u"Harbour Lights"_s);
    EXPECT_EQ(KeyboardFocusRing::ringed(), row());

    // A change the library publishes meanwhile leaves the keyboard, and the ring, on the row.
    waitForTask(AppTest::objects().sharedLibrary().refreshNow());
    settle();
    ASSERT_TRUE(row());
    EXPECT_EQ(QApplication::focusWidget(), row()) << "the keyboard stays on the row of Ben's script";
    EXPECT_EQ(KeyboardFocusRing::ringed(), row());
    ASSERT_TRUE(library->grab().save(artifact(u"shared-with-you-row-keyboard.png"_s)));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            NativeSharedWindow* window = AppTest::firstSharedWindow();
            return window && window->document() && window->document()->model().id == BensScript;
        },
        AssemblySharedWait))
        << "Return on the row opens Ben's script";
}

// The notice of a script shared with the writer shows in the cloud list with its Open button; Return on
// that button, focused as Tab leaves it, opens the script as Space and a click do (outside a dialog this
// desktop's buttons passed Return on).
TEST_F(AssemblyShared, ReturnOnTheOpenButtonOfASharedNoticeOpensItsScript)
{
    std::unique_ptr<SharedHarness> bens;
    ASSERT_NO_FATAL_FAILURE(benSharesHisScript(service, bens));
    ASSERT_NO_FATAL_FAILURE(launchUnlocked());
    LibraryWindow* library = onCloudList();
    ASSERT_TRUE(library);
    assembly.app().showLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }, AssemblySharedWait));
    CloudLibraryView* pane = library->view().cloudPane();
    ASSERT_TRUE(pane->sharedNotices());
    auto* lines = pane->sharedNotices()->findChild<NativeSharedNoticeLines*>();
    ASSERT_TRUE(lines);
    const auto open = [&]() -> QPushButton* {
        for (QPushButton* button : lines->buttons())
            if (button->text() == u"Open"_s && button->isVisible() && button->isEnabled())
                return button;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return open() != nullptr; }, AssemblySharedWait)) << "the notice's Open";
    settle();
    ASSERT_TRUE(open());
    open()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), open());
    ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-shared-notice-open-keyboard.png"_s)));

    QTest::keyClick(open(), Qt::Key_Return);

    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            NativeSharedWindow* window = AppTest::firstSharedWindow();
            return window && window->document() && window->document()->model().id == BensScript;
        },
        AssemblySharedWait))
        << "Return on Open opens Ben's script";
}

// Signing out forgets the invites of the account that its scripts had not recorded yet, and only those.
TEST(AssemblySharedSignOut, SigningOutForgetsTheAccountsUnrecordedInvites)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    assembly.launch();
    NativeAccessController& access = AppTest::objects().account().controller();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return access.hasCompletedInitialRestore() && AppTest::objects().account().isSignedIn(); },
        AssemblySharedWait));
    NativeUnrecordedInvites& invites = assembly.app().assembly().unrecordedInvites();
    invites.keep(assembly.userId(), ScriptId, {u"ben@example.org"_s}, NativeInviteRole::editor);
    invites.keep(u"another-account"_s, ScriptId, {u"carl@example.org"_s}, NativeInviteRole::editor);

    access.signOut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !AppTest::objects().account().isSignedIn() && !AppTest::objects().sharedSignOut().current(); },
        AssemblySharedWait));

    EXPECT_TRUE(invites.list(assembly.userId(), ScriptId).isEmpty());
    EXPECT_EQ(invites.list(u"another-account"_s, ScriptId).size(), 1);
}

// The writer is signed in without encryption when Ben shares his script with her: its row waits, and her
// computer has no identity key to be given the script's key with. Once she sets up encryption here, the
// open pane fetches again with her account key, and after Ben's computer has wrapped the key to her the row
// shows the title, all without the pane being shown again.
TEST(AssemblySharedKeyLater, TheOpenPaneFollowsTheAccountKeyArrivingAfterTheInvite)
{
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service, .signedInAs = u"ada@example.org"_s});
    const ReferenceService::Account ben = service.signIn(u"ben@example.org"_s, u"Ben Okafor"_s);
    ASSERT_NO_FATAL_FAILURE(setUpEncryptionAtService(service, ben, BenSeed));
    assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTest::objects().account().isSignedIn(); }, AssemblySharedWait));
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->view().showsSharedWithYou(); }, AssemblySharedWait));
    library->view().select(LibrarySource::sharedWithYou());
    auto* pane = library->findChild<NativeSharedWithYouView*>();
    ASSERT_TRUE(pane);

    SharedHarness bens(service.baseUrl(), {ben.token, ben.userId}, BensScript, BenSeed, SharedHarness::Clock::system,
                       {u"--share"_s, u"ben@example.org"_s, u"--invite"_s, u"ada@example.org"_s});
    ASSERT_EQ(bens.ready(), u"ready"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(*pane, Waiting); }, AssemblySharedWait));

    ASSERT_TRUE(assembly.setUpEncryption());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowShows(*pane, u"Harbour Lights"_s); }, AssemblySharedWait));
    EXPECT_TRUE(pane->isVisible());
    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    ASSERT_TRUE(library->grab().save(folder + u"/shared-with-you-after-encryption.png"_s));
}

// As a new writer meets it: Ben shares his script with her before she has an account here; she signs in
// through the browser with the cloud list on screen, its row waits, and she sets up encryption in the sheet.
// Once her account key is there the row opens, without her switching panes or windows.
TEST(AssemblySharedKeyLater, AWriterWhoSignsInAfterTheInviteSeesTheScriptOpenOnceSheSetsUpEncryption)
{
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service});
    std::unique_ptr<SharedHarness> bens;
    ASSERT_NO_FATAL_FAILURE(benSharesHisScript(service, bens));

    assembly.launch();
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->resize(1100, 720);
    library->view().select(LibrarySource::cloud());
    NativeAccessController& access = AppTest::objects().account().controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore(); }, AssemblySharedWait));
    service.setDeviceTiming(600, 1);
    access.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }, AssemblySharedWait));
    ASSERT_EQ(service.approve(*access.state().userCode, u"Ada Lind"_s, u"ada@example.org"_s), 200);
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTest::objects().account().isSignedIn(); }, AssemblySharedWait));
    ASSERT_TRUE(QTest::qWaitFor([] { return listed(BensScript).has_value(); }, AssemblySharedWait));
    EXPECT_NE(listed(BensScript)->state, NativeOpenedShared::Kind::opened);

    ASSERT_TRUE(assembly.setUpEncryption());

    EXPECT_TRUE(QTest::qWaitFor([] { return listed(BensScript) && listed(BensScript)->title == u"Harbour Lights"_s; },
                                AssemblySharedWait));
}

// The cloud list with two shared scripts: Ben's, shared with the writer, and her own, which she put in the
// trash. Each row shows what the shared library says of it, drawn whole within the list, and a screen reader
// hears it by its title; the trashed one offers Restore, which Return on the row works: the script comes back
// from the trash. Pictures of the list wide and narrow, with the keyboard on each shared row, light and dark.
TEST_F(AssemblyShared, TheCloudListShowsSharedRowsAndARemovedOneToRestore)
{
    QAccessible::setActive(true);
    std::unique_ptr<SharedHarness> bens;
    ASSERT_NO_FATAL_FAILURE(benSharesHisScript(service, bens));
    ASSERT_NO_FATAL_FAILURE(shareFromOtherComputer());
    ASSERT_NO_FATAL_FAILURE(launchUntilListed());
    const auto trashed = service.sendJson("DELETE", "/api/shared-documents/" + ScriptId.toUtf8(), {}, assembly.token());
    ASSERT_LT(trashed.status, 300) << trashed.body.constData();
    waitForTask(sharedLibrary().refreshNow());
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return sharedLibrary().trashed().size() == 1 && listed(BensScript)
                && listed(BensScript)->state == NativeOpenedShared::Kind::opened;
        },
        AssemblySharedWait));

    LibraryWindow* library = onCloudList();
    ASSERT_TRUE(library);
    assembly.app().showLibrary();
    CloudLibraryView* pane = library->view().cloudPane();
    QListView* list = pane->list();
    QAbstractItemModel& rows = *list->model();
    const auto rowOf = [&](const QString& id) {
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row, 0).data(LibraryRowModel::IdRole).toString() == u"shared:"_s + id)
                return rows.index(row, 0);
        return QModelIndex();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list->isVisible() && rows.rowCount() == 2 && rowOf(BensScript).isValid()
                && rowOf(ScriptId).data(LibraryRowModel::RestoreRole).toBool();
        },
        AssemblySharedWait));
    settle();

    // What the shared library says of each script is what its row shows.
    const std::optional<NativeSharedLibraryEntry> bensEntry = listed(BensScript);
    ASSERT_TRUE(bensEntry);
    const QModelIndex bensRow = rowOf(BensScript);
    EXPECT_EQ(bensRow.data().toString(), bensEntry->title);
    EXPECT_EQ(bensRow.data(LibraryRowModel::UnreadRole).toBool(), bensEntry->unread);
    EXPECT_FALSE(bensRow.data(LibraryRowModel::MutedRole).toBool()) << "an opened script";
    QStringList details{PluralText::count("%n page(s)", bensEntry->pages) + u", "_s
                        + PluralText::count("%n word(s)", bensEntry->words)};
    if (bensEntry->byline)
        details.append(*bensEntry->byline);
    EXPECT_EQ(bensRow.data(LibraryRowModel::CaptionTextsRole).toStringList(), details);
    EXPECT_FALSE(bensRow.data(LibraryRowModel::TimeTextRole).toString().isEmpty());
    const QModelIndex hersRow = rowOf(ScriptId);
    EXPECT_EQ(hersRow.data(LibraryRowModel::CaptionTextsRole).toStringList(),
              QStringList{NativeSharedLibraryModel::inTheTrash});
    EXPECT_TRUE(hersRow.data(LibraryRowModel::TimeTextRole).toString().isEmpty()) << "Restore instead of the time";
    for (const QModelIndex& row : {bensRow, hersRow}) {
        SCOPED_TRACE(row.row());
        const QRect rect = list->visualRect(row);
        EXPECT_TRUE(list->viewport()->rect().contains(rect));
        const LibraryRowDelegate::Layout shown = drawnRow(*list, row);
        EXPECT_EQ(shown.titleText, row.data().toString()) << "the whole title";
        EXPECT_TRUE(rect.contains(shown.trailingRect)) << "the time or Restore whole, inside the row";
        EXPECT_LT(shown.trailingRect.right(), rect.right() - 4) << "clear of the list's ring";
    }
    EXPECT_FALSE(drawnRow(*list, hersRow).restoreRect.isEmpty());

    // A screen reader hears each row by its title, and how to restore the trashed one.
    QAccessibleInterface* shownList = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(shownList);
    for (int index = 0; index < rows.rowCount(); ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* cell =
            shownList->tableInterface() ? shownList->tableInterface()->cellAt(index, 0) : shownList->child(index);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), rows.index(index, 0).data().toString());
        EXPECT_EQ(cell->text(QAccessible::Description),
                  rows.index(index, 0) == hersRow ? CloudLibraryView::restoreDescription : QString());
    }

    const auto picture = [&](const QString& name) {
        settle();
        ASSERT_TRUE(library->grab().save(artifact(u"cloud-list-shared-"_s + name + u".png"_s)));
    };
    picture(u"wide"_s);
    list->setFocus(Qt::TabFocusReason);
    for (int row = 0; row < 2; ++row) {
        list->setCurrentIndex(rows.index(row, 0));
        picture(u"focused-"_s + QString::number(row));
    }
    library->resize(720, 720);
    picture(u"narrow"_s);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xe1));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    const QPalette light = QApplication::palette();
    QApplication::setPalette(dark);
    library->resize(1100, 720);
    picture(u"dark"_s);
    QApplication::setPalette(light);

    // Return on the trashed row restores the script: the service takes it out of the trash.
    library->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    // Given the keyboard afresh in the active window, as Tab gives it.
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(rowOf(ScriptId));
    ASSERT_EQ(KeyboardFocusRing::ringed(), list) << "the ring before";
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sharedLibrary().trashed().isEmpty() && rowOf(ScriptId).isValid()
                && !rowOf(ScriptId).data(LibraryRowModel::RestoreRole).toBool();
        },
        AssemblySharedWait))
        << "the script is back from the trash";
    // The cloud library is read again after a restore.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppTest::objects().cloudSync().cloudLibrary().isRefreshing(); },
                                AssemblySharedWait));
    // The keyboard stays on the list, on the restored row, with the ring around the list.
    settle();
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex(), rowOf(ScriptId));
    EXPECT_EQ(KeyboardFocusRing::ringed(), list);
    picture(u"restored-by-keyboard"_s);
}

// The application goes with a shared script's window open and its session reading the script's membership
// on the engine's thread. That read comes back after the application's objects are gone (blocks freed from
// its teardown on are overwritten, so a session still reaching them finds garbage): the session must touch
// none of them, and the next application in the process opens the script and edits it.
TEST(AssemblySharedQuit, ASessionStillReadingWhenTheApplicationGoesLeavesTheNextOneWhole)
{
    // Each launch's writer at a service of her own, her other computer having shared the script there.
    const auto launchAndOpen = [](ReferenceService& service, ApplicationAssembly& assembly) -> NativeSharedWindow* {
        {
            SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                                SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
            if (other.ready() != u"ready"_s)
                return nullptr;
        }
        assembly.launch();
        NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
        if (!QTest::qWaitFor(
                [&] {
                    return AppTest::objects().account().isSignedIn()
                        && encryption.status().kind == NativeEncryptionController::Status::Kind::unlocked
                        && libraryWindow() && listed(ScriptId).has_value();
                },
                AssemblySharedWait))
            return nullptr;
        AppTest::objects().sharedLibrary().open({ScriptId, {}, {}, false});
        return AppTest::boundSharedWindow(AssemblySharedWait);
    };
    const auto edges = [](ReferenceService& service) {
        return ApplicationAssembly::Edges{
            .service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed};
    };

    ReferenceService firstService;
    ASSERT_TRUE(firstService.isRunning());
    auto first = std::make_unique<ApplicationAssembly>(edges(firstService));
    ASSERT_TRUE(launchAndOpen(firstService, *first));
    const QList<std::shared_ptr<NativeSharedSession>> sessions =
        AppTest::objects().cloudSync().sharedEngines()->heldSessions();
    ASSERT_EQ(sessions.size(), 1);
    const std::weak_ptr<NativeSharedSession> firstSession = sessions.first();
    sessions.first()->scheduleReconcile();
    ASSERT_TRUE(sessions.first()->reconciling()) << "a pass is reading the membership";
    mallopt(M_PERTURB, 0xa5);
    first.reset();

    ReferenceService secondService;
    ASSERT_TRUE(secondService.isRunning());
    ApplicationAssembly second(edges(secondService));
    NativeSharedWindow* window = launchAndOpen(secondService, second);
    mallopt(M_PERTURB, 0);
    ASSERT_TRUE(window);
    if (const std::shared_ptr<NativeSharedSession> old = firstSession.lock())
        EXPECT_TRUE(old->isClosed()) << "the first application's session ended with it";
    ScreenplayDocument* document = window->document();
    auto* shown = qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().first());
    auto* text = shown ? shown->findChild<ScreenplayTextView*>() : nullptr;
    ASSERT_TRUE(text);
    shown->activateWindow();
    text->setFocus();
    const qint64 counted = document->model().stats.words;
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, u" Gulls wheel over the quay."_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return document->model().stats.words >= counted + 5; }, AssemblySharedWait));
    EXPECT_TRUE(shown->grab().save(artifact(u"shared-script-after-the-last-application-went.png"_s)));
}

// The application goes while a shared script is opening, its writer's identity key still asked of the
// service, and the next application in the process starts (blocks freed from the first one's teardown on
// are overwritten). The service then answers that it holds no identity key, so the opening publishes one:
// it must reach none of the first application's objects, and end with its session closed.
TEST(AssemblySharedQuit, AnOpeningStillAskingForTheIdentityWhenTheApplicationGoesReachesNoneOfIt)
{
    const auto edges = [](ReferenceService& service) {
        return ApplicationAssembly::Edges{
            .service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed};
    };
    ReferenceService firstService;
    ASSERT_TRUE(firstService.isRunning());
    auto first = std::make_unique<ApplicationAssembly>(edges(firstService));
    {
        SharedHarness other(firstService.baseUrl(), {first->token(), first->userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    // The application's first opening of the script, its own (the shared list's) or the test's, waits there.
    firstService.addFault({.method = "GET",
                           .path = "/api/encryption/identity-key",
                           .status = 200,
                           .body = R"({"identityKey":null})",
                           .hold = true});
    first->launch();
    NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AppTest::objects().account().isSignedIn()
                && encryption.status().kind == NativeEncryptionController::Status::Kind::unlocked && libraryWindow()
                && sharedLibrary().row(ScriptId).has_value();
        },
        AssemblySharedWait));
    const NativeSharedLibraryRow row = *sharedLibrary().row(ScriptId);
    const std::shared_ptr<NativeSharedEngines> engines = AppTest::objects().cloudSync().sharedEngines();
    QCoro::Task<NativeSharedEngines::Result> opening = engines->openSession(row, first->userId());
    ASSERT_EQ(firstService.waitForHeld(1), QStringList{u"GET /api/encryption/identity-key"_s});

    mallopt(M_PERTURB, 0xa5);
    first.reset();
    ReferenceService secondService;
    ASSERT_TRUE(secondService.isRunning());
    ApplicationAssembly second(edges(secondService));
    second.launch();
    firstService.release();
    const NativeSharedEngines::Result opened = waitForTask(opening);
    mallopt(M_PERTURB, 0);

    ASSERT_TRUE(opened) << opened.error().type().name();
    EXPECT_TRUE(opened->session->isClosed()) << "a session opened after the application went ends at once";
}

// A session the application held is signed out after the application went (blocks freed from its teardown
// on are overwritten, and the next application in the process runs): forgetting the writer's invites not
// recorded yet must reach none of the first application's objects.
TEST(AssemblySharedQuit, ASessionSignedOutAfterTheApplicationWentReachesNoneOfIt)
{
    const auto edges = [](ReferenceService& service) {
        return ApplicationAssembly::Edges{
            .service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed};
    };
    ReferenceService firstService;
    ASSERT_TRUE(firstService.isRunning());
    auto first = std::make_unique<ApplicationAssembly>(edges(firstService));
    {
        SharedHarness other(firstService.baseUrl(), {first->token(), first->userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    first->launch();
    NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AppTest::objects().account().isSignedIn()
                && encryption.status().kind == NativeEncryptionController::Status::Kind::unlocked && libraryWindow()
                && sharedLibrary().row(ScriptId).has_value();
        },
        AssemblySharedWait));
    const NativeSharedEngines::Result opened = waitForTask(
        AppTest::objects().cloudSync().sharedEngines()->openSession(*sharedLibrary().row(ScriptId), first->userId()));
    ASSERT_TRUE(opened) << opened.error().type().name();
    const std::shared_ptr<NativeSharedSession> session = opened->session;

    mallopt(M_PERTURB, 0xa5);
    first.reset();
    ReferenceService secondService;
    ASSERT_TRUE(secondService.isRunning());
    ApplicationAssembly second(edges(secondService));
    second.launch();
    waitForTask(session->signOut());
    mallopt(M_PERTURB, 0);

    EXPECT_TRUE(session->isClosed());
}
