// The caret in the application's script window: Page Down and Page Up move it one screen of the window
// (with Shift, selecting), in page view and in text view, and the script scrolls with it; the caret's
// blink repaints only the caret's thin strip, not the visible text; after a long paste the window shows the
// caret at the paste's end.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <cmath>
#include <QFile>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace ScriptWindowCaretTest {

using namespace AppTest;

// A script of many screens, opened from a file in its own script window, active, the keyboard in its text.
struct OpenScript {
    QTemporaryDir folder;
    ScreenplayDocumentWindow* window = nullptr;
    ScreenplayTextView* text = nullptr;
    ScreenplayEditorScrollView* scroll = nullptr;

    void open(int lines)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. HARBOUR WALL - NIGHT"_s)};
        for (int i = 0; i < lines; ++i)
            model.elements.append(ScreenplayElement(
                i + 2, u"action"_s, u"Wave %1 breaks over the wall and runs back into the dark."_s.arg(i + 1)));
        const QString path = folder.filePath(u"Harbour.qwg"_s);
        ASSERT_TRUE(writeScript(path, model));
        ScreenplayDocument* document = openFile(path);
        ASSERT_TRUE(document);
        window = windowOf(*document);
        ASSERT_TRUE(window && window->editor());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        text = window->editor()->textView();
        scroll = window->findChild<ScreenplayEditorScrollView*>();
        ASSERT_TRUE(text && scroll);
        text->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->textLength() == textLengthOf(model.elements); }));
    }

    static qsizetype textLengthOf(const QList<ScreenplayElement>& elements)
    {
        qsizetype length = -1;
        for (const ScreenplayElement& element : elements)
            length += element.text().size() + 1;
        return length;
    }

    // The caret's middle in the scroll area's content, in pixels.
    qreal caretY() const
    {
        return text->mapTo(scroll->widget(), QPoint(0, 0)).y() + text->selectedRangeRect().center().y() * text->scale();
    }
    int screen() const { return scroll->viewport()->height(); }
    int scrolled() const { return scroll->verticalScrollBar()->value(); }
    qreal lineHeight() const { return text->selectedRangeRect().height() * text->scale(); }
    bool caretOnScreen() const { return caretY() >= scrolled() && caretY() <= scrolled() + screen(); }
};

void picture(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    savePicture(window, u"script-window-"_s + name + u".png"_s);
}

