/*
 * Shows real status and notice widgets on a shared window and checks what a writer would see and
 * can press. Most tests make a window with becomeShared(), build the widgets on it, push a made-up
 * state through refresh() and then compare the widgets with window->view(), which is the state
 * they share. Others count paint and layout events, run the hooks behind the buttons, and answer
 * the question asked before closing. The widgets are built after the window they refer to and so
 * are destroyed before it. Several tests also save a picture of the result through artifact().
 */
#include "WindowTestSupport.h"

#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Status = NativeSharedSyncStatus;
using Stop = NativeSharedStop;
using Tone = NativeSharedStatusView::Tone;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SharedStatusViews : public SharedWindowTest {};

// The three status views of one window, stacked as the document window shows them.
struct Views {
    // Held by value as the parent of the other widgets, which are allocated with new and never
    // deleted here: Qt deletes them when the frame goes.
    QWidget frame;
    NativeSharedStatusLabel* label;
    NativeSharedStatusBanner* banner;
    NativeSharedStatusBlock* block;
    QWidget* page;

    // Label, banner and page share the column, while the block lies over them outside the layout,
    // as a cover would.
    explicit Views(NativeSharedWindow& window)
    {
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        label = new NativeSharedStatusLabel(window, &frame);
        banner = new NativeSharedStatusBanner(window, &frame);
        page = new QWidget(&frame);
        page->setMinimumHeight(260);
        column->addWidget(label, 0, Qt::AlignRight);
        column->addWidget(banner);
        column->addWidget(page, 1);
        // Not added to the column, so it takes no room from the page, and its place has to be set
        // by hand below.
        block = new NativeSharedStatusBlock(window, &frame);
        frame.resize(720, 360);
        frame.show();
        // Starts 38 pixels down and is 322 high, which ends at 360, the height of the frame. The
        // strip above it, where the label sits, stays uncovered. The numbers must change along
        // with the resize above.
        block->setGeometry(0, 38, 720, 322);
        // Siblings are stacked, and the block must be on top to cover the page.
        block->raise();
    }
};

