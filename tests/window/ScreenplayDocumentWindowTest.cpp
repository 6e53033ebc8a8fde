// The window of an open script: its title and edited mark, and the save question its close button asks.
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"
#include "window/ScreenplayNavigatorWindows.h"
#include "window/titlepage/TitlePageWindows.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowServices.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads any Fountain file as one scene.
struct OneSceneImporter : ScriptImporting {
    // Final Draft bytes are refused with the unsupported-type error, so a test that opened such a
    // file here would fail in openWindow.
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fdx(const QByteArray&, const QString& path) override
    {
        return std::unexpected(ScreenplayDocumentError::unsupportedType(path));
    }
    // Ignores both the bytes and the path: whatever a test writes into its .fountain file, the
    // model holds the single scene element 1, "INT. HOUSE - DAY".
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fountain(const QByteArray&, const QString&) override
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Imported"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s)};
        return model;
    }
    // Page imports are refused like fdx, and the progress callback is left uncalled.
    std::expected<Imported, ScreenplayDocumentError> fileImport(const QString& path, const Progress&) override
    {
        return std::unexpected(ScreenplayDocumentError::unsupportedType(path));
    }
};

class ScreenplayDocumentWindowTest : public ::testing::Test {
protected:
    ScreenplayDocumentWindowTest()
    {
        // The windows answer this test's own centre.
        m_services->commands = &m_commands;
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        // The maker shares m_services rather than owning a private set, which lets a later test
        // replace a window factory in it after the controller has been built.
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(m_services);
        services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        services.importers = std::make_shared<OneSceneImporter>();
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
    }

    // Order matters: the controller goes first, then the deletions it queued with deleteLater are
    // run by hand, because no event loop turns between tests. Both happen while the command
    // centre, the services and the folder still exist, so no window outlives what it points to.
    ~ScreenplayDocumentWindowTest() override
    {
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the full path inside the temporary folder. The local QFile flushes and closes as it
    // goes out of scope, so the bytes are on disk before a caller opens the path. An existing file
    // of that name is overwritten.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Writes a script in the application's own format by encoding a model with one scene, element
    // 1. Tests that call replaceElements reuse that id, so their change reads as an edit of the
    // same element.
    QString writeScript(const QString& name)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Window"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. STATION - NIGHT"_s)};
        return writeFile(name, model.encoded(&ScreenplayMeasure::oneOffStats).value());
    }

    // Opens through the controller and waits for the task, then takes the document's first main
    // window. Returns null if opening failed, no main window exists or it is of another type,
    // which is why callers assert the result before using it.
    ScreenplayDocumentWindow* openWindow(const QString& path)
    {
        auto opened = waitForTask(m_controller->openDocument(path));
        EXPECT_TRUE(opened.has_value());
        if (!opened || opened->document->windows().main().isEmpty())
            return nullptr;
        return qobject_cast<ScreenplayDocumentWindow*>(opened->document->windows().main().first());
    }

    // The save question once it shows on `window`.
    static QMessageBox* question(QWidget* window)
    {
        // Stays null if the wait times out; the failure is then already recorded and the caller
        // gets null.
        QMessageBox* box = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QMessageBox* candidate : window->findChildren<QMessageBox*>()) {
                // A box that has been answered can linger as a hidden child until it is deleted,
                // so only a visible one counts.
                if (candidate->isVisible())
                    box = candidate;
            }
            return box != nullptr;
        }));
        return box;
    }

    // Matches the whole label, including the curly apostrophe in “Don’t Save”. With no match it
    // records a failure and returns null.
    static QPushButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == text)
                return qobject_cast<QPushButton*>(candidate);
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // Members are destroyed in reverse order, so the folder outlasts everything that may still
    // hold a path into it.
    QTemporaryDir m_folder;
    ScreenplayWindowCommands m_commands;
    // What the windows are handed.
    std::shared_ptr<ScreenplayWindowServices> m_services = std::make_shared<ScreenplayWindowServices>();
    // Declared last because it depends on the services above; the destructor resets it explicitly
    // before the rest.
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

