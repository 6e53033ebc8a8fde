// The application as main assembles it, with a script's file changed by another program while its window
// is open: an unedited window shows what the other program wrote; an edited one asks before any save
// (Save, autosave, the close question's Save) writes over it, and does what the writer answers; the same file
// named through a symbolic link is the window already open, and comes forward even from minimized.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellOpenRequest.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/TestPaths.h"
#include "window/DocumentSaveStatus.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace changedelsewhere {

using namespace AppTest;

constexpr int Wait = 20000;

QByteArray encoded(const QuirewellDocumentModel& model)
{
    return model.encoded(&ScreenplayMeasure::oneOffStats).value();
}

std::optional<QuirewellDocumentModel> modelOnDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    if (!decoded)
        return std::nullopt;
    return decoded->model;
}

QStringList linesOf(const QuirewellDocumentModel& model)
{
    QStringList lines;
    for (const ScreenplayElement& element : model.elements)
        lines << element.text();
    return lines;
}

QStringList linesOnDisk(const QString& path)
{
    const std::optional<QuirewellDocumentModel> model = modelOnDisk(path);
    return model ? linesOf(*model) : QStringList{u"(unreadable)"_s};
}

QString writeScript(const QString& path)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"The tide turns."_s)};
    EXPECT_TRUE(AppTest::writeScript(path, model));
    return path;
}

// How the other program puts its version of the script on disk.
enum class Change {
    WriteInPlace, // opens the file and writes it anew
    RenameOver,   // writes a new file beside it and renames that over it
    TouchOnly,    // sets a later modification time, the bytes as they were
    SameBytes,    // renames a copy of the same bytes over it (a sync tool)
};

const char* nameOf(Change change)
{
    switch (change) {
    case Change::WriteInPlace:
        return "written in place";
    case Change::RenameOver:
        return "renamed over";
    case Change::TouchOnly:
        return "touched";
    case Change::SameBytes:
        break;
    }
    return "the same bytes renamed over";
}

// Another program adds `line` to the script as it stands on disk (or, touching it or copying it, nothing).
void changeElsewhere(const QString& path, Change change, const QString& line)
{
    if (change == Change::TouchOnly) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
        return;
    }
    std::optional<QuirewellDocumentModel> model = modelOnDisk(path);
    ASSERT_TRUE(model);
    if (change != Change::SameBytes)
        model->elements.append(ScreenplayElement(900 + model->elements.size(), u"action"_s, line));
    const QString target = change == Change::WriteInPlace ? path : path + u".other"_s;
    QByteArray bytes = encoded(*model);
    if (change == Change::SameBytes) {
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        bytes = original.readAll();
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(file.write(bytes), 0);
    file.close();
    if (change != Change::WriteInPlace)
        ASSERT_EQ(std::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

// Opens the file as the application opens one handed to it; the document shown, its window in front.
ScreenplayDocument* openScript(const QString& path)
{
    ScreenplayDocument* document = openFile(path);
    ScreenplayDocumentWindow* window = windowOf(document);
    if (!window)
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? document : nullptr;
}

// The writer adds a line at the end of the script, in its window.
void typeLine(ScreenplayDocument& document, const QString& line)
{
    ScreenplayDocumentWindow* window = windowOf(&document);
    ASSERT_TRUE(window && window->editor());
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, line);
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(document.model()).contains(line); }, Wait));
    ASSERT_TRUE(document.isEdited());
}

// The visible message box asking about the script's file, once it shows.
QMessageBox* questionShown()
{
    QMessageBox* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    shown = box;
            for (QMessageBox* box : qApp->findChildren<QMessageBox*>())
                if (box->isVisible())
                    shown = box;
            return shown != nullptr;
        },
        Wait);
    return shown;
}