// Each screen the caret goes down or up is the window's: never the whole script at once.
void pagesOneScreenAtATime(OpenScript& script, const QString& view)
{
    ScreenplayTextView& text = *script.text;
    text.setSelectedRange({0, 0});
    script.scroll->verticalScrollBar()->setValue(0);
    const int screen = script.screen();
    ASSERT_GT(script.scroll->widget()->height(), 4 * screen) << "the script is many screens long";
    // The caret lands on a line: up to a line (and in page view the gap between two sheets) off the screen.
    const qreal slack = 2 * script.lineHeight() + (view == u"page"_s ? 24 * text.scale() : 0);

    const qreal top = script.caretY();
    QTest::keyClick(&text, Qt::Key_PageDown);
    const qreal once = script.caretY();
    EXPECT_GT(text.selectedRange().location, 0);
    EXPECT_LT(text.selectedRange().location, text.textLength())
        << view.toStdString() << ": not to the end of the script";
    EXPECT_NEAR(once - top, screen, slack) << view.toStdString();
    EXPECT_EQ(text.selectedRange().length, 0);
    EXPECT_NEAR(script.scrolled(), screen, slack) << view.toStdString() << ": the script scrolls a screen with it";
    EXPECT_TRUE(script.caretOnScreen());
    picture(*script.window, view + u"-page-down"_s);

    QTest::keyClick(&text, Qt::Key_PageDown);
    const qreal twice = script.caretY();
    EXPECT_NEAR(twice - once, screen, slack) << view.toStdString();
    EXPECT_TRUE(script.caretOnScreen());

    QTest::keyClick(&text, Qt::Key_PageUp);
    EXPECT_NEAR(twice - script.caretY(), screen, slack) << view.toStdString();
    EXPECT_TRUE(script.caretOnScreen());
    QTest::keyClick(&text, Qt::Key_PageUp);
    EXPECT_NEAR(script.caretY(), top, slack) << view.toStdString();
    EXPECT_LE(script.scrolled(), slack);

    // With Shift the screen is selected from where the caret stood.
    text.setSelectedRange({0, 0});
    QTest::keyClick(&text, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(text.textCursor().anchor(), 0);
    EXPECT_NEAR(script.caretY() - top, screen, slack) << view.toStdString();
    EXPECT_GT(text.selectedRange().length, 0);
    EXPECT_LT(text.selectedRange().length, text.textLength());
    const int selectedTo = text.textCursor().position();
    QTest::keyClick(&text, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyClick(&text, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(text.textCursor().anchor(), 0);
    EXPECT_NEAR(text.textCursor().position(), selectedTo, 80) << view.toStdString() << ": back within a line";
    picture(*script.window, view + u"-shift-page-down"_s);

    // On the last screen Page Down goes to the end, on the first Page Up to the start.
    text.setSelectedRange({text.textLength() - 3, 0});
    QTest::keyClick(&text, Qt::Key_PageDown);
    EXPECT_EQ(text.selectedRange().location, text.textLength());
    text.setSelectedRange({3, 0});
    QTest::keyClick(&text, Qt::Key_PageUp);
    EXPECT_EQ(text.selectedRange().location, 0);
}

// The viewport's first paint after each blink of the caret's timer.
class BlinkPaints : public QObject {
public:
    BlinkPaints(QWidget& viewport, QTimer& blink)
    {
        viewport.installEventFilter(this);
        connect(&blink, &QTimer::timeout, this, [this] {
            ++blinks;
            m_blinked = true;
        });
    }
    int blinks = 0;
    QList<QRegion> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && std::exchange(m_blinked, false))
            paints.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    bool m_blinked = false;
};

} // namespace ScriptWindowCaretTest

using namespace ScriptWindowCaretTest;

TEST(ScriptWindowCaret, PageDownAndPageUpMoveOneScreenInPageAndTextView)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    OpenScript script;
    ASSERT_NO_FATAL_FAILURE(script.open(400));
    for (const QString& view : {u"page"_s, u"normal"_s}) {
        app.menuCommands().action(u"viewMode."_s + view)->trigger();
        const NativeEditorViewMode mode = view == u"page"_s ? NativeEditorViewMode::Page : NativeEditorViewMode::Normal;
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.text->viewMode() == mode; }));
        SCOPED_TRACE(view.toStdString());
        pagesOneScreenAtATime(script, view);
    }
}

TEST(ScriptWindowCaret, ABlinkRepaintsOnlyTheCaretsStrip)
{
    ApplicationAssembly assembly({});
    assembly.launch();
    OpenScript script;
    ASSERT_NO_FATAL_FAILURE(script.open(60));
    ScreenplayTextView& text = *script.text;
    // The caret in the middle of a line on the first screen.
    text.setSelectedRange({40, 0});
    QWidget& viewport = *text.viewport();
    const QRect caret = [&] {
        const QRectF r = text.selectedRangeRect();
        return QRectF(r.topLeft() * text.scale(), r.size() * text.scale()).toAlignedRect();
    }();
    ASSERT_TRUE(viewport.visibleRegion().boundingRect().height() > 10 * caret.height());

    // The caret's move repaints what it must; once it has blinked twice, it blinks off and on again.
    auto* timer = text.findChild<QTimer*>(u"caretBlink"_s);
    ASSERT_TRUE(timer);
    BlinkPaints watch(viewport, *timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.blinks >= 2; }, 20000)) << "the caret blinks";
    watch.paints.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.paints.size() >= 2; }, 20000)) << "each blink paints";
    for (const QRegion& paint : watch.paints) {
        for (const QRect& rect : paint) {
            EXPECT_LE(rect.width(), caret.width() + 8)
                << "a blink repaints a strip a few pixels wide, not " << rect.width() << "×" << rect.height();
            EXPECT_LE(rect.height(), caret.height() + 8);
        }
    }
    const bool overTheCaret = std::any_of(watch.paints.cbegin(), watch.paints.cend(),
                                          [&](const QRegion& paint) { return paint.contains(caret); });
    EXPECT_TRUE(overTheCaret) << "the strip is where the caret is drawn";
    // The line's own layout draws the caret over the line's whole height, which can be more than the band
    // the page gives the line: each blink repaints all of it, or half a caret stays on the page.
    const int position = text.textCursor().position();
    const QTextBlock block = text.document()->findBlock(position);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    ASSERT_TRUE(line.isValid());
    const int drawnHeight = int(std::floor(line.height() * text.scale()));
    for (const QRegion& paint : watch.paints)
        EXPECT_GE(paint.boundingRect().height(), drawnHeight) << "the caret's whole height is repainted";
    picture(*script.window, u"caret-blink"_s);
}