TEST_F(ScreenplayDocumentWindowTest, WindowShowsTheScriptsNameAndItsEditedMark)
{
    ScreenplayDocumentWindow* window = openWindow(writeScript(u"Station.qwg"_s));
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();

    EXPECT_TRUE(window->isVisible());
    // "[*]" is Qt's placeholder for the edited mark: windowTitle() returns it verbatim, and the
    // platform shows or hides the mark according to isWindowModified().
    EXPECT_EQ(window->windowTitle(), u"Station.qwg[*]"_s);
    EXPECT_EQ(window->size(), QSize(1180, 780));
    EXPECT_EQ(window->minimumSize(), QSize(760, 520));
    EXPECT_FALSE(window->isWindowModified());

    document->replaceElements({ScreenplayElement(1, u"scene"_s, u"INT. STATION - DAY"_s)});
    EXPECT_TRUE(window->isWindowModified());
    // Undoing back to the state that was opened clears the mark, so it follows the undo stack's
    // position and not merely the fact that an edit took place.
    document->undoStack()->undo();
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(ScreenplayDocumentWindowTest, TheWindowShowsTheScriptInItsEditor)
{
    ScreenplayDocumentWindow* window = openWindow(writeScript(u"Editor.qwg"_s));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->editor());
    ScreenplayTextView* view = window->editor()->textView();
    EXPECT_EQ(view->toPlainText(), u"INT. STATION - NIGHT"_s);

    // Typing reaches the document, and undo in the editor goes through the document's undo.
    view->setSelectedRange({view->textLength(), 0});
    // Return at the end of a scene heading starts a new element, which the editor makes an action.
    QTest::keyClick(view, Qt::Key_Return);
    // Typed in lower case on purpose: the editor capitalises the start of the sentence, so the
    // document receives "Rain."
    QTest::keyClicks(view, u"rain."_s);
    const QList<ScreenplayElement>& elements = window->document()->model().elements;
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[1].typeName(), u"action"_s);
    EXPECT_EQ(elements[1].text(), u"Rain."_s);
    EXPECT_TRUE(window->isWindowModified());

    // The typed word is one step; the Return before it another.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The model is read afresh after each undo instead of through the earlier reference, since
    // undo may replace the elements. The first undo empties element two but keeps it, hence the
    // trailing newline in the view; the second removes it.
    ASSERT_EQ(window->document()->model().elements.size(), 2);
    EXPECT_EQ(window->document()->model().elements[1].text(), u""_s);
    EXPECT_EQ(view->toPlainText(), u"INT. STATION - NIGHT\n"_s);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->document()->model().elements.size(), 1);
    EXPECT_EQ(view->toPlainText(), u"INT. STATION - NIGHT"_s);
}