// The box on the screen now, if any: a sheet on a window or one of its own.
QMessageBox* visibleQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    for (QMessageBox* box : qApp->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

bool click(QMessageBox* box, const QString& text)
{
    QAbstractButton* button = buttonReading(*box, text);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return button != nullptr;
}

// Brings the script's window forward again, as the writer does coming back from the other program.
void comeBack(QuirewellApp& app, ScreenplayDocumentWindow* window)
{
    app.libraryWindow().show();
    app.libraryWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.libraryWindow()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The writer's script, edited in its window, whose file another program changed meanwhile; the writer
// comes back to the window, which asks.
struct ComingBack {
    QString path;
    QPointer<ScreenplayDocument> document;
    ScreenplayDocumentWindow* window = nullptr;
    QMessageBox* question = nullptr;
};

void comeBackToAChangedFile(QuirewellApp& app, const QTemporaryDir& folder, ComingBack& back)
{
    back.path = writeScript(folder.filePath(u"Harbour.qwg"_s));
    back.document = openScript(back.path);
    ASSERT_TRUE(back.document);
    back.window = windowOf(back.document);
    typeLine(*back.document, u"Mara waits."_s);
    changeElsewhere(back.path, Change::WriteInPlace, u"A gull lands."_s);
    comeBack(app, back.window);
    back.question = questionShown();
    ASSERT_TRUE(back.question) << "coming back to an edited window asks";
}

TEST(AssemblyFileChangedElsewhereTest, AnUneditedWindowShowsWhatAnotherProgramWrote)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;

    for (Change change : {Change::WriteInPlace, Change::RenameOver}) {
        SCOPED_TRACE(nameOf(change));
        const QString path = writeScript(folder.filePath(QString::fromUtf8(nameOf(change)) + u".qwg"_s));
        QPointer<ScreenplayDocument> document = openScript(path);
        ASSERT_TRUE(document);
        ScreenplayDocumentWindow* window = windowOf(document);

        changeElsewhere(path, change, u"A gull lands."_s);
        comeBack(app, window);

        ScreenplayTextView* text = window->editor()->textView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().contains(u"A gull lands."_s); }, Wait))
            << text->toPlainText().toStdString();
        EXPECT_EQ(linesOf(document->model()), linesOnDisk(path));
        EXPECT_FALSE(document->isEdited());
        EXPECT_EQ(visibleQuestion(), nullptr) << "an unedited window asks nothing";

        // The writer's next line saves over the file as the other program left it, the gull kept.
        typeLine(*document, u"Rain."_s);
        app.menuCommands().action(u"save"_s)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); }, Wait));
        EXPECT_EQ(linesOnDisk(path),
                  (QStringList{u"INT. HARBOUR - NIGHT"_s, u"The tide turns."_s, u"A gull lands."_s, u"Rain."_s}));
        EXPECT_EQ(visibleQuestion(), nullptr);
    }
}

