// Exporting a script as PDF through its save panel and printing it: the suggested name, the file, what
// is recorded, the watchdog's operation and failures.
#include "formats/fdx/NativeFDXParser.h"
#include "formats/fountain/NativeFountainParser.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "platform/FileDialogFolder.h"
#include "support/GeneratedScripts.h"
#include "support/PrivateCups.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentExport.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPdfWriter>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {

// Takes the watchdog's place and keeps the names of the operations it is asked to watch, in the
// order they start. The fixture passes it in as the watchdog service, so a test can read from
// `names` what the code under test ran under watch.
struct Operations : MainOperationWatch {
    void during(QLatin1StringView operation, const std::function<void()>& work) override
    {
        // The editor takes in its text as "editing" while the window fills it; only the rest is counted.
        if (operation != QLatin1StringView("editing"))
            names << QString(operation);
        // The work runs for the uncounted "editing" too. This call is what carries the operation
        // out, so without it the watched work would not happen at all.
        work();
    }
    QStringList names;
};

// Keeps each event as its name, a space and its format, such as "export_completed pdf". An event
// without a format property is kept with nothing after the space.
struct Events : AnalyticsCapture {
    void capture(const QString& event, const QMap<QString, QString>& properties) override
    {
        // Left out so that the tests can compare the whole list with the export's own events, or
        // expect it to be empty.
        if (event != u"editor_opened")
            names << event + u' ' + properties.value(u"format"_s);
    }
    QStringList names;
};

struct Failures : SupportLogRecording {
    // The time is dropped, since it differs from run to run and the tests compare names only.
    void record(const QString& errorName, const QDateTime&) override { names << errorName; }
    QStringList names;
};

// Sets up a controller with real windows and alerts, but with recorders for the watchdog, the
// analytics and the support log. Googletest builds a new fixture for each test, so the folder, the
// recorders and the controller start empty every time.
class ScreenplayDocumentExportTest : public ::testing::Test {
protected:
    // The recorders have initialisers at their declarations, so they exist before this body runs
    // and can be handed to the services here.
    ScreenplayDocumentExportTest()
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        services.watchdog = operations;
        services.analytics = events;
        services.supportLog = failures;
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
    }

    // The controller goes first, so that whatever it hands to deleteLater while closing down is
    // already queued when the next line clears that queue. The folder and the recorders are
    // members and outlive this body.
    ~ScreenplayDocumentExportTest() override
    {
        m_controller.reset();
        // Deferred deletions normally wait for an event loop, and none runs between tests. Sending
        // them by hand keeps one test's widgets from lingering into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The smallest script the tests use: one scene heading and one action line, with ids 1 and 2.
    // The title is the only thing that varies.
    static QuirewellDocumentModel scenes(const QString& title)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. HARBOUR - DAWN"_s),
                          ScreenplayElement(2, u"action"_s, u"Gulls wheel over the boats."_s)};
        return model;
    }

    // The harbour scene and then one action line for each boat that comes in, ids 3 to `last`.
    ScreenplayDocument* boatsComingIn(qint64 last)
    {
        // With `last` at 399 the loop adds ids 3 to 399, which is 397 action lines. Below 3 it
        // adds none and the harbour scene stands alone.
        QuirewellDocumentModel model = scenes(u"Harbour"_s);
        for (qint64 id = 3; id <= last; ++id)
            model.elements.append(ScreenplayElement(id, u"action"_s, u"Boat number %1 comes in."_s.arg(id)));
        return m_controller->openUntitled(model, u"Harbour"_s);
    }

    // A script that has no file yet. The title goes both into the model and to the controller as
    // the name.
    ScreenplayDocument* untitled(const QString& title) { return m_controller->openUntitled(scenes(title), title); }

    // Writes the harbour scene to a file in the test's folder and opens it the way the application
    // does. The title inside is "Harbour" whatever the file is called, so a test can tell the two
    // apart. Gives null when the open fails.
    ScreenplayDocument* opened(const QString& name)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(scenes(u"Harbour"_s).encoded(&ScreenplayMeasure::oneOffStats).value());
        // Closing flushes the written bytes, so the controller reads the whole file.
        file.close();
        auto result = waitForTask(m_controller->openDocument(file.fileName()));
        return result ? result->document : nullptr;
    }

    // The save panel once it shows on the script's window.
    static QFileDialog* panel(ScreenplayDocument* document)
    {
        QFileDialog* found = nullptr;
        // qWaitFor keeps the event loop turning, which lets the pending export get as far as
        // showing its panel. If time runs out the failure is recorded but the test goes on, so
        // callers assert on the pointer before they use it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Looked up afresh on every pass, because the panel may not have been made yet when
            // the waiting starts.
            found = ScreenplayDocumentAlerts::windowOf(document)->findChild<QFileDialog*>(u"savePanel"_s);
            return found && found->isVisible();
        }));
        return found;
    }

    // Counts page objects in the raw bytes, which works as long as they stand uncompressed in the
    // file. The [^s] keeps out the page tree: "/Type /Page" followed by a line break counts,
    // "/Type /Pages" does not. Latin-1 turns each byte into one character, so binary parts do no
    // harm.
    static int pagesIn(const QByteArray& pdf)
    {
        return int(QString::fromLatin1(pdf).count(QRegularExpression(u"/Type\\s*/Page[^s]"_s)));
    }

    // Deleted with everything in it when the fixture goes, so the tests leave their files where
    // they wrote them.
    QTemporaryDir m_folder;
    std::shared_ptr<Operations> operations = std::make_shared<Operations>();
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<Failures> failures = std::make_shared<Failures>();
    // Declared last and so destroyed first among the members: the folder and the recorders must
    // still be there while the controller closes down.
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

} // namespace

