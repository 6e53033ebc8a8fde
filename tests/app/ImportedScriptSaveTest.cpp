// An imported script carries the imported file's name with ".qwg", which is often the name of a script
// already made from that file and open in another window. Closing the import asks about it on its own
// window, and saving it never writes over the other script's file. Its save panel starts in the screenplay
// folder, not in the folder of the file it came from, which stays apart from it.
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LocalDocumentLibrary.h"
#include "platform/FileDialogFolder.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template<typename Dialog> Dialog* shown()
{
    Dialog* found = nullptr;
    QTest::qWaitFor([&found] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAbstractButton* buttonOf(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The screenplay folder, once the application's library has located it.
QString screenplayFolder(QuirewellApp& app)
{
    LocalDocumentLibrary& library = app.localLibrary();
    if (!QTest::qWaitFor([&library] { return library.libraryPath().has_value(); }))
        return {};
    return *library.libraryPath();
}

} // namespace

TEST(ImportedScriptSave, closingAnImportNamedLikeAnOpenScriptNeverSavesOverThatScript)
{
    QuirewellApp app;
    app.start();
    // The script made from the FDX before lives where imports are saved: in the screenplay folder.
    const QString screenplays = screenplayFolder(app);
    ASSERT_FALSE(screenplays.isEmpty());
    QTemporaryDir folder;
    const QString script = QDir(screenplays).filePath(u"Kitchen Night.qwg"_s);
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Kitchen Night"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - NIGHT"_s)};
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
    }
    const QString fdx = folder.filePath(u"Kitchen Night.fdx"_s);
    {
        QFile file(fdx);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FinalDraft DocumentType=\"Script\" Version=\"1\">"
                   "<Content><Paragraph Type=\"Scene Heading\"><Text>INT. KITCHEN - LATER</Text></Paragraph>"
                   "</Content></FinalDraft>\n");
    }
    const QByteArray scriptBytes = bytesOf(script);
    QuirewellDocuments& documents = app.assembly().documents();
    int opened = 0;
    documents.open(script, [&opened](auto) { ++opened; });
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened == 1; }));
    documents.open(fdx, [&opened](auto) { ++opened; });
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened == 2; }));
    ScreenplayDocument* imported = nullptr;
    for (ScreenplayDocument* document : documents.controller().documents()) {
        if (document->filePath().isEmpty())
            imported = document;
    }
    ASSERT_TRUE(imported);
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(imported->windows().main().value(0));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u"Kitchen Night.qwg — Imported[*]"_s);
    window->editor()->textView()->setSelectedRange({0, 0});
    window->editor()->textView()->insertText(u"NEW "_s);

    // The question names the import as its display name has it, on the import's own window.
    window->close();
    QMessageBox* question = shown<QMessageBox>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Do you want to save the changes made to the document “Kitchen Night.qwg”?"_s);
    EXPECT_EQ(question->parentWidget(), window);
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(pictures);
    EXPECT_TRUE(question->grab().save(pictures + u"/imported-close-question.png"_s));
    ASSERT_TRUE(buttonOf(question, u"Save…"_s));
    buttonOf(question, u"Save…"_s)->click();

    // The panel proposes a name free in the screenplay folder, not the open script's.
    QFileDialog* panel = shown<QFileDialog>();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).absoluteFilePath(),
              QFileInfo(QDir(screenplays).filePath(u"Kitchen Night 2.qwg"_s)).absoluteFilePath());
    EXPECT_TRUE(panel->grab().save(pictures + u"/imported-save-panel.png"_s));

    // Chosen anyway, and the panel's question whether to replace it answered yes, the open script's file
    // is refused and left as it was; the import stays open.
    bool replaceAsked = false;
    QTimer::singleShot(0, panel, [&replaceAsked] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->text().contains(u"already exists"_s)) {
                replaceAsked = true;
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    // The writer types the open script's name over the proposed one.
    auto* nameField = panel->findChild<QLineEdit*>(u"fileNameEdit"_s);
    ASSERT_TRUE(nameField);
    nameField->setText(u"Kitchen Night.qwg"_s);
    static_cast<QDialog*>(panel)->accept(); // as the Save button does
    EXPECT_TRUE(replaceAsked);
    QMessageBox* refusal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&refusal] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->text().contains(u"open in another window"_s))
                refusal = box;
        }
        return refusal != nullptr;
    }));
    EXPECT_EQ(refusal->text(),
              u"The file “Kitchen Night.qwg” couldn’t be saved because it is open in another "
              "window. Choose another name, or close that script first."_s);
    EXPECT_TRUE(refusal->grab().save(pictures + u"/imported-save-refused.png"_s));
    refusal->accept();
    EXPECT_EQ(bytesOf(script), scriptBytes);
    EXPECT_FALSE(imported->isClosed());
    EXPECT_TRUE(imported->isEdited());
    EXPECT_TRUE(imported->filePath().isEmpty());
}

// Save and Save As of a script imported from a file elsewhere (chosen in the Open panel, which notes the
// folder for the next panel) start in the screenplay folder with the script's name, and save it there;
// the imported file and its folder stay as they were.
TEST(ImportedScriptSave, saveAndSaveAsOfAnImportStartInTheScreenplayFolder)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    const QString screenplays = screenplayFolder(app);
    ASSERT_FALSE(screenplays.isEmpty());
    QTemporaryDir downloads;
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(pictures);

    for (const QString command : {u"save"_s, u"saveAs"_s}) {
        SCOPED_TRACE(command.toStdString());
        const QString title = u"Night Ferry "_s + command;
        const QString source = downloads.filePath(title + u".fountain"_s);
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("EXT. PIER - NIGHT\n\nThe ferry's horn sounds twice.\n");
        }
        const QByteArray sourceBytes = bytesOf(source);
        FileDialogFolder::remember(source);
        QuirewellDocuments& documents = app.assembly().documents();
        bool opened = false;
        documents.open(source, [&opened](auto) { opened = true; });
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }));
        ScreenplayDocument* imported = nullptr;
        for (ScreenplayDocument* document : documents.controller().documents()) {
            if (document->importedSourcePath() == source)
                imported = document;
        }
        ASSERT_TRUE(imported);
        auto* window = qobject_cast<ScreenplayDocumentWindow*>(imported->windows().main().value(0));
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));

        app.menuCommands().action(command)->trigger();

        QFileDialog* panel = shown<QFileDialog>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(QDir(panel->directory()).canonicalPath().toStdString(),
                  QDir(screenplays).canonicalPath().toStdString());
        ASSERT_EQ(panel->selectedFiles().size(), 1);
        const QString proposed = QDir(screenplays).filePath(title + u".qwg"_s);
        EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).absoluteFilePath().toStdString(),
                  QFileInfo(proposed).absoluteFilePath().toStdString());
        EXPECT_TRUE(panel->grab().save(pictures + u"/imported-"_s + command + u"-panel.png"_s));
        static_cast<QDialog*>(panel)->accept(); // as the Save button does
        ASSERT_TRUE(QTest::qWaitFor([&] { return !imported->filePath().isEmpty() && !imported->isEdited(); }));
        EXPECT_EQ(QFileInfo(imported->filePath()).absoluteFilePath().toStdString(),
                  QFileInfo(proposed).absoluteFilePath().toStdString());
        EXPECT_TRUE(QDir(downloads.path()).entryList({u"*.qwg"_s}, QDir::Files).isEmpty())
            << "nothing beside the source";
        EXPECT_EQ(bytesOf(source), sourceBytes);
        EXPECT_TRUE(window->grab().save(pictures + u"/imported-"_s + command + u"-saved.png"_s));
    }
}