TEST(AssemblyFileChangedElsewhereTest, AnEditedWindowAsksBeforeEverySaveWritesOverAnotherProgramsChange)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    AutosaveInPlace::setEnabled(true);
    QTemporaryDir folder;
    // Autosave: the document's own, as the controller asks for it; AutosaveTimer: what the autosave timer
    // does when it fires, which shows what failed.
    enum class Save {
        Menu,
        Autosave,
        AutosaveTimer,
        CloseQuestion
    };
    const QString keep = u"Keep My Version"_s;
    const QString take = u"Use Version on Disk"_s;
    const QString cancel = u"Cancel"_s;
    const QStringList opened{u"INT. HARBOUR - NIGHT"_s, u"The tide turns."_s};
    const QStringList mine = opened + QStringList{u"Mara waits."_s};
    const QStringList theirs = opened + QStringList{u"A gull lands."_s};
    const QString stillInTheWindow = u"Your changes are still in this window. Choose Save As… to save them somewhere "
                                     u"else."_s;
    const struct {
        const char* name;
        Save save;
        Change change;
        QString answer;       // the button the writer presses; none: nothing to ask
        QStringList onDisk;   // the file afterwards
        QStringList inWindow; // the window afterwards (none: it closed)
        bool edited;
        QString afterwards = {}; // what the message shown after the answer says (none: no message)
    } cases[] = {
        {"Save, keep mine", Save::Menu, Change::WriteInPlace, keep, mine, mine, false},
        {"Save, take the file's", Save::Menu, Change::RenameOver, take, theirs, theirs, false},
        {"Save, cancel", Save::Menu, Change::WriteInPlace, cancel, theirs, mine, true},
        {"autosave, keep mine", Save::Autosave, Change::RenameOver, keep, mine, mine, false},
        {"autosave, cancel", Save::Autosave, Change::WriteInPlace, cancel, theirs, mine, true},
        // Taking the file's version leaves nothing unsaved: nothing more is said. Cancelled, the writer's
        // changes are still only in the window, and the message says so.
        {"the autosave timer, take the file's", Save::AutosaveTimer, Change::RenameOver, take, theirs, theirs, false},
        {"the autosave timer, keep mine", Save::AutosaveTimer, Change::WriteInPlace, keep, mine, mine, false},
        {"the autosave timer, cancel", Save::AutosaveTimer, Change::WriteInPlace, cancel, theirs, mine, true,
         stillInTheWindow},
        {"close question's Save, take the file's", Save::CloseQuestion, Change::WriteInPlace, take, theirs, {}, false},
        {"close question's Save, keep mine", Save::CloseQuestion, Change::RenameOver, keep, mine, {}, false},
        // A file whose bytes did not change is no change: nothing to ask.
        {"Save after a touch", Save::Menu, Change::TouchOnly, {}, mine, mine, false},
        {"autosave after the same bytes came back", Save::Autosave, Change::SameBytes, {}, mine, mine, false},
    };

    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeScript(folder.filePath(u"Harbour %1.qwg"_s.arg(++number)));
        QPointer<ScreenplayDocument> document = openScript(path);
        ASSERT_TRUE(document);
        typeLine(*document, u"Mara waits."_s);
        changeElsewhere(path, c.change, u"A gull lands."_s);

        bool cycled = false;
        switch (c.save) {
        case Save::Menu:
            app.menuCommands().action(u"save"_s)->trigger();
            break;
        case Save::Autosave:
            documents().autosaveAll();
            break;
        case Save::AutosaveTimer:
            app.assembly().autosaveScheduler().runAutosaveCycle([&] { cycled = true; });
            break;
        case Save::CloseQuestion: {
            windowOf(document)->close();
            QMessageBox* closing = questionShown();
            ASSERT_TRUE(closing);
            ASSERT_TRUE(click(closing, u"Save"_s));
            break;
        }
        }
        if (!c.answer.isEmpty()) {
            QMessageBox* question = questionShown();
            ASSERT_TRUE(question) << "the save asks first";
            EXPECT_EQ(question->text(), u"“Harbour %1.qwg” was changed by another program."_s.arg(number));
            EXPECT_EQ(linesOnDisk(path), theirs) << "nothing is written before the answer";
            ASSERT_TRUE(click(question, c.answer));
        }
        if (c.save == Save::AutosaveTimer)
            ASSERT_TRUE(QTest::qWaitFor([&] { return cycled; }, Wait)) << "the autosave did not end";
        if (!c.afterwards.isEmpty()) {
            QMessageBox* message = questionShown();
            ASSERT_TRUE(message) << "nothing says the changes are only in the window";
            EXPECT_EQ(message->text(), u"“Harbour %1.qwg” was changed by another program."_s.arg(number));
            EXPECT_EQ(message->informativeText(), c.afterwards);
            const QPointer<QMessageBox> shown(message);
            ASSERT_TRUE(click(message, u"OK"_s));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, Wait));
        }

        if (c.inWindow.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !document; }, Wait)) << "the window closes";
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(document->model()) == c.inWindow; }, Wait))
                << linesOf(document->model()).join(u" | "_s).toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return document->isEdited() == c.edited; }, Wait));
            EXPECT_EQ(document->pendingSaveCount(), 0);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return linesOnDisk(path) == c.onDisk; }, Wait))
            << linesOnDisk(path).join(u" | "_s).toStdString();
        EXPECT_EQ(visibleQuestion(), nullptr) << "one question for one change";
        if (c.save == Save::AutosaveTimer) {
            // What the writer reads in the window once the text shows the version kept.
            ScreenplayTextView* text = windowOf(document)->editor()->textView();
            EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().endsWith(c.inWindow.last()); }, Wait))
                << text->toPlainText().toStdString();
            EXPECT_TRUE(windowOf(document)->grab().save(QwTest::artifactDir()
                                                        + u"/changed-on-disk-autosave-answered-%1.png"_s.arg(number)));
        }

        // Left edited, the window is let go without saving, so that a later row's autosave meets only its own.
        if (document) {
            windowOf(document)->close();
            if (c.edited) {
                QMessageBox* closing = questionShown();
                ASSERT_TRUE(closing);
                ASSERT_TRUE(click(closing, u"Don’t Save"_s));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !document; }, Wait));
        }
    }
}