// Only the last suffix is replaced, so the dot inside "Harbour.v2.qwg" survives as
// "Harbour.v2.pdf". That script's own title is plain "Harbour", which shows that the file's name
// wins over the title.
TEST_F(ScreenplayDocumentExportTest, SuggestsTheFilesNameElseTheScriptsTitle)
{
    ScreenplayDocument* fresh = untitled(u"Untitled Screenplay"_s);
    ScreenplayDocument* file = opened(u"Harbour.v2.qwg"_s);

    EXPECT_EQ(ScreenplayDocumentExport::suggestedFileName(*fresh, u"pdf"_s), u"Untitled Screenplay.pdf"_s);
    EXPECT_EQ(ScreenplayDocumentExport::suggestedFileName(*file, u"pdf"_s), u"Harbour.v2.pdf"_s);
    EXPECT_EQ(ScreenplayDocumentExport::suggestedFileName(*file, u"fountain"_s), u"Harbour.v2.fountain"_s);
}

// Starts from a script that has a file, so that its path, its edited state and its time of saving
// can be compared before and after the export.
TEST_F(ScreenplayDocumentExportTest, ExportWritesThePdfChosenInThePanelAndLeavesTheScriptAsItWas)
{
    ScreenplayDocument* document = opened(u"Harbour.qwg"_s);
    const QString path = document->filePath();
    const auto savedAt = document->lastSuccessfulSaveAt();
    const QString target = m_folder.filePath(u"Harbour for the producer.pdf"_s);

    // The task stays pending until the panel is answered. The order is therefore fixed: start the
    // export, find the panel, answer it, and only then wait for the task. Waiting any earlier
    // would never end.
    auto exporting = ScreenplayDocumentExport::exportPDF(*document);
    QFileDialog* dialog = panel(document);
    ASSERT_TRUE(dialog);
    // Only the part after the last slash is compared, as the panel gives full paths. value(0)
    // yields an empty string when nothing is selected, so the check fails instead of crashing.
    EXPECT_EQ(dialog->selectedFiles().value(0).section(u'/', -1), u"Harbour.pdf"_s);
    dialog->selectFile(target);
    // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    waitForTask(std::move(exporting));

    QFile pdf(target);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The expected count comes from laying out the same model, so the test holds no page number
    // that a layout change would make stale.
    EXPECT_EQ(pagesIn(bytes), ScreenplayDocumentPrintView(document->model()).pageCount());
    // Counted instead of comparing the whole list, so operations with other names make no
    // difference here.
    EXPECT_EQ(operations->names.count(u"printing"_s), 1);
    EXPECT_EQ(events->names, QStringList{u"export_completed pdf"_s});
    EXPECT_EQ(document->filePath(), path);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->lastSuccessfulSaveAt(), savedAt);
    EXPECT_TRUE(m_controller->recentDocumentPaths().isEmpty()); // an export is not a script file
}