// An imported script takes the .qwg name it would be saved under and counts as edited from the
// start, because no file in that format exists yet. Save As must clear both the "Imported" note
// and the mark, and take the new file's name.
TEST_F(ScreenplayDocumentWindowTest, ImportedScriptSaysWhereItCameFromUntilSaved)
{
    ScreenplayDocumentWindow* window = openWindow(writeFile(u"Pilot.fountain"_s, "INT. HOUSE - DAY"));
    ASSERT_TRUE(window);

    EXPECT_EQ(window->windowTitle(), u"Pilot.qwg — Imported[*]"_s);
    EXPECT_TRUE(window->isWindowModified());

    const QString saved = m_folder.filePath(u"Pilot Draft.qwg"_s);
    ASSERT_TRUE(
        waitForTask(window->document()->save(saved, {}, ScreenplayDocument::SaveOperation::SaveAs)).has_value());
    EXPECT_EQ(window->windowTitle(), u"Pilot Draft.qwg[*]"_s);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(ScreenplayDocumentWindowTest, CloseButtonAsksAboutUnsavedChanges)
{
    const QString path = writeScript(u"Question.qwg"_s);
    // Guarded pointer, because the last step deletes the window and the test detects that by
    // seeing the pointer turn null.
    QPointer<ScreenplayDocumentWindow> window = openWindow(path);
    ASSERT_TRUE(window);
    window->document()->replaceElements({ScreenplayElement(1, u"scene"_s, u"INT. STATION - DAWN"_s)});

    // Returns at once with the window still open: the question is shown without blocking, so the
    // test has to wait for the box to appear.
    window->close();
    QMessageBox* box = question(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Do you want to save the changes made to the document “Question.qwg”?"_s);
    box->grab().save(QwTest::artifactDir() + u"/document-save-question.png"_s);
    button(box, u"Cancel"_s)->click();
    // The answer arrives through the event loop; the question goes once it has.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChildren<QMessageBox*>().isEmpty(); }));

    EXPECT_TRUE(window->isVisible());
    // Cancel must leave both the window and the controller's document in place.
    EXPECT_EQ(m_controller->documents().size(), 1);

    // Closing again has to ask again; the cancelled attempt leaves no answer behind.
    window->close();
    button(question(window), u"Don’t Save"_s)->click();

    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
    // Once the window is deleted the controller must have dropped the document too, not just
    // hidden it.
    EXPECT_TRUE(m_controller->documents().isEmpty());
}

// Both windows listen to one command centre, so each must filter by document and check the value's
// type. Seven posts that should leave the first window untouched come first, then five valid ones
// that should each take effect.
TEST_F(ScreenplayDocumentWindowTest, WindowAnswersOnlyWellFormedCommandsForItsOwnScript)
{
    ScreenplayDocumentWindow* window = openWindow(writeScript(u"Mine.qwg"_s));
    ScreenplayDocumentWindow* other = openWindow(writeScript(u"Other.qwg"_s));
    ASSERT_TRUE(window && other);
    ScreenplayWindowCommands& center = m_commands;
    QSignalSpy panes(window, &ScreenplayDocumentWindow::paneRequested);
    const auto mode = [](const QVariant& value) { return QVariantMap{{u"mode"_s, value}}; };
    const auto amount = [](const QVariant& value) { return QVariantMap{{u"amount"_s, value}}; };

    center.post(u"QuirewellSetViewMode"_s, other->document(), mode(u"speed"_s));
    // No document means no addressee, and neither window may take it as meant for all.
    center.post(u"QuirewellSetViewMode"_s, nullptr, mode(u"speed"_s));
    // Next come an unknown mode name, a number where a name is expected, a string where a number
    // is expected, and NaN, which would spoil the zoom if it were added to it.
    center.post(u"QuirewellSetViewMode"_s, window->document(), mode(u"outline"_s));
    center.post(u"QuirewellSetViewMode"_s, window->document(), mode(3));
    center.post(u"QuirewellAdjustZoom"_s, window->document(), amount(u"10"_s));
    center.post(u"QuirewellAdjustZoom"_s, window->document(), amount(qQNaN()));
    center.post(u"QuirewellShowWritingStats"_s, other->document());
    // Page view and a zoom of 100 are the values a new window starts with, so equality here shows
    // that nothing got through.
    EXPECT_EQ(window->viewMode(), NativeEditorViewMode::Page);
    EXPECT_EQ(window->zoom(), 100);
    EXPECT_TRUE(panes.isEmpty());

    center.post(u"QuirewellSetViewMode"_s, window->document(), mode(u"normal"_s));
    // The amount is added to the zoom: 100 - 12.5 = 87.5. Both numbers are exact in binary, so the
    // plain comparison holds.
    center.post(u"QuirewellAdjustZoom"_s, window->document(), amount(-12.5));
    center.post(u"QuirewellToggleSceneStrip"_s, window->document());
    center.post(u"QuirewellToggleScriptNotes"_s, window->document());
    center.post(u"QuirewellShowWritingStats"_s, window->document());

    EXPECT_EQ(window->viewMode(), NativeEditorViewMode::Normal);
    EXPECT_EQ(window->zoom(), 87.5);
    EXPECT_FALSE(window->showsSceneStrip());
    EXPECT_FALSE(window->showsScriptNotes());
    EXPECT_TRUE(window->showsRuler());
    // One signal in total: the earlier post for the other script must not have reached this spy.
    // The signal's first argument is the command's name.
    ASSERT_EQ(panes.size(), 1);
    EXPECT_EQ(panes[0][0].toString(), u"QuirewellShowWritingStats"_s);
    EXPECT_EQ(other->viewMode(), NativeEditorViewMode::Speed); // the command addressed to it
    EXPECT_TRUE(other->showsSceneStrip());
}

} // namespace

namespace {

class ScreenplayDocumentWindowNavigationTest : public ScreenplayDocumentWindowTest {
protected:
    // Element ids 1 to 3 with an action between two scenes, so that reaching element 3 proves a
    // real move from the start of the script.
    QString writeLongerScript(const QString& name)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Window"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. STATION - NIGHT"_s),
                          ScreenplayElement(2, u"action"_s, u"A train waits."_s),
                          ScreenplayElement(3, u"scene"_s, u"EXT. PLATFORM - NIGHT"_s)};
        return writeFile(name, model.encoded(&ScreenplayMeasure::oneOffStats).value());
    }
};