// The question as the writer sees it, on the script's window; taking the file's version keeps the
// writer's among the Earlier Versions.
TEST(AssemblyFileChangedElsewhereTest, TheQuestionShowsOnTheWindowAndTheWritersVersionIsKept)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ComingBack back;

    ASSERT_NO_FATAL_FAILURE(comeBackToAChangedFile(app, folder, back));

    QPointer<ScreenplayDocument> document = back.document;
    ScreenplayDocumentWindow* window = back.window;
    QMessageBox* question = back.question;
    const QString documentID = document->model().id;
    EXPECT_EQ(question->parentWidget(), window);
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question->text(), u"“Harbour.qwg” was changed by another program."_s);
    EXPECT_EQ(question->informativeText(),
              u"This window has changes the file doesn’t have. Keep your version to save it over the file, or use "
              u"the version on disk (yours stays in Earlier Versions)."_s);
    QStringList buttons;
    for (QAbstractButton* button : question->buttons())
        buttons << button->text();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{u"Cancel"_s, u"Keep My Version"_s, u"Use Version on Disk"_s}));
    EXPECT_EQ(question->defaultButton()->text(), u"Keep My Version"_s);
    // The question hangs from the top of the window, as a sheet does.
    QPixmap seen = window->grab();
    const QPixmap sheet = question->grab();
    QPainter painter(&seen);
    painter.drawPixmap((seen.width() - sheet.width()) / 2, 0, sheet);
    painter.end();
    EXPECT_TRUE(seen.save(QwTest::artifactDir() + u"/changed-on-disk-window.png"_s));
    EXPECT_TRUE(sheet.save(QwTest::artifactDir() + u"/changed-on-disk-question.png"_s));

    ASSERT_TRUE(click(question, u"Use Version on Disk"_s));
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleQuestion() == nullptr; }, Wait))
        << "the question stays after its answer";

    ScreenplayTextView* text = window->editor()->textView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().contains(u"A gull lands."_s); }, Wait));
    EXPECT_FALSE(text->toPlainText().contains(u"Mara waits."_s));
    EXPECT_FALSE(document->isEdited());
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/changed-on-disk-taken.png"_s));
    const auto& versions = objects().stores().versions;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const ScreenplayVersion& version : versions->versions(documentID)) {
                const auto kept = versions->model(version);
                if (version.kind == ScreenplayVersion::Kind::BeforeRestoring && kept
                    && linesOf(*kept).contains(u"Mara waits."_s))
                    return true;
            }
            return false;
        },
        Wait))
        << "the writer's version is among the Earlier Versions";

    // Coming back again with nothing changed asks nothing.
    comeBack(app, window);
    EXPECT_EQ(visibleQuestion(), nullptr);
}

