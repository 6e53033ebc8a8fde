// The title-page window is one of its script's windows: its title bar shows the script's edited mark,
// and Save from there saves the script.
#include "app/QuirewellAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePagePageView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shows the window and waits until it is the active one, since keyboard focus and shortcuts follow
// the active window. False means the wait timed out.
bool makeKey(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Reads the title from the file on disk, not from the open document, so it shows what was really
// saved. A file that can't be opened, one that can't be decoded and a missing title each give an
// empty string, which fails the comparison with the expected title.
QString storedTitle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    return decoded ? decoded->model.titlePageFields().value(u"title"_s) : QString();
}

} // namespace

TEST(TitlePageSave, theTitlePageWindowShowsTheEditedMarkAndSavesItsScriptWithCtrlS)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Kitchen.qwg"_s);
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Kitchen"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - NIGHT"_s)};
        // The file is closed when this block ends, which writes out its buffer before the
        // application opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
    }
    QuirewellApp app;
    app.start();
    QuirewellDocuments& documents = app.assembly().documents();
    bool opened = false;
    documents.open(path, [&opened](auto) { opened = true; });
    // The callback ignores its argument, so `opened` says that the open has finished, not that it
    // succeeded; the count of documents below tells that.
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }));
    ASSERT_EQ(documents.controller().documents().size(), 1);
    ScreenplayDocument* document = documents.controller().documents().first();
    // value(0) gives null for an empty list, and the cast passes null on, so a script without a
    // window stops at the assertion.
    auto* scriptWindow = qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().value(0));
    ASSERT_TRUE(scriptWindow);
    ASSERT_TRUE(makeKey(scriptWindow));
    // Comes after the script window has become active. Triggering a disabled action does nothing,
    // so the commands are brought up to date first.
    app.menuCommands().refresh();
    app.menuCommands().action(u"titlePage"_s)->trigger();
    auto* titlePage = qobject_cast<QWidget*>(document->windows().reading(ScriptWindows::Reading::TitlePage));
    ASSERT_TRUE(titlePage);
    ASSERT_TRUE(makeKey(titlePage));
    // The mark is read at this moment and judged at the end, because typing and saving change it.
    const bool editedBefore = titlePage->isWindowModified();

    auto* view = titlePage->findChild<TitlePageEditorView*>();
    ASSERT_TRUE(view);
    InlineTitlePageField* title = view->page().field(u"title"_s);
    title->setFocus();
    // End puts the caret behind the existing title, so that typing " Night" after "Kitchen" gives
    // "Kitchen Night" wherever focusing had left the caret.
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, u" Night"_s);
    const bool editedAfterTyping = titlePage->isWindowModified();
    EXPECT_TRUE(titlePage->grab().save(QwTest::artifactDir() + u"/title-page-edited.png"_s));

    // Sent to the native window's handle, not to the field, so the key comes in through the window
    // as a real one does.
    QTest::keyClick(titlePage->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); })) << "Ctrl+S in the title page saved nothing";

    EXPECT_FALSE(editedBefore);
    EXPECT_TRUE(editedAfterTyping) << "the title page's title bar showed no edited mark";
    EXPECT_TRUE(scriptWindow->isWindowModified() == document->isEdited());
    EXPECT_FALSE(titlePage->isWindowModified());
    // "[*]" is Qt's placeholder for the edited mark. windowTitle() returns it as set, edited or
    // not, so the mark itself is checked through isWindowModified().
    EXPECT_EQ(titlePage->windowTitle(), u"Title Page — Kitchen.qwg[*]"_s);
    EXPECT_EQ(storedTitle(path), u"Kitchen Night"_s);
    EXPECT_TRUE(titlePage->grab().save(QwTest::artifactDir() + u"/title-page-saved.png"_s));
}