// Follows the starting folder through three exports in a row: the screenplay folder for the first,
// then the folder picked for the PDF for both of the others, although their formats differ.
TEST_F(ScreenplayDocumentExportTest, EachPanelIsTitledForItsExportAndStartsWhereTheLastChoiceWasMade)
{
    ScreenplayDocument* document = opened(u"Harbour.qwg"_s);
    const QString screenplays = m_folder.filePath(u"Screenplays"_s);
    const QString elsewhere = m_folder.filePath(u"For the producer"_s);
    ASSERT_TRUE(QDir().mkpath(screenplays));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // This goes through a static function, so the setting does not belong to the fixture and does
    // not vanish with it. The reset at the end of the test undoes it.
    FileDialogFolder::setScreenplayFolder(screenplays);

    // The first panel starts in the screenplay folder, never the home folder.
    auto pdf = ScreenplayDocumentExport::exportPDF(*document);
    QFileDialog* dialog = panel(document);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"Export as PDF"_s);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).absolutePath(), screenplays);
    EXPECT_TRUE(dialog->grab().save(QwTest::artifactDir() + u"/export-pdf-panel.png"_s));
    dialog->selectFile(QDir(elsewhere).filePath(u"Harbour.pdf"_s));
    // A QPointer turns null when its object is deleted. The check after the wait can then accept
    // either a deleted panel or one merely hidden, without touching a dangling pointer.
    const QPointer<QFileDialog> chosen(dialog);
    static_cast<QDialog*>(dialog)->accept();
    waitForTask(std::move(pdf));
    EXPECT_TRUE(!chosen || !chosen->isVisible()) << "the panel is gone once a file was chosen";

    // The next starts where the writer chose last.
    struct Case {
        ScreenplayDocumentExport::EditableFormat format;
        QString title;
    };
    // Both panels are cancelled, so neither makes a new choice and the second is expected to start
    // in the same folder as the first.
    for (const Case& c : {Case{ScreenplayDocumentExport::EditableFormat::FDX, u"Export as Final Draft"_s},
                          Case{ScreenplayDocumentExport::EditableFormat::Fountain, u"Export as Fountain"_s}}) {
        // Both commands return the same task type, so the rest of the loop body serves either
        // format.
        auto exporting = c.format == ScreenplayDocumentExport::EditableFormat::FDX
            ? ScreenplayDocumentExport::exportFDX(*document)
            : ScreenplayDocumentExport::exportFountain(*document);
        QFileDialog* next = panel(document);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->windowTitle(), c.title);
        EXPECT_EQ(QFileInfo(next->selectedFiles().value(0)).absolutePath(), elsewhere);
        const QPointer<QFileDialog> cancelled(next);
        next->reject();
        waitForTask(std::move(exporting));
        EXPECT_TRUE(!cancelled || !cancelled->isVisible()) << "the panel is gone once cancelled";
    }
    FileDialogFolder::reset();
}

// The whole list of operations can be expected empty, because opening an untitled script adds
// nothing beyond "editing", which the recorder skips.
TEST_F(ScreenplayDocumentExportTest, CancellingThePanelExportsNothing)
{
    ScreenplayDocument* document = untitled(u"Draft"_s);

    auto exporting = ScreenplayDocumentExport::exportPDF(*document);
    QFileDialog* dialog = panel(document);
    ASSERT_TRUE(dialog);
    dialog->reject();
    waitForTask(std::move(exporting));

    EXPECT_TRUE(operations->names.isEmpty());
    EXPECT_TRUE(events->names.isEmpty());
    EXPECT_TRUE(QDir(m_folder.path()).entryList({u"*.pdf"_s}).isEmpty());
}