// Asked as the window comes forward, "Keep My Version" does what the question says: the writer's version
// goes over the file then, not at some later save, so the other program reads it from there on.
TEST(AssemblyFileChangedElsewhereTest, KeepingMineAsTheWindowComesForwardWritesItOverTheFile)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ComingBack back;
    ASSERT_NO_FATAL_FAILURE(comeBackToAChangedFile(app, folder, back));
    QPointer<ScreenplayDocument> document = back.document;
    ScreenplayDocumentWindow* window = back.window;
    const QString path = back.path;
    QMessageBox* question = back.question;
    const QPointer<QMessageBox> asked(question);

    ASSERT_TRUE(click(question, u"Keep My Version"_s));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked || !asked->isVisible(); }, Wait)) << "the question stays";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); }, Wait)) << "the window is still edited";
    EXPECT_EQ(linesOnDisk(path), (QStringList{u"INT. HARBOUR - NIGHT"_s, u"The tide turns."_s, u"Mara waits."_s}));
    auto* status = window->findChild<DocumentSaveStatus*>();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(u"Saved "_s)) << status->text().toStdString();
    auto* label = status->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->width() >= label->sizeHint().width(); }, Wait))
        << "the status is cut off";
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(visibleQuestion(), nullptr) << "one question for one change";
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/changed-on-disk-kept-mine.png"_s));

    // Coming back again asks nothing: the file holds what the window shows.
    comeBack(app, window);
    EXPECT_EQ(visibleQuestion(), nullptr);
    EXPECT_FALSE(document->isEdited());
}

TEST(AssemblyFileChangedElsewhereTest, AScriptNamedThroughASymbolicLinkIsTheWindowAlreadyOpen)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"real"_s));
    ASSERT_TRUE(QFile::link(folder.filePath(u"real"_s), folder.filePath(u"linked folder"_s)));
    const struct {
        const char* name;
        QString file;   // the script's file, in the folder "real"
        QString first;  // the name the script is opened by first, relative to the test's folder
        QString second; // then by this one
    } cases[] = {
        {"the file, then a link to it", u"A.qwg"_s, u"real/A.qwg"_s, u"link to A.qwg"_s},
        {"a link, then the file", u"B.qwg"_s, u"link to B.qwg"_s, u"real/B.qwg"_s},
        {"a link, then the file through a linked folder", u"C.qwg"_s, u"link to C.qwg"_s, u"linked folder/C.qwg"_s},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString real = writeScript(folder.filePath(u"real/"_s + c.file));
        const QString link = folder.filePath(u"link to "_s + c.file);
        ASSERT_TRUE(QFile::link(real, link));
        const qsizetype before = documents().documents().size();

        QPointer<ScreenplayDocument> first = openScript(folder.filePath(c.first));
        ASSERT_TRUE(first);
        QPointer<ScreenplayDocument> second = openScript(folder.filePath(c.second));

        EXPECT_EQ(second, first) << "one file, one window";
        EXPECT_EQ(documents().documents().size(), before + 1);
        EXPECT_EQ(first->windows().main().size(), 1);

        // A save by the one window goes into the file and leaves the link a link.
        typeLine(*first, u"Mara waits."_s);
        app.menuCommands().action(u"save"_s)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isEdited(); }, Wait));
        EXPECT_TRUE(linesOnDisk(real).contains(u"Mara waits."_s));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        windowOf(first)->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, Wait));
    }
}

// Opened again from the library (its Open panel hands the chosen path to the library) through a link, the
// script's window comes to the front and the keyboard goes to it, not to the window it was opened from.
TEST(AssemblyFileChangedElsewhereTest, AScriptOpenedAgainFromTheLibraryTakesTheKeyboard)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    const QString harbour = writeScript(folder.filePath(u"Harbour.qwg"_s));
    const QString link = folder.filePath(u"link to Harbour.qwg"_s);
    ASSERT_TRUE(QFile::link(harbour, link));
    QPointer<ScreenplayDocument> first = openScript(harbour);
    ASSERT_TRUE(first);
    QPointer<ScreenplayDocument> other = openScript(writeScript(folder.filePath(u"Lighthouse.qwg"_s)));
    ASSERT_TRUE(other);
    ScreenplayDocumentWindow* window = windowOf(first);
    const qsizetype open = documents().documents().size();
    app.libraryWindow().show();
    app.libraryWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.libraryWindow()));

    app.localLibrary().open(link);

    EXPECT_TRUE(QTest::qWaitForWindowActive(window))
        << "the keyboard stays in "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "no window");
    EXPECT_EQ(documents().documents().size(), open) << "one file, one window";
    EXPECT_EQ(first->windows().main().size(), 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->window(), window);
    // What the writer types next goes into that script.
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::keyClicks(focus, u"Mara waits."_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return linesOf(first->model()).contains(u"Mara waits."_s); }, Wait));
    EXPECT_FALSE(other->isEdited());
    EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/opened-again-takes-the-keyboard.png"_s));
}