// The expected widgets are worked out from the view's tone instead of being listed per row, so
// this checks that the widgets follow the view; which view belongs to a state is not tested here.
TEST_F(SharedStatusViews, EachStatusShowsItsLabelBannerOrCard)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    Views views(*window);

    struct Case {
        const char* name;
        NativeSharedSessionState state;
    };
    // The names go into file names further down, so they must be unique and usable as such.
    const std::vector<Case> cases{
        {"A1", state(Status::saved, true, Stop::removed)},
        {"A3", state(Status::saved, true, Stop::collaborationOff)},
        {"A4", state(Status::saved, false, Stop::collaborationOff)},
        {"A5", state(Status::saved, true, Stop::signedOut)},
        {"A6", state(Status::saved, false, Stop::signedOut)},
        {"A7", state(Status::saved, true, Stop::sessionEnded)},
        {"A8", state(Status::saved, false, Stop::sessionEnded)},
        {"A9", state(Status::waitingForKey, true, std::nullopt, true)},
        {"A10-saved", state(Status::saved)},
        {"A10-offline", state(Status::offline)},
        {"A10-inTrash", state(Status::inTrash)},
        {"A10-needsUpdate", state(Status::needsUpdate)},
        {"A11", state(Status::tooLarge, false)},
        {"A12", state(Status::needsUpdate, false)},
        {"A13", state(Status::saved, false)},
    };
    // One window takes the states in turn, so each row also tests the change from the row before,
    // for instance that the card of A5 is gone for the warning of A6.
    for (const Case& c : cases) {
        window->refresh(c.state);
        drain();
        const NativeSharedStatusView& view = window->view();
        // A banner needs a notice or warning tone and a detail to show. A7 is a notice and gets
        // one, A5 is blocking and gets the card, and A10-saved is quiet and gets neither.
        const bool banner = (view.tone == Tone::notice || view.tone == Tone::warning) && view.detail;
        EXPECT_EQ(views.banner->row()->isVisible(), banner) << c.name;
        EXPECT_EQ(views.block->card()->isVisible(), view.tone == Tone::blocking) << c.name;
        // The block covers the page even while its card is hidden. Without this attribute it would
        // take the clicks meant for the page below.
        EXPECT_EQ(views.block->testAttribute(Qt::WA_TransparentForMouseEvents), view.tone != Tone::blocking) << c.name;
        EXPECT_EQ(views.label->shownLabel(), view.label) << c.name;
        // A quiet view has no detail, so the tooltip falls back to the label.
        EXPECT_EQ(views.label->toolTip(), view.detail.value_or(view.label)) << c.name;
        const bool orange = view.tone == Tone::warning || view.tone == Tone::blocking;
        // Compares two truth values, so it fails both when the warning colour is lacking and when
        // it shows on a quiet or notice view.
        EXPECT_EQ(views.label->shownColor() == sharedWarningColor(), orange) << c.name;
        // Guards the dereference of view.detail below, which is only valid when the optional holds
        // a value.
        if (banner) {
            EXPECT_EQ(views.banner->row()->text(), *view.detail) << c.name;
            EXPECT_EQ(views.banner->row()->button()->isVisible(), view.action.has_value()) << c.name;
        }
        EXPECT_TRUE(views.frame.grab().save(artifact(QStringLiteral("status-%1.png").arg(QLatin1String(c.name)))));
    }

    // Blocking to quiet: the card goes at once.
    window->refresh(state(Status::needsUpdate));
    // There is no drain() between refresh() and these checks, so the widgets must have changed by
    // the time refresh() returns.
    EXPECT_TRUE(views.block->card()->isVisible());
    window->refresh(state(Status::saved));
    EXPECT_FALSE(views.block->card()->isVisible());
    EXPECT_FALSE(views.banner->row()->isVisible());
    EXPECT_EQ(views.label->shownSymbol(), QStringLiteral("checkmark.icloud"));
    EXPECT_EQ(views.label->toolTip(), QStringLiteral("Saved"));
}

// Counts the paints of the widgets it watches, and the layouts asked of them.
class PaintCounter : public QObject {
public:
    // A widget with no events has no entry, and value() then gives 0, which is what the checks for
    // no paint rely on.
    QHash<QObject*, int> painted;
    QHash<QObject*, int> laidOut;

protected:
    // Returning false lets each event go on to its widget. Returning true would swallow the paint
    // and change the very thing being counted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched];
        if (event->type() == QEvent::LayoutRequest)
            ++laidOut[watched];
        return false;
    }
};

// Typing flips the status all the time, so the cost of a flip matters: only the label may paint,
// and its size must hold still or the bar around it would be laid out again.
TEST_F(SharedStatusViews, AQuietChangeOfStatusRepaintsTheLabelAndNotThePageUnderTheHiddenCard)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    Views views(*window);
    window->refresh(state(Status::saved));
    drain();
    // Paints everything once before the filters go in, so the first paint is not counted as part
    // of a change.
    views.frame.repaint();
    // Declared after the views, so it is destroyed first; Qt drops a filter object that no longer
    // exists.
    PaintCounter counter;
    for (QWidget* watched : {static_cast<QWidget*>(views.label), views.page, static_cast<QWidget*>(views.banner)})
        watched->installEventFilter(&counter);
    // The label's parent stands for the toolbar: a layout asked of it lays out the whole bar again.
    views.frame.installEventFilter(&counter);
    // Measured while the label reads "Saved"; it must be the same for "Saving".
    const int labelWidth = views.label->width();

    // Each keystroke of a shared script goes from saved to saving and back.
    for (const Status status : {Status::saving, Status::saved, Status::saving, Status::saved}) {
        // Only the paint counts start again each round. The layout counts add up, so a single
        // layout request in an early round fails the later ones too.
        counter.painted.clear();
        window->refresh(state(status));
        drain();
        // Paint events may still be waiting after drain(). Until the label has painted, a count of
        // 0 for the page and the banner would prove nothing.
        while (counter.painted.value(views.label) == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        const std::string shown = views.label->shownLabel().toStdString();
        EXPECT_EQ(views.label->shownLabel(), window->view().label);
        EXPECT_EQ(counter.painted.value(views.page), 0) << shown;
        EXPECT_EQ(counter.painted.value(views.banner), 0) << shown;
        EXPECT_EQ(counter.laidOut.value(&views.frame), 0) << shown;
        EXPECT_EQ(views.label->width(), labelWidth) << shown;
        // Nothing of the word clipped.
        EXPECT_GE(views.label->width(),
                  6 + 16 + 5 + views.label->fontMetrics().horizontalAdvance(views.label->shownLabel()) + 6)
            << shown;
    }
    EXPECT_TRUE(views.frame.grab().save(artifact(QStringLiteral("status-saved-after-saving.png"))));
}