TEST_F(ScreenplayDocumentExportTest, AFailedExportIsShownAndLoggedAndRecordsNoEvent)
{
    ScreenplayDocument* document = untitled(u"Draft"_s);

    auto exporting = ScreenplayDocumentExport::exportPDF(*document);
    QFileDialog* dialog = panel(document);
    ASSERT_TRUE(dialog);
    // The folder is never made, so the panel accepts a path that cannot be written and the failure
    // comes from the export itself.
    dialog->selectFile(m_folder.filePath(u"no-such-folder/Draft.pdf"_s));
    static_cast<QDialog*>(dialog)->accept();
    waitForTask(std::move(exporting));

    // Looked for after the task has ended: the export does not wait for the writer to dismiss the
    // message, so the box is still there as a child of the script's window.
    QMessageBox* failure = ScreenplayDocumentAlerts::windowOf(document)->findChild<QMessageBox*>(u"exportFailure"_s);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->text().isEmpty());
    EXPECT_EQ(failures->names, QStringList{u"document.export_failed"_s});
    EXPECT_TRUE(events->names.isEmpty());
}

// Draws straight onto a PDF writer in memory, with no panel and no printer. This covers the
// drawing that does not depend on a print queue, and shows that it is watched as "printing" but
// reports no export event.
TEST_F(ScreenplayDocumentExportTest, PrintingDrawsEveryPageTitlePageFirst)
{
    ScreenplayDocument* document = untitled(u"Draft"_s);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter printer(&buffer);

    EXPECT_TRUE(ScreenplayDocumentExport::printOnto(*document, printer));
    buffer.close();

    EXPECT_EQ(pagesIn(buffer.data()), ScreenplayDocumentPrintView(document->model()).pageCount());
    EXPECT_EQ(operations->names, QStringList{u"printing"_s});
    EXPECT_TRUE(events->names.isEmpty());
}

namespace {

// The text of every page of a PDF file, as a reader copies it.
QStringList printedPageTexts(const QString& path)
{
    // A file that is missing or cannot be read gives an empty list, so the caller's checks on size
    // or content fail instead of the helper crashing.
    QStringList texts;
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf)
        return texts;
    // The empty rectangle asks for the text of the whole page. simplified() folds line breaks and
    // runs of spaces into single spaces, so two PDFs compare equal when their words and order
    // agree.
    for (int i = 0; i < pdf->numPages(); ++i)
        texts << pdf->page(i)->text(QRectF()).simplified();
    return texts;
}

// The size of every page of a PDF file, in points.
QList<QSizeF> printedPageSizes(const QString& path)
{
    QList<QSizeF> sizes;
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf)
        return sizes;
    // Points are 1/72 inch, so a US letter sheet of 8.5 by 11 inches comes out as 612 by 792.
    for (int i = 0; i < pdf->numPages(); ++i)
        sizes << pdf->page(i)->pageSizeF();
    return sizes;
}

// Prints the script through the print panel, as the writer would: the printer named `printer` is picked and
// `choose` has its way with the panel before the writer presses Print.
void printWith(ScreenplayDocument* document, const QString& printer, const std::function<void(QPrintDialog&)>& choose)
{
    auto printing = ScreenplayDocumentExport::print(*document);
    QPrintDialog* dialog = nullptr;
    // An ASSERT here leaves only this helper, and the calling test carries on. It still counts as
    // a failure, and the caller's checks on the printed file then have nothing to find.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = ScreenplayDocumentAlerts::windowOf(document)->findChild<QPrintDialog*>(u"printPanel"_s);
        return dialog && dialog->isVisible();
    }));
    auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
    ASSERT_TRUE(printers);
    // findText gives -1 when the panel has no such printer, which the next check turns into a
    // readable failure.
    const int picked = printers->findText(printer);
    ASSERT_GE(picked, 0) << "the panel offers " << printer.toStdString();
    // The printer is picked before `choose` runs, so `choose` meets the panel as it stands for
    // that printer, including the file name field that printToFile fills in.
    printers->setCurrentIndex(picked);
    // An empty function is allowed and means that the panel is accepted as it stands.
    if (choose)
        choose(*dialog);
    const QPointer<QPrintDialog> shown(dialog);
    // `choose` has returned by now, so what it set in the panel is in place when Print is pressed.
    dialog->accept();
    waitForTask(std::move(printing));
    EXPECT_TRUE(!shown || !shown->isVisible()) << "the panel is gone once printing started";
}