// An opened script shows its first page with the caret at its start, so the first letter typed goes where
// the writer is looking, and the status bar names the page shown.
TEST(ScriptWindowCaret, AnOpenedScriptHasItsCaretAtItsStartWhereTheWindowShows)
{
    ApplicationAssembly assembly({});
    assembly.launch();
    OpenScript script;
    ASSERT_NO_FATAL_FAILURE(script.open(400));
    ScreenplayTextView& text = *script.text;
    EXPECT_EQ(text.selectedRange().location, 0) << "not at the end of the script, " << text.textLength();
    EXPECT_EQ(text.selectedRange().length, 0);
    EXPECT_EQ(script.scrolled(), 0);
    EXPECT_TRUE(script.caretOnScreen());
    QTest::keyClicks(&text, u"NIGHT. "_s);
    EXPECT_TRUE(text.document()->firstBlock().text().startsWith(u"NIGHT. "_s)) << "typed into the first line";
    EXPECT_EQ(script.scrolled(), 0);
    picture(*script.window, u"opened"_s);
}

// As soon as the script shows, its pages are all there: Ctrl+End goes to the end of the script with the view,
// and Ctrl+Home back to its top, where the first sheet shows whole above the first line, as when it opened.
TEST(ScriptWindowCaret, AtOnceAfterOpeningCtrlEndAndCtrlHomeReachTheScriptsEndAndTop)
{
    ApplicationAssembly assembly({});
    assembly.launch();
    OpenScript script;
    ASSERT_NO_FATAL_FAILURE(script.open(400));
    ScreenplayTextView& text = *script.text;
    ASSERT_EQ(script.scrolled(), 0);
    EXPECT_GT(text.pageCount(), 4) << "the pages the script fills, not one";

    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text.selectedRange().location, text.textLength());
    EXPECT_GT(script.scrolled(), 4 * script.screen());
    EXPECT_TRUE(script.caretOnScreen());

    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(text.selectedRange().location, 0);
    EXPECT_EQ(script.scrolled(), 0) << "the top of the first sheet, not the first line at the window's edge";
    EXPECT_TRUE(script.caretOnScreen());
    picture(*script.window, u"ctrl-home"_s);
}

// A long paste leaves the caret after the last pasted line, and the window shows it there.
TEST(ScriptWindowCaret, AfterALongPasteTheWindowShowsTheCaretAtItsEnd)
{
    ApplicationAssembly assembly({});
    assembly.launch();
    OpenScript script;
    ASSERT_NO_FATAL_FAILURE(script.open(3));
    ScreenplayTextView& text = *script.text;
    QString pasted;
    for (int scene = 1; scene <= 120; ++scene) {
        pasted += u"INT. LIGHTHOUSE ROOM %1 - NIGHT\n\n"_s.arg(scene);
        for (int beat = 1; beat <= 6; ++beat)
            pasted += u"The lamp turns, beat %1, and the keeper writes it down in the log.\n\n"_s.arg(beat);
    }
    QGuiApplication::clipboard()->setText(pasted);
    text.setSelectedRange({text.textLength(), 0});
    const qsizetype before = text.textLength();

    QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.textLength() > before + pasted.size() / 2; }));
    EXPECT_EQ(text.selectedRange().location, text.textLength()) << "the caret after the last pasted line";
    // The pages are counted after the paste; the canvas then grows to hold them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.scroll->widget()->height() > script.caretY(); }));

    EXPECT_GT(text.pageCount(), 40) << "a paste of many pages";
    EXPECT_GT(script.scrolled(), 4 * script.screen());
    EXPECT_TRUE(script.caretOnScreen()) << "the caret at " << script.caretY() << ", the window showing "
                                        << script.scrolled() << " to " << script.scrolled() + script.screen();
    picture(*script.window, u"after-long-paste"_s);
}
