// Listen on this computer, twice: after a reading, the panel closed and opened again finds the computer's
// voices as it did the first time.
#include "AppTestSupport.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"

#include "document/ScreenplayDocument.h"
#include "listen/model/NativeListenModel.h"
#include "listen/views/NativeListenNowPlaying.h"
#include "listen/views/NativeListenPanel.h"
#include "navigator/InspectorPane.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace listenagain {

using namespace AppTest;

// A closed panel may still be a child of the window, so visibility decides. Returns nullptr when
// none shows, which lets callers poll it.
NativeListenPanel* shownPanel(QWidget& window)
{
    for (NativeListenPanel* panel : window.findChildren<NativeListenPanel*>()) {
        if (panel->isVisible())
            return panel;
    }
    return nullptr;
}

// Matches part of a label's text and skips hidden labels, so a notice that exists but isn't on
// screen doesn't count.
bool showsText(QWidget& root, const QString& text)
{
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains(text))
            return true;
    }
    return false;
}

} // namespace listenagain

} // namespace

TEST(QuirewellListenAgain, AReadingLeavesTheVoicesOfThisComputerForTheNextOpening)
{
    using namespace listenagain;
    using Kind = NativeListenModel::Phase::Kind;
    QuirewellApp app;
    app.launch({});
    ScreenplayDocumentWindow* window = windowOf(newScreenplay(app));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onlyScriptWindow() == window; }));
    window->resize(1200, 760);
    ScreenplayDocumentView& view = *window->view();
    // The view hands out its model by a more general type; the cast gives null if the application
    // supplied another kind.
    auto* model = dynamic_cast<NativeListenModel*>(&view.listenModel());
    ASSERT_NE(model, nullptr) << "the application's Listen model";
    ASSERT_EQ(model->engine(), NativeListenModel::Engine::onDevice);
    window->activateWindow();
    // The keys below go to whichever widget has the focus, so there must be one before the first
    // is sent.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClicks(QApplication::focusWidget(), u"INT. KITCHEN - NIGHT"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"Rain on the window."_s);
    // Waits until the typing has reached the document as two elements, the heading and the action,
    // so Listen opens on the finished text.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<ScreenplayElement>& elements = view.document()->model().elements;
        return elements.size() >= 2 && elements.constLast().text().contains(u"window"_s);
    }));

    view.toggle(InspectorPane::Listen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase().kind == Kind::ready; }))
        << "the computer's voices are read";

    // One reading, to its end or to its failure for want of a sound device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPanel(*window) && shownPanel(*window)->nowPlaying(); }));
    QTest::mouseClick(shownPanel(*window)->nowPlaying()->playButton(), Qt::LeftButton);
    NativeListenPlayer& player = model->listenPlayer();
    // Leaving Idle or reporting a player error both count as started, so a computer without sound
    // can go on. A playError also ends the wait, but fails the test on the next line.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return player.status() != DocumentListenPlayer::Status::Idle || player.error() || model->playError();
    })) << "the reading starts";
    // The message is evaluated only when the assertion fails, so playError() is not dereferenced
    // while empty.
    ASSERT_FALSE(model->playError()) << model->playError()->toStdString();
    // The reading runs in real time, so it gets 60000 ms in place of the 5000 ms qWaitFor allows
    // by default.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.status() == DocumentListenPlayer::Status::Ended || player.error(); }, 60000));

    // Closed and opened again: the voices are still there.
    view.toggle(InspectorPane::Listen);
    // Confirms that the toggle closed the pane; if it were still open, the next toggle would close
    // it instead of opening it again.
    ASSERT_EQ(view.inspectorPane(), std::nullopt);
    view.toggle(InspectorPane::Listen);
    // Either outcome ends the wait. If the voices are unavailable, the test doesn't sit out the
    // timeout: it still takes its picture, then fails below with the model's own message.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->phase().kind == Kind::ready || model->phase().kind == Kind::unavailable; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPanel(*window) != nullptr; }));
    const QString folder = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + u"/listen-opened-again.png"_s));
    EXPECT_EQ(model->phase().kind, Kind::ready) << model->phase().message.toStdString();
    // Checks the screen as well as the phase, since a notice left over in the panel would mislead
    // the writer even with the model ready.
    EXPECT_FALSE(showsText(*window, QString::fromUtf8(NativeListenModel::noEnglishVoices)));
    EXPECT_TRUE(closeWithoutSaving(window));
}