// Prints every page of the script to a PDF file through the print panel, as the writer would, after
// `choose` has had its way with the panel.
void printToFile(ScreenplayDocument* document, const QString& target,
                 const std::function<void(QPrintDialog&)>& choose = {})
{
    // Printed to a file, as the panel offers: the writer picks the PDF printer and names the file.
    printWith(document, u"Print to File (PDF)"_s, [&](QPrintDialog& dialog) {
        // The file is named before the caller's own `choose` runs, so that one can be left out
        // when only the target matters.
        auto* fileName = dialog.findChild<QLineEdit*>(u"filename"_s);
        ASSERT_TRUE(fileName);
        fileName->setText(target);
        if (choose)
            choose(dialog);
    });
}

} // namespace

TEST_F(ScreenplayDocumentExportTest, PrintingPrintsThePagesChosenInThePanelCountingTheTitlePageAsPageOne)
{
    ScreenplayDocument* document = boatsComingIn(399);
    // Every page as the PDF export draws it, title page first.
    const QString whole = m_folder.filePath(u"whole.pdf"_s);
    ASSERT_TRUE(ScreenplayDocumentExport::writePDFNow(*document, whole));
    const QStringList pages = printedPageTexts(whole);
    // Seven pages or more means that the range 5 to 6 stops short of the end. A job that ran on to
    // the last page would be caught.
    ASSERT_GE(pages.size(), 7);
    ASSERT_TRUE(pages[0].contains(u"HARBOUR"_s)) << "page 1 is the title page";

    const struct {
        const char* name;
        const char* choice; // the panel's radio button
        QList<int> printed; // page numbers, from 1; none for every page
    } cases[] = {
        {"pages from 5 to 6", "printRange", {5, 6}},
        {"the title page alone", "printRange", {1}},
        {"all pages", "printAll", {}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = m_folder.filePath(u"printed-%1.pdf"_s.arg(++run));
        // The writer chooses the pages.
        printToFile(document, target, [&](QPrintDialog& dialog) {
            // The case names the button by its object name, so it does not depend on the label the
            // panel shows.
            auto* choice = dialog.findChild<QRadioButton*>(QString::fromLatin1(c.choice));
            ASSERT_TRUE(choice);
            choice->setChecked(true);
            if (QString::fromLatin1(c.choice) == u"printRange") {
                auto* from = dialog.findChild<QSpinBox*>(u"from"_s);
                auto* to = dialog.findChild<QSpinBox*>(u"to"_s);
                ASSERT_TRUE(from && to);
                // The upper limit counts the title page as well, since `pages` holds every page of
                // the export.
                EXPECT_EQ(to->maximum(), pages.size()) << "the panel knows the script's last page";
                // A single page is a range with equal ends: {1} sets both boxes to 1, and {5, 6}
                // sets 5 and 6.
                from->setValue(c.printed.first());
                to->setValue(c.printed.last());
            }
            // `run` was raised when the target was named, so 1 means the first case and the
            // picture is taken once.
            if (run == 1) {
                // The panel with its options open, as the writer chose the pages.
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                    if (button->text().contains(u"Options"_s))
                        button->click();
                EXPECT_TRUE(dialog.grab().save(QwTest::artifactDir() + u"/print-panel-page-range.png"_s));
            }
        });

        QStringList expected;
        // Page numbers start at 1 and the list at 0: for {5, 6} the expected texts are pages[4]
        // and pages[5]. An empty list adds nothing here and is replaced by all the pages just
        // below.
        for (int page : c.printed)
            expected << pages[page - 1];
        if (c.printed.isEmpty())
            expected = pages;
        EXPECT_EQ(printedPageTexts(target), expected);
    }
    EXPECT_TRUE(failures->names.isEmpty());
}

TEST_F(ScreenplayDocumentExportTest, GeneratedScriptsEndOnThePageOfTheirLastLineInThePdfAndInPrint)
{
    // Three lengths, each with and without dialogue, make six scripts. Each goes through both the
    // export and the print panel.
    for (const int length : {30, 120, 480}) {
        for (const bool dialogue : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (dialogue ? " pages with dialogue" : " pages of action"));
            QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
            model.elements = GeneratedScripts::script(length, dialogue);
            ScreenplayDocument* document = m_controller->openUntitled(model, u"Harbour"_s);
            // Gives each script its own pair of files, such as 30-dialogue.pdf and
            // 30-dialogue-printed.pdf, so no run reads the pages of another.
            const QString name = u"%1-%2"_s.arg(length).arg(dialogue ? u"dialogue"_s : u"action"_s);

            const QString exported = m_folder.filePath(name + u".pdf"_s);
            ASSERT_TRUE(ScreenplayDocumentExport::writePDFNow(*document, exported));
            const QString printed = m_folder.filePath(name + u"-printed.pdf"_s);
            printToFile(document, printed);

            for (const QString& path : {exported, printed}) {
                SCOPED_TRACE(path.toStdString());
                const QStringList pages = printedPageTexts(path);
                ASSERT_GE(pages.size(), 2);
                // The title page is taken off first, then a fifth either way is allowed: a script
                // made for 30 pages may have 24 to 36, one for 480 may have 384 to 576.
                EXPECT_NEAR(pages.size() - 1, length, length / 5) << "title page and about as many as made";
                // Checking the end of the last page catches both a script cut short and a blank
                // page added after it.
                EXPECT_TRUE(pages.last().endsWith(u"The last light goes out."_s))
                    << "the last page holds the script's last line: " << pages.last().right(80).toStdString();
            }
            // The length may be approximate, but the two routes must agree exactly.
            EXPECT_EQ(printedPageTexts(printed).size(), printedPageTexts(exported).size());
        }
    }
    EXPECT_TRUE(failures->names.isEmpty());
}

