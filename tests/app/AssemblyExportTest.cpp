// Exports from the script window, as the writer makes them through the File menu: once the file is written,
// the window says which file and where, for a few seconds over the foot of the script; a cancelled panel
// says nothing.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "support/TestPaths.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayStatusBar.h"
#include "window/ScreenplayWindowContent.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace assemblyexport {

using namespace AppTest;

ScreenplayDocumentWindow* openScript(const QString& path, int actions = 1)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Ferry"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. PIER - NIGHT"_s)};
    for (int line = 0; line < actions; ++line)
        model.elements.append(ScreenplayElement(2 + line, u"action"_s, u"The ferry's horn sounds twice."_s));
    ScreenplayDocumentWindow* window = writeScript(path, model) ? windowOf(openFile(path)) : nullptr;
    if (!window)
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

QFileDialog* savePanel(QWidget* window)
{
    QFileDialog* found = nullptr;
    QTest::qWaitFor([&] {
        found = window->findChild<QFileDialog*>(u"savePanel"_s);
        return found && found->isVisible();
    });
    return found;
}

QLabel* notice(QWidget* window)
{
    for (auto* label : window->findChildren<QLabel*>(u"transientNotice"_s))
        if (label->isVisible())
            return label;
    return nullptr;
}

TEST(AssemblyExport, AFinishedExportSaysWhichFileAndWhereACancelledOneSaysNothing)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ScreenplayDocumentWindow* window = openScript(folder.filePath(u"Ferry.qwg"_s));
    ASSERT_TRUE(window);
    const QDir exports(QDir::homePath() + u"/Exports"_s);
    ASSERT_TRUE(exports.mkpath(u"."_s));
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(pictures);

    const struct {
        QString command;
        QString file;
    } cases[] = {
        {u"exportPDF"_s, u"Ferry for the producer.pdf"_s},
        {u"exportFDX"_s, u"Ferry.fdx"_s},
        {u"exportFountain"_s, u"Ferry.fountain"_s},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command.toStdString());
        // The menu's commands act on the key window's script.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        app.menuCommands().action(each.command)->trigger();
        QFileDialog* panel = savePanel(window);
        ASSERT_TRUE(panel);
        panel->selectFile(exports.filePath(each.file));
        static_cast<QDialog*>(panel)->accept(); // as the Save button does

        ASSERT_TRUE(QTest::qWaitFor([&] { return notice(window) != nullptr; }));
        EXPECT_TRUE(QFile::exists(exports.filePath(each.file)));
        QLabel* said = notice(window);
        EXPECT_EQ(said->text().toStdString(), QString(u"Exported “"_s + each.file + u"” to ~/Exports"_s).toStdString());
        // Whole, on one line, over the script and clear of the status bar.
        EXPECT_GE(said->width(), said->sizeHint().width());
        const QRect shown(said->mapTo(window, QPoint(0, 0)), said->size());
        EXPECT_TRUE(window->rect().contains(shown));
        const QWidget* bar = window->screenplayStatusBar();
        EXPECT_LE(shown.bottom(), bar->mapTo(window, QPoint(0, 0)).y());
        EXPECT_EQ(window->findChildren<QLabel*>(u"transientNotice"_s).size(), 1) << "one notice at a time";
        EXPECT_TRUE(window->grab().save(pictures + u"/export-notice-"_s + each.command + u".png"_s));
        said->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChildren<QLabel*>(u"transientNotice"_s).isEmpty(); }));
    }

    // Cancelled, the panel leaves nothing written and nothing said.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    app.menuCommands().action(u"exportPDF"_s)->trigger();
    QFileDialog* panel = savePanel(window);
    ASSERT_TRUE(panel);
    QPointer<QFileDialog> cancelled(panel);
    panel->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelled; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notice(window), nullptr);
    EXPECT_EQ(exports.entryList(QDir::Files).size(), 3);
}

// The line of the caret at `position` where the writer sees it, in the coordinates of the window's content.
QRect caretLine(ScreenplayTextView* text, QWidget* content, int position)
{
    const QRectF line = text->caretRect(position);
    const QRect shown = QRectF(line.topLeft() * text->scale(), line.size() * text->scale()).toAlignedRect();
    return shown.translated(text->mapTo(content, QPoint(0, 0)));
}

// The first paragraph whose line stands between `top` and `bottom` of the content, or -1.
int paragraphShownBetween(ScreenplayTextView* text, QWidget* content, int top, int bottom)
{
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const QRect line = caretLine(text, content, block.position());
        if (line.top() >= top && line.bottom() <= bottom)
            return block.position();
    }
    return -1;
}

bool overlapsDown(const QRect& one, const QRect& other)
{
    return one.top() <= other.bottom() && other.top() <= one.bottom();
}

// With the caret low in the window, the export's notice stands above the caret's line instead of over it,
// and goes back to the foot once the caret is higher; it follows the caret while it shows.
TEST(AssemblyExport, TheNoticeNeverCoversTheCaretsLine)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ScreenplayDocumentWindow* window = openScript(folder.filePath(u"Ferry.qwg"_s), 80);
    ASSERT_TRUE(window);
    window->resize(1100, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == 700; }));
    QWidget* content = window->content();
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(pictures);
    // A line in the foot band, where a notice over the foot of the script stands.
    const int foot = content->height();
    const int low = paragraphShownBetween(text, content, foot - 56, foot - 20);
    ASSERT_GE(low, 0) << "a line of the script in the foot band";
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(low);
    text->setTextCursor(cursor);
    QCoreApplication::processEvents();
    ASSERT_GE(caretLine(text, content, low).bottom(), foot - 56) << "the caret stays low in the window";

    const QDir exports(QDir::homePath() + u"/Exports"_s);
    ASSERT_TRUE(exports.mkpath(u"."_s));
    app.menuCommands().action(u"exportPDF"_s)->trigger();
    QFileDialog* panel = savePanel(window);
    ASSERT_TRUE(panel);
    panel->selectFile(exports.filePath(u"Ferry low.pdf"_s));
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice(window) != nullptr; }));
    QLabel* said = notice(window);
    ASSERT_EQ(text->textCursor().position(), low);
    const auto shownIn = [&] { return QRect(said->mapTo(content, QPoint(0, 0)), said->size()); };

    EXPECT_FALSE(overlapsDown(shownIn(), caretLine(text, content, low)))
        << "the notice " << shownIn().top() << " to " << shownIn().bottom() << " covers the caret's line "
        << caretLine(text, content, low).top() << " to " << caretLine(text, content, low).bottom();
    EXPECT_TRUE(content->rect().contains(shownIn())) << "whole, over the script";
    EXPECT_TRUE(window->grab().save(pictures + u"/export-notice-caret-low.png"_s));

    // The caret higher up: the notice is back at the foot; low again, it steps aside again.
    const int high = paragraphShownBetween(text, content, foot / 3, foot / 2);
    ASSERT_GE(high, 0);
    cursor.setPosition(high);
    text->setTextCursor(cursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIn().bottom(), foot - 17) << "at the foot";
    cursor.setPosition(low);
    text->setTextCursor(cursor);
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlapsDown(shownIn(), caretLine(text, content, low))) << "it follows the caret";
}

} // namespace assemblyexport