// A script whose window the writer minimized, the library in front, is opened again: by a second launch
// with its file or a link to it, or from the library (where File ▸ Open hands the chosen path too). Its
// one window comes back as it was before (maximized or full screen stays so), in front, with the keyboard.
TEST(AssemblyFileChangedElsewhereTest, AMinimizedScriptOpenedAgainComesBackAsItWasAndTakesTheKeyboard)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    enum class Again {
        LaunchWithTheFile,
        LaunchWithALink,
        FromTheLibrary
    };
    const struct {
        const char* name;
        Again again;
        Qt::WindowState before; // how the window stood before the writer minimized it
    } cases[] = {
        {"a second launch with the file", Again::LaunchWithTheFile, Qt::WindowNoState},
        {"a second launch with a link to it", Again::LaunchWithALink, Qt::WindowNoState},
        {"a second launch with a link to it, maximized", Again::LaunchWithALink, Qt::WindowMaximized},
        {"from the library through a link", Again::FromTheLibrary, Qt::WindowNoState},
        {"from the library, full screen", Again::FromTheLibrary, Qt::WindowFullScreen},
    };

    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeScript(folder.filePath(u"Harbour %1.qwg"_s.arg(++number)));
        const QString link = folder.filePath(u"link to Harbour %1.qwg"_s.arg(number));
        ASSERT_TRUE(QFile::link(path, link));
        QPointer<ScreenplayDocument> document = openScript(path);
        ASSERT_TRUE(document);
        ScreenplayDocumentWindow* window = windowOf(document);
        if (c.before != Qt::WindowNoState)
            window->setWindowState(c.before);
        window->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, Wait));
        app.libraryWindow().show();
        app.libraryWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app.libraryWindow()));
        const qsizetype open = documents().documents().size();

        switch (c.again) {
        case Again::LaunchWithTheFile:
            app.handle(QuirewellOpenRequest{{QUrl::fromLocalFile(path)}});
            break;
        case Again::LaunchWithALink:
            app.handle(QuirewellOpenRequest{{QUrl::fromLocalFile(link)}});
            break;
        case Again::FromTheLibrary:
            app.localLibrary().open(link);
            break;
        }

        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !window->isMinimized() && QApplication::activeWindow() == window; }, Wait))
            << "minimized: " << window->isMinimized() << ", the keyboard in "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "no window");
        EXPECT_EQ(window->windowState() & ~Qt::WindowActive, Qt::WindowStates(c.before));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(documents().documents().size(), open) << "one file, one window";
        EXPECT_EQ(document->windows().main().size(), 1);
        EXPECT_TRUE(window->grab().save(QwTest::artifactDir() + u"/minimized-opened-again-%1.png"_s.arg(number)));

        window->setWindowState(Qt::WindowNoState);
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !document; }, Wait));
    }
}

// Asked for again with no file while its only script window is minimized (nothing on the screen), the
// application shows the library, in front, rather than nothing at all.
TEST(AssemblyFileChangedElsewhereTest, AskedForAgainWithOnlyAMinimizedWindowTheApplicationShowsTheLibrary)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    QPointer<ScreenplayDocument> document = openScript(writeScript(folder.filePath(u"Harbour.qwg"_s)));
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = windowOf(document);
    // The script's window took the library's place when it opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.libraryWindow().isVisible(); }, Wait));
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, Wait));

    app.handle({});

    EXPECT_TRUE(QTest::qWaitForWindowActive(&app.libraryWindow()))
        << "visible: " << app.libraryWindow().isVisible() << ", the keyboard in "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "no window");
    EXPECT_FALSE(app.libraryWindow().isMinimized());
    EXPECT_TRUE(app.libraryWindow().grab().save(QwTest::artifactDir() + u"/minimized-asked-for-again.png"_s));
}

} // namespace changedelsewhere