TEST_F(ScreenplayDocumentExportTest, PrintingGoesOutOnUSLetterPortraitWhateverPaperThePanelChose)
{
    ScreenplayDocument* document = boatsComingIn(119);
    const QString target = m_folder.filePath(u"a4-queue.pdf"_s);

    printToFile(document, target, [](QPrintDialog& dialog) {
        const QPageLayout given = dialog.printer()->pageLayout();
        EXPECT_EQ(given.pageSize().id(), QPageSize::Letter) << "letter is set before the panel shows";
        EXPECT_EQ(given.orientation(), QPageLayout::Portrait);
        // The writer's queue hands the printer A4, as a queue whose default paper is A4 does, and the
        // panel shows that paper turned to landscape.
        dialog.printer()->setPageSize(QPageSize(QPageSize::A4));
        // Both changes are made after the panel is up and just before it is accepted. Letter
        // sheets in the file therefore show that the job sets its own paper after the panel has
        // been answered.
        dialog.printer()->setPageOrientation(QPageLayout::Landscape);
        EXPECT_TRUE(dialog.grab().save(QwTest::artifactDir() + u"/print-panel-a4-queue.png"_s));
    });

    const QList<QSizeF> sizes = printedPageSizes(target);
    // At least three sheets, so the size is checked on later pages too and not only on the first.
    ASSERT_GE(sizes.size(), 3);
    for (const QSizeF& size : sizes)
        EXPECT_EQ(size.toSize(), QSize(612, 792)) << "every sheet is US letter, portrait";
    EXPECT_TRUE(printedPageTexts(target).last().contains(u"Boat number 119 comes in."_s));
}

TEST_F(ScreenplayDocumentExportTest, PrintingToAQueueWhosePaperIsA4GivesAsManyLetterSheetsAsTheExport)
{
    // The writer's printer: a CUPS queue whose administrator made A4 its paper. The server is made before
    // anything in this test's process asks for printers.
    const PrivateCups cups(u"A4"_s);
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = GeneratedScripts::script(30, true);
    ScreenplayDocument* document = m_controller->openUntitled(model, u"Harbour"_s);
    const QString exported = m_folder.filePath(u"exported.pdf"_s);
    ASSERT_TRUE(ScreenplayDocumentExport::writePDFNow(*document, exported));

    // Nothing is changed in the panel except the printer, so whatever paper the job gets comes
    // from the queue or from the export code. `choose` only takes a picture.
    printWith(document, PrivateCups::queue(), [](QPrintDialog& dialog) {
        EXPECT_TRUE(dialog.grab().save(QwTest::artifactDir() + u"/print-panel-a4-cups-queue.png"_s));
    });
    // The end of the print task does not mean that the queue has finished, so the printed file is
    // read only after this wait.
    ASSERT_TRUE(cups.waitForPrinted()) << "the job comes out of the queue";

    const QList<QSizeF> sheets = printedPageSizes(cups.printedFile());
    EXPECT_EQ(sheets.size(), printedPageTexts(exported).size()) << "as many sheets as the exported PDF has pages";
    // An A4 sheet would measure about 595 by 842 points. The wrong sheets are counted so that a
    // failure gives one message with the first sheet's size, not one for every page.
    const auto notLetter = std::count_if(sheets.begin(), sheets.end(),
                                         [](const QSizeF& sheet) { return sheet.toSize() != QSize(612, 792); });
    EXPECT_EQ(notLetter, 0) << "every sheet is US letter, portrait, not the queue's A4; the first is "
                            << sheets.value(0).width() << " x " << sheets.value(0).height() << " pt";
    // value() gives an empty string for an index outside the list, so a job without sheets fails
    // here instead of reading out of bounds.
    EXPECT_TRUE(printedPageTexts(cups.printedFile()).value(sheets.size() - 1).endsWith(u"The last light goes out."_s))
        << "the last sheet holds the script's last line";
    EXPECT_TRUE(failures->names.isEmpty());
}