// The tone decides where the button is: inTrash is a warning, so it is in the banner, while
// needsUpdate and signedOut block and have it in the card.
TEST_F(SharedStatusViews, StatusButtonsDoWhatTheySay)
{
    int library = 0, updates = 0, signIn = 0;
    // Set before the window exists, unlike the two hooks below, so both orders are covered.
    hooks->showLibrary = [&library] { ++library; };

    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    Views views(*window);
    // Hooks filled in after the window was made reach it too.
    hooks->checkForUpdates = [&updates] { ++updates; };
    hooks->askToSignIn = [&signIn] { ++signIn; };

    window->refresh(state(Status::inTrash));
    // ASSERT stops the test before a button with another title is clicked.
    ASSERT_EQ(views.banner->row()->button()->text(), QStringLiteral("Go to library"));
    views.banner->row()->button()->click();
    EXPECT_EQ(library, 1);
    // The editor stays usable under an orange banner.
    EXPECT_TRUE(window->editable());

    window->refresh(state(Status::needsUpdate));
    ASSERT_EQ(views.block->button()->text(), QStringLiteral("Check for Updates"));
    views.block->button()->click();
    EXPECT_EQ(updates, 1);

    window->refresh(state(Status::saved, true, Stop::signedOut));
    ASSERT_EQ(views.block->button()->text(), QStringLiteral("Sign In"));
    views.block->button()->click();
    EXPECT_EQ(signIn, 1);
    // Only one library button was pressed. The second call comes from one of the steps after it,
    // so leaving a blocked script can run showLibrary without that button.
    EXPECT_EQ(library, 2);
}

// The two notices are separate values on the window, each with its own row, so dismissing one must
// leave the other alone.
TEST_F(SharedStatusViews, EachNoticeIsDismissedOnItsOwnAndShowsTwoLinesAtMost)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    QWidget frame;
    auto* column = new QVBoxLayout(&frame);
    auto* editor = new NativeSharedEditorNotice(*window, &frame);
    auto* board = new NativeSharedBoardNotice(*window, &frame);
    column->addWidget(editor);
    column->addWidget(board);
    column->addStretch(1);
    frame.resize(520, 200);
    frame.show();
    EXPECT_FALSE(editor->shows());
    EXPECT_FALSE(board->row()->isVisible());

    // The sentence with its space is 56 characters; eight of them less the trimmed last space make
    // 447, far more than two lines hold in a frame 520 wide.
    const QString longText =
        QStringLiteral("That's too much text to add to a shared script at once. ").repeated(8).trimmed();
    window->setEditorNotice(longText);
    window->boardWindow().sayCannotEdit();
    drain();
    EXPECT_TRUE(editor->row()->isVisible());
    EXPECT_EQ(board->row()->text(), QStringLiteral("Cards can be changed once you can edit this script."));
    EXPECT_EQ(editor->row()->symbolName(), QStringLiteral("doc.on.clipboard"));
    EXPECT_EQ(board->row()->symbolName(), QStringLiteral("rectangle.grid.2x2"));
    EXPECT_NE(editor->row()->shownText(), longText);
    // 0x2026 is the ellipsis character: the row shows a shortened text, while the notice on the
    // window stays whole.
    EXPECT_TRUE(editor->row()->shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(frame.grab().save(artifact(QStringLiteral("notices.png"))));

    // The click clears the notice on the window itself, and the row hides as a result.
    editor->row()->button()->click();
    EXPECT_FALSE(window->editorNotice());
    EXPECT_FALSE(editor->row()->isVisible());
    EXPECT_TRUE(window->boardNotice());
    board->row()->button()->click();
    EXPECT_FALSE(window->boardNotice());
    // The board notice is said once per window.
    window->boardWindow().sayCannotEdit();
    EXPECT_FALSE(window->boardNotice());
}