TEST_F(ScreenplayDocumentWindowNavigationTest, GoToElementMovesOnlyItsOwnScriptsEditor)
{
    ScreenplayDocumentWindow* window = openWindow(writeLongerScript(u"Mine.qwg"_s));
    ScreenplayDocumentWindow* other = openWindow(writeLongerScript(u"Other.qwg"_s));
    ASSERT_TRUE(window && other);
    ScreenplayTextView* text = window->editor()->textView();
    ScreenplayTextView* otherText = other->editor()->textView();
    // Both carets start in element 1, the baseline that the rejected commands and the other window
    // are checked against.
    text->setSelectedRange({0, 0});
    otherText->setSelectedRange({0, 0});
    ScreenplayWindowCommands& center = m_commands;
    const auto id = [](const QVariant& value) { return QVariantMap{{u"elementID"_s, value}}; };

    // An id given as text, a missing id, a fractional id and an id no element has must each leave
    // the caret where it is.
    center.post(u"QuirewellGoToElement"_s, window->document(), id(u"3"_s));
    center.post(u"QuirewellGoToElement"_s, window->document(), {});
    center.post(u"QuirewellGoToElement"_s, window->document(), id(2.5));
    center.post(u"QuirewellGoToElement"_s, window->document(), id(qint64(77)));
    EXPECT_EQ(text->currentElementID(), 1);

    center.post(u"QuirewellGoToElement"_s, window->document(), id(qint64(3)));
    EXPECT_EQ(text->currentElementID(), 3);
    EXPECT_EQ(text->selectedRange().length, 0);
    // The caret lands, with nothing selected, exactly at the start of the element's range.
    EXPECT_EQ(text->selectedRange().location, text->rangeForElement(3)->location);
    EXPECT_EQ(otherText->currentElementID(), 1);
}

TEST_F(ScreenplayDocumentWindowNavigationTest, NavigatorCommandShowsOneNavigatorWhoseRowsMoveTheEditor)
{
    ScreenplayWindowServices saved = *m_services;
    // Replaces the factory in the shared services, giving the navigator this test's command
    // centre; without that, a clicked row would post where the script window is not listening.
    m_services->navigatorWindow = [this](ScreenplayDocument& document) {
        return ScreenplayNavigatorWindows::make(document, nullptr, &m_commands);
    };
    // Puts the original services back even when an ASSERT leaves the test early. It is declared
    // after the saved copy, so it runs before that copy is destroyed.
    const auto restore = qScopeGuard([&] { *m_services = std::move(saved); });
    ScreenplayDocumentWindow* window = openWindow(writeLongerScript(u"Mine.qwg"_s));
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    m_commands.post(u"QuirewellToggleNavigator"_s, document);
    auto* navigator = qobject_cast<QWidget*>(document->windows().reading(ScriptWindows::Reading::Navigator));
    ASSERT_TRUE(navigator);
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_TRUE(navigator->windowTitle().startsWith(u"Navigator — "_s));

    navigator->close(); // hides it; the same window comes back
    m_commands.post(u"QuirewellToggleNavigator"_s, document);
    // Same pointer as before: the document keeps its hidden navigator and shows it again instead
    // of making a second.
    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::Navigator), navigator);
    EXPECT_TRUE(navigator->isVisible());

    // The scenes table's second row is the platform scene.
    auto* table = navigator->findChild<QTableView*>();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->model()->rowCount(), 3);
    // Emits the signal directly, so no row geometry or mouse event is involved. The click travels
    // as a command through the centre to the script window, which moves its caret to element 3.
    Q_EMIT table->clicked(table->model()->index(2, 0));
    EXPECT_EQ(window->editor()->textView()->currentElementID(), 3);
}

TEST_F(ScreenplayDocumentWindowNavigationTest, TitlePageCommandTwiceShowsOneWindowThatClosesWithTheScript)
{
    ScreenplayWindowServices saved = *m_services;
    m_services->titlePageWindow = [](ScreenplayDocument& document) {
        return TitlePageWindows::make(document, nullptr);
    };
    const auto restore = qScopeGuard([&] { *m_services = std::move(saved); });
    ScreenplayDocumentWindow* window = openWindow(writeLongerScript(u"Mine.qwg"_s));
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    m_commands.post(u"QuirewellShowTitlePage"_s, document);
    // Guarded so that the end of the test can see the window being deleted along with its script.
    QPointer<QWidget> titlePage =
        qobject_cast<QWidget*>(document->windows().reading(ScriptWindows::Reading::TitlePage));
    ASSERT_TRUE(titlePage);
    m_commands.post(u"QuirewellShowTitlePage"_s, document);
    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::TitlePage), titlePage);
    EXPECT_TRUE(titlePage->isVisible());
    EXPECT_EQ(titlePage->windowTitle(), u"Title Page — Mine.qwg[*]"_s);
    int titlePageWindows = 0;
    // Counts across the whole application, since a duplicate window that the document did not
    // record would escape the pointer comparison above.
    for (QWidget* top : QApplication::topLevelWidgets())
        titlePageWindows += top->objectName() == u"titlePageWindow" ? 1 : 0;
    EXPECT_EQ(titlePageWindows, 1);

    document->close();
    // Runs the queued deletions now; without this the title page would still exist when the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(titlePage);
}

} // namespace