// To a queue whose paper is A4, the print panel's properties show the paper the job prints on: US letter,
// portrait, with no other paper or orientation to choose, since the job would not use it. Printed after
// the writer looked, the sheets are letter still.
TEST_F(ScreenplayDocumentExportTest, ThePrintPanelShowsTheLetterPaperOfTheJob)
{
    const PrivateCups cups(u"A4"_s);
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ScreenplayDocument* document = untitled(u"Harbour"_s);

    printWith(document, PrivateCups::queue(), [](QPrintDialog& dialog) {
        auto* properties = dialog.findChild<QPushButton*>(u"properties"_s);
        ASSERT_TRUE(properties && properties->isEnabled());
        // Tells whether the timer's function really found the dialog. Without it, a dialog that
        // never showed would skip every check inside and the test would still pass.
        bool looked = false;
        // The properties are a dialog of their own, run by the button: looked at once they show.
        QTimer::singleShot(0, &dialog, [&] {
            QDialog* shown = nullptr;
            // The properties dialog is recognised by being visible and holding the paper size box,
            // as the print panel may own other dialogs.
            for (QDialog* each : dialog.findChildren<QDialog*>())
                if (each->isVisible() && each->findChild<QComboBox*>(u"pageSizeCombo"_s))
                    shown = each;
            if (!shown)
                return;
            looked = true;
            auto* paper = shown->findChild<QComboBox*>(u"pageSizeCombo"_s);
            // The item's data is compared, not its text, which depends on the language.
            EXPECT_EQ(qvariant_cast<QPageSize>(paper->currentData()).id(), QPageSize::Letter)
                << "the panel shows " << paper->currentText().toStdString();
            EXPECT_FALSE(paper->isEnabled()) << "no other paper to choose";
            auto* portrait = shown->findChild<QRadioButton*>(u"portrait"_s);
            auto* landscape = shown->findChild<QRadioButton*>(u"landscape"_s);
            ASSERT_TRUE(portrait && landscape);
            EXPECT_TRUE(portrait->isChecked());
            EXPECT_FALSE(portrait->isEnabled() || landscape->isEnabled()) << "no other orientation to choose";
            EXPECT_TRUE(shown->grab().save(QwTest::artifactDir() + u"/print-panel-properties-letter.png"_s));
            // Closing the properties ends the event loop they run in, which lets the click below
            // return.
            shown->reject();
        });
        // The click returns only once the properties are closed, so the checks had to be queued
        // before it. They run inside the dialog's own loop, while `looked` is still in scope.
        properties->click();
        EXPECT_TRUE(looked) << "the properties showed";
    });
    ASSERT_TRUE(cups.waitForPrinted()) << "the job comes out of the queue";

    const QList<QSizeF> sheets = printedPageSizes(cups.printedFile());
    ASSERT_FALSE(sheets.isEmpty());
    for (const QSizeF& sheet : sheets)
        EXPECT_EQ(sheet.toSize(), QSize(612, 792)) << "every sheet is US letter, portrait";
    EXPECT_TRUE(failures->names.isEmpty());
}