// The close question, asked when closing would lose the text of a removed script only this window holds.
TEST_F(SharedStatusViews, TheCloseQuestionAsksAndEachAnswerDoesWhatItSays)
{
    // Cancel comes first and Close second. Closing ends the session, which then has to be opened
    // again.
    for (const bool closing : {false, true}) {
        auto doc = document(true);
        const auto window =
            NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
        doc->makeWindowControllers();
        ASSERT_FALSE(doc->windows().main().isEmpty());
        auto* shown = qobject_cast<QWidget*>(doc->windows().main().first());
        shown->resize(900, 600);
        shown->show();
        // The order matters: the window first learns that the store is not durable, and the
        // removal after it then keeps the text instead of clearing it. Without kept text there
        // would be no question.
        window->refresh(state(Status::saved, false));
        window->refresh(state(Status::saved, true, Stop::removed));

        // Stays empty while the question is open, so no answer yet can be told from an answer of
        // false.
        std::optional<bool> answer;
        // The lambda takes parameters and captures nothing. A coroutine copies its parameters into
        // its frame, but captures live in the lambda object, which is gone at the end of this
        // statement while canClose() is still waiting.
        auto asking = [](ScreenplayDocument* doc, std::optional<bool>& answer) -> QCoro::Task<void> {
            answer = co_await doc->canClose();
        }(doc.get(), answer);
        QMessageBox* box = nullptr;
        // The predicate also stores the box it finds, for use after the wait. Finding it with
        // findChild() proves that it belongs to the document's window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shown->findChild<QMessageBox*>()) && box->isVisible(); }));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), QStringLiteral("Some changes can't be kept by this computer. Close anyway?"));
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QStringList titles;
        for (QAbstractButton* button : buttons)
            titles.append(button->text());
        EXPECT_TRUE(titles.contains(QStringLiteral("Close")) && titles.contains(QStringLiteral("Cancel")));
        // Both rounds would write the same file, so only the Cancel round does.
        if (!closing)
            EXPECT_TRUE(box->grab().save(artifact(QStringLiteral("close-question.png"))));
        for (QAbstractButton* button : buttons) {
            if (button->text() == (closing ? QStringLiteral("Close") : QStringLiteral("Cancel")))
                button->click();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
        EXPECT_FALSE(box && box->isVisible());
        EXPECT_EQ(*answer, closing);
        EXPECT_EQ(window->isClosing(), closing);
        // The kept text goes only when the window closes.
        EXPECT_EQ(doc->model().elements.isEmpty(), closing);
        if (closing) {
            EXPECT_TRUE(session->isClosed());
            // The next round opens the script again.
            auto opened = waitForTask(engines->openSession(sharedRow(ScriptId), ada.userId));
            ASSERT_TRUE(opened);
            // Puts the newly opened session in the fixture, in place of the closed one.
            session = opened->session;
        } else {
            waitForTask(window->close());
        }
        doc->close();
    }
}

} // namespace