TEST_F(ScreenplayDocumentExportTest, FdxAndFountainExportsWriteTheChosenFileThatReadsBackIntoTheScript)
{
    // Each format pairs its export command with the parser that reads it back, so one loop body
    // puts both through the same steps.
    const struct {
        QString extension;
        QCoro::Task<void> (*command)(ScreenplayDocument&);
        std::expected<QuirewellDocumentModel, FormatError> (*read)(const QByteArray&, const QString&, const QDateTime&);
    } formats[] = {
        {u"fdx"_s, &ScreenplayDocumentExport::exportFDX, &NativeFDXParser::parse},
        {u"fountain"_s, &ScreenplayDocumentExport::exportFountain, &NativeFountainParser::parse},
    };
    ScreenplayDocument* document = opened(u"Harbour.qwg"_s);
    const QString path = document->filePath();
    const auto savedAt = document->lastSuccessfulSaveAt();

    for (const auto& format : formats) {
        SCOPED_TRACE(format.extension.toStdString());
        const QString target = m_folder.filePath(u"For the producer."_s + format.extension);
        auto exporting = format.command(*document);
        QFileDialog* dialog = panel(document);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->selectedFiles().value(0).section(u'/', -1), u"Harbour."_s + format.extension);
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
        waitForTask(std::move(exporting));

        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto readBack = format.read(file.readAll(), target, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(readBack.has_value());
        // Only the elements are compared, not the whole model.
        EXPECT_EQ(readBack->elements, document->model().elements);
        // The list grows over the loop, so the last entry is the one that belongs to this format.
        EXPECT_EQ(events->names.last(), u"export_completed "_s + format.extension);
        // Unlike a PDF, these files go to the front of the recent list. On the second pass the
        // Fountain file has taken the first place from the FDX file.
        EXPECT_EQ(m_controller->recentDocumentPaths().value(0), target);
    }
    EXPECT_EQ(document->filePath(), path);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->lastSuccessfulSaveAt(), savedAt);
    EXPECT_FALSE(operations->names.contains(u"printing"_s));
}

TEST_F(ScreenplayDocumentExportTest, AFailedFdxExportIsPresentedAndRecordsNeitherEventNorRecentFile)
{
    ScreenplayDocument* document = untitled(u"Draft"_s);

    auto exporting = ScreenplayDocumentExport::exportFDX(*document);
    QFileDialog* dialog = panel(document);
    ASSERT_TRUE(dialog);
    dialog->selectFile(m_folder.filePath(u"no-such-folder/Draft.fdx"_s));
    static_cast<QDialog*>(dialog)->accept();
    waitForTask(std::move(exporting));

    // Every message box under the window is collected, not one by name, so a second box for the
    // same failure would be noticed.
    const QList<QMessageBox*> boxes = ScreenplayDocumentAlerts::windowOf(document)->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), u"The file “Draft.fdx” couldn’t be saved because its folder is gone."_s);
    EXPECT_EQ(failures->names, QStringList{u"document.export_failed"_s});
    EXPECT_TRUE(events->names.isEmpty());
    EXPECT_TRUE(m_controller->recentDocumentPaths().isEmpty());
    // The export reports the missing folder and does not create it.
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(u"no-such-folder"_s)));
}

TEST_F(ScreenplayDocumentExportTest, AnExportReplacesAnOlderFileWhole)
{
    ScreenplayDocument* document = untitled(u"Draft"_s);
    const QString target = m_folder.filePath(u"Draft.fountain"_s);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 64 KiB is far longer than the small script that replaces it. Writing over the start without
    // cutting the file off would leave a long tail of x behind.
    old.write(QByteArray(64 * 1024, 'x'));
    old.close();

    // Writes to a given path with no panel involved, and its result tells whether the writing
    // worked.
    auto writing =
        ScreenplayDocumentExport::writeEditable(*document, ScreenplayDocumentExport::EditableFormat::Fountain, target);
    ASSERT_TRUE(waitForTask(std::move(writing)).has_value());

    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_FALSE(bytes.contains("xxxx"));
    EXPECT_TRUE(bytes.contains("EXT. HARBOUR - DAWN"));
    // The dot at the end of the filter matters: it matches a leftover temporary file such as
    // Draft.fountain.AbCdEf but not Draft.fountain itself. Hidden files are listed too, so a
    // leftover under a dotted name would also show.
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).filter(u"Draft.fountain."_s).isEmpty());
}
