// The application, as it is assembled, on a disk that refuses writes for real: each test runs in a child
// of this program under the kernel's file-size limit (support/FullDisk.h), so every write past the limit
// fails with EFBIG as a full disk fails one, or in a child that may not override file permissions with a
// data folder made read-only (support/ReadOnlyFolder.h). What was on disk stays whole, what the window says
// is true, the message says why and offers Save As…, and what waits goes on by itself once the disk takes it.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "platform/Defaults.h"
#include "recovery/ScreenplayStores.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"
#include "settings/window/CrashReportSettingsSection.h"
#include "settings/window/NativePrivacySettings.h"
#include "settings/window/NativeSettingsView.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeCloudSyncStatusLabel.h"
#include "window/ScreenplayDocumentExport.h"
#include "window/ScreenplayDocumentWindow.h"

#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace fd {

using namespace AppTest;

// Milliseconds, the unit QTest::qWaitFor takes. A wait returns as soon as its condition holds, so
// the long limit costs time only when a check is about to fail.
constexpr int Wait = 30'000;
// Goes both to the assembly as the account's key seed and to serviceHolds. The two have to be the
// same number, or the check on the service's side would not match the account that wrote the
// script.
constexpr quint32 KeySeed = 91;
// 72 ASCII characters, deliberately compared with the headroom of the limits below: a file that
// may grow by 64 bytes cannot take them. A shorter sentence could let the save succeed and the
// test would then prove nothing. The cloud tests look for its words "keeper climbs".
const QString typed = u"The keeper climbs the stairs to light the lamp before the storm comes in"_s;

// A file that cannot be opened reads as a marker and not as empty bytes, so a script that
// disappeared never compares equal to the bytes it had before.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes a script with a single scene heading through the model's own encoder, so the application
// opens it as one of its own files. The path comes back even when the file could not be opened for
// writing; the test then stops at opening it.
QString writeScript(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Lighthouse"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. LIGHTHOUSE - NIGHT"_s)};
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
    // The QFile is destroyed on the way out, which flushes and closes it, so a caller that reads
    // the file's size next gets the whole script.
    return path;
}

// Opening is asynchronous, so this waits for the callback and then for the window to be exposed.
// Null means that the callback did not come in time, that no document or window is there, or that
// the window was never exposed; callers assert on it before going on.
ScreenplayDocument* open(const QString& path)
{
    QuirewellDocuments& documents = AppTest::objects().documents();
    bool opened = false;
    documents.open(path, [&opened](auto) { opened = true; });
    if (!QTest::qWaitFor([&] { return opened; }, Wait) || documents.controller().documents().isEmpty())
        return nullptr;
    // Takes the last document in the controller's list as the one just opened. This matters where
    // several are open at once, as in the test that opens one script for each of its cases.
    ScreenplayDocument* document = documents.controller().documents().constLast();
    ScreenplayDocumentWindow* window = windowOf(*document);
    if (!window)
        return nullptr;
    window->resize(900, 640);
    window->show();
    // Key events and shortcuts need an active window, and the tests type into it straight away.
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) ? document : nullptr;
}

// Types at the end of the script, as the writer does.
void type(ScreenplayDocument& document, const QString& text)
{
    // Sends real key events to the text view and not text to the model, so the edit takes the same
    // path as a writer's. Ctrl+End goes to the end of the script and Return begins a new line, so
    // a second call adds a line and does not extend the first.
    ScreenplayTextView* view = windowOf(document)->editor()->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, text);
}

// Returns a marker when the window has no status widget, so a comparison fails with a readable
// value in place of a crash.
QString statusOf(ScreenplayDocument& document)
{
    auto* status = windowOf(document)->findChild<DocumentSaveStatus*>();
    return status ? status->text() : u"<no status>"_s;
}

// The message box shown on the script's window, once it is there; none when the window went instead.
QMessageBox* messageOn(const QPointer<ScreenplayDocument>& document, const QString& text)
{
    QMessageBox* found = nullptr;
    QTest::qWaitFor(
        [&] {
            // Ends the wait at once when the document or its window has gone, since no message can
            // come any more. The result is then null, without the full wait.
            if (!document || !windowOf(*document))
                return true;
            // Both tests are needed: a box that was answered can stay a hidden child of the window
            // until it is deleted, and another visible box, such as the question asked on closing,
            // has a different text.
            for (QMessageBox* box : windowOf(*document)->findChildren<QMessageBox*>())
                if (box->isVisible() && box->text() == text)
                    found = box;
            return found != nullptr;
        },
        Wait);
    return found;
}

// Whether a box or panel the writer answered is off the screen (closed, or already deleted).
bool gone(const QPointer<QWidget>& widget)
{
    // The guarded pointer turns null when the widget is deleted, so this can be asked again and
    // again while a box closes. A plain pointer would dangle after the deletion.
    return !widget || !widget->isVisible();
}

// Looks through all widgets of the application, not only the children of one window, and waits
// because the panel opens some time after the button is clicked. Null when none became visible in
// time.
QFileDialog* savePanel()
{
    QFileDialog* found = nullptr;
    QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        Wait);
    return found;
}

// Pictures of what the writer sees, taken while the disk is full and saved once it has room again: made
// before the test's full disk, they outlive it.
class Pictures {
public:
    // The picture is rendered into memory, so taking one writes nothing and works under the
    // file-size limit.
    void take(QWidget& widget, const QString& name) { m_taken.append({name, widget.grab()}); }
    // Runs at the end of the test. A Pictures object has to be declared before the FullDisk or
    // ReadOnlyFolder object: locals are destroyed in reverse order, so the limit is lifted before
    // these files are written.
    ~Pictures()
    {
        const QString folder = QwTest::artifactDir() + u"/app"_s;
        QDir().mkpath(folder);
        for (const auto& [name, picture] : std::as_const(m_taken))
            picture.save(folder + u'/' + name);
    }

private:
    QList<std::pair<QString, QPixmap>> m_taken;
};

QString recoveryFolder()
{
    return ScreenplayStores::defaultDirectory() + u"/Recovery"_s;
}

// The recovery copies on disk, by path.
QStringList recoveryCopies()
{
    QStringList copies;
    // Copies are looked for under both endings, plain and sealed. A folder that does not exist yet
    // gives an empty list, which the tests read as no copy kept.
    for (const QString& name : QDir(recoveryFolder()).entryList({u"*.qwg"_s, u"*.qwg.sealed"_s}, QDir::Files))
        copies.append(recoveryFolder() + u'/' + name);
    return copies;
}

// Compares only the beginning of a label's text, so more words may follow. A label inside a hidden
// parent does not count, because isVisible() is true only when its ancestors are shown too.
bool showsText(QWidget& window, const QString& start)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(start))
            return true;
    return false;
}

// Every file under the data folder's cloud stores with its bytes.
QMap<QString, QByteArray> cloudFiles()
{
    // Keyed by path and kept in order, so two snapshots compare equal when paths and bytes agree,
    // whatever order the folder was walked in. Hidden files are listed as well, so a leftover
    // temporary file with a leading dot shows up as an additional key.
    QMap<QString, QByteArray> files;
    QDirIterator it(ScreenplayStores::defaultDirectory(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The account's cloud scripts: their records, outbox and local copies.
        if (path.contains(u"/Cloud"_s))
            files.insert(path, bytesOf(path));
    }
    return files;
}

// Used as the file-size limit for the cloud tests, which applies to each file by itself. With
// files of 300, 900 and 1200 bytes the limit is 1200: what is there fits, but no file can be
// written past 1200 bytes. An empty map gives 0.
qint64 largest(const QMap<QString, QByteArray>& files)
{
    qint64 size = 0;
    for (const QByteArray& bytes : files)
        size = std::max<qint64>(size, bytes.size());
    return size;
}

// Whether `widget` gets the width its text asks for, once the layout has taken a change of its text.
bool laidOutWhole(QWidget& widget)
{
    // A change of text alters the size hint at once, but the new geometry comes only when the
    // layout runs, so the width is polled and not read a single time. False means that the text is
    // still wider than its widget after the wait.
    return QTest::qWaitFor([&] { return widget.width() >= widget.sizeHint().width(); }, Wait);
}

// A new cloud script in its window, whose first words the service holds and whose window reads "Saved".
struct SavedCloudScript {
    // The document and the label are plain pointers, while the window is guarded, because signing
    // out may close it and a test has to be able to ask whether it is still there.
    ScreenplayDocument* document = nullptr;
    QString documentId;
    QPointer<ScreenplayDocumentWindow> window;
    NativeCloudSyncStatusLabel* label = nullptr;
};

// Takes the wording from the application's own status type, so the tests compare states and need
// no change when a label is reworded.
QString cloudLabel(NativeCloudScriptSyncStatus::Kind kind)
{
    return NativeCloudScriptSyncStatus{kind, {}}.label();
}

// Returns void and hands its results back through the last parameter because the ASSERT macros
// leave a function with a plain return. Such a failure ends only this function, so callers wrap
// the call in ASSERT_NO_FATAL_FAILURE to stop as well; otherwise they would go on with null
// pointers.
void openSavedCloudScript(QuirewellApp& app, ReferenceService& service, const ApplicationAssembly& assembly,
                          SavedCloudScript& script)
{
    // The script is created only after encryption is unlocked. The storage check further down
    // makes sure that the new script really is a cloud one, since the rest of these tests is about
    // its outbox.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return encryption().status().is(NativeEncryptionController::Status::Kind::unlocked); }, Wait));
    script.document = newScreenplay(app);
    ASSERT_TRUE(script.document);
    ASSERT_EQ(script.document->storage(), NativeScriptStorage::Cloud);
    script.documentId = script.document->model().id;
    script.window = windowOf(*script.document);
    script.window->resize(900, 640);
    script.window->show();
    auto* saveStatus = script.window->findChild<DocumentSaveStatus*>();
    // The sync label is not there from the beginning, so it is waited for before its pointer is
    // kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveStatus->syncLabel(); }, Wait));
    script.label = saveStatus->syncLabel();
    type(*script.document, u"Gulls"_s);
    // Asks the service and not the window, so the state the tests start from does not rest on the
    // label whose truth they check.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return serviceHolds(service, assembly, KeySeed, script.documentId, u"Gulls"_s); }, Wait));
    // Waits for the label and the document's edited flag together. Callers take their snapshot of
    // the cloud files right after this, and it has to be of a script with nothing left to save.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return script.label->shown().title == cloudLabel(NativeCloudScriptSyncStatus::Kind::Saved)
                && !script.document->isEdited();
        },
        Wait));
}

} // namespace fd

// Has to be the first statement of a test: in the parent it returns from the test body, so neither
// the application nor a folder is set up there, and the rest runs only in the child. The name is
// the suite and the test joined by a dot, exactly as in TEST, so renaming a test means changing
// this string too.
#define IN_A_READ_ONLY_CHILD(name)                                                                                     \
    if (!ReadOnlyFolder::inChild())                                                                                    \
        return ReadOnlyFolder::runChild(name);

// The same arrangement for tests that run under the file-size limit. The limit itself does not
// start here but where a test creates its FullDisk object, so launching and opening a script are
// not affected.
#define IN_A_CHILD(name)                                                                                               \
    if (!FullDisk::inChild())                                                                                          \
        return FullDisk::runChild(name);

// Follows one refused save from Ctrl+S to the message and on to a Save As that succeeds. The old
// file is compared byte for byte both after the refusal and after the script was saved under
// another name.
TEST(AssemblyFullDisk, SavingOntoAFullDiskKeepsTheFileSaysWhyAndOffersSaveAs)
{
    IN_A_CHILD("AssemblyFullDisk.SavingOntoAFullDiskKeepsTheFileSaysWhyAndOffersSaveAs");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    const QByteArray before = fd::bytesOf(path);
    ApplicationAssembly assembly({});
    assembly.launch();
    ScreenplayDocument* document = fd::open(path);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = fd::windowOf(*document);
    // The limit is the old size plus 64 bytes. If the script takes 500 bytes, the limit is 564,
    // while the script with the 72 typed characters needs at least 572. The optional lets the test
    // lift the limit halfway with reset().
    std::optional<FullDisk> full(before.size() + 64);
    fd::type(*document, fd::typed);

    // Sent to the native window and not to a widget, so the key has to find the Save action
    // through the shortcut handling.
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);

    QMessageBox* box = fd::messageOn(document, u"There isn't enough space on the disk to save “Lighthouse.qwg”."_s);
    ASSERT_TRUE(box) << "no message says the disk is full";
    EXPECT_EQ(fd::bytesOf(path), before) << "the script on disk is not what it was";
    // The document, the status text and the window's modified mark are checked separately, because
    // each could claim a save that did not happen.
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(fd::statusOf(*document), u"Edited"_s);
    EXPECT_TRUE(window->isWindowModified());
    pictures.take(*window, u"full-disk-save.png"_s);
    pictures.take(*box, u"full-disk-save-message.png"_s);
    QAbstractButton* saveAs = fd::buttonReading(*box, u"Save As…"_s);
    ASSERT_TRUE(saveAs) << "the message offers no Save As…";

    // Space comes back elsewhere: the writer saves the script there.
    full.reset();
    // Guarded before the click, since answering the message may delete the box.
    const QPointer<QWidget> message(box);
    saveAs->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(message); }, fd::Wait)) << "the message stays after Save As…";
    QFileDialog* panel = fd::savePanel();
    ASSERT_TRUE(panel);
    const QPointer<QWidget> savePanel(panel);
    const QString elsewhere = folder.filePath(u"Lighthouse kept.qwg"_s);
    panel->setDirectory(folder.path());
    // The object name of the line edit inside Qt's own file dialog. A native panel has no such
    // child, so this works only while the application shows Qt's dialog.
    auto* name = panel->findChild<QLineEdit*>(u"fileNameEdit"_s);
    ASSERT_TRUE(name);
    name->setText(QFileInfo(elsewhere).fileName());
    // QFileDialog makes accept() protected, while it is public in QDialog. The call through the
    // base class is allowed and, being virtual, still runs the file dialog's version, which takes
    // up the typed name.
    static_cast<QDialog*>(panel)->accept();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); }, fd::Wait));
    EXPECT_TRUE(fd::gone(savePanel)) << "the save panel stays after its answer";
    EXPECT_EQ(document->filePath(), elsewhere);
    // Accepts the words as typed or in capitals, because how the new line is stored depends on the
    // kind of element that Return started after the scene heading.
    EXPECT_TRUE(fd::bytesOf(elsewhere).contains(fd::typed.toUpper().toUtf8())
                || fd::bytesOf(elsewhere).contains(fd::typed.toUtf8()));
    // Only the beginning is compared, since the text goes on after "Saved "; the trailing space
    // makes sure that something follows.
    EXPECT_TRUE(fd::statusOf(*document).startsWith(u"Saved "_s)) << fd::statusOf(*document).toStdString();
    EXPECT_EQ(fd::bytesOf(path), before);
}

// Here the save comes from the question asked on closing. A refused save has to cancel the close
// as well, or the unsaved words would go with the window.
TEST(AssemblyFullDisk, TheCloseQuestionsSaveOntoAFullDiskKeepsTheWindowOpen)
{
    IN_A_CHILD("AssemblyFullDisk.TheCloseQuestionsSaveOntoAFullDiskKeepsTheWindowOpen");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    const QByteArray before = fd::bytesOf(path);
    ApplicationAssembly assembly({});
    assembly.launch();
    // Guarded, because closing the window may delete the document, and the checks at the end have
    // to notice that without touching freed memory.
    const QPointer<ScreenplayDocument> document = fd::open(path);
    ASSERT_TRUE(document);
    QPointer<ScreenplayDocumentWindow> window = fd::windowOf(*document);
    // Stays in force to the end of the test: OK is answered and the state checked while the disk
    // still refuses writes.
    const FullDisk full(before.size() + 64);
    fd::type(*document, fd::typed);

    window->close();
    QMessageBox* question =
        fd::messageOn(document, u"Do you want to save the changes made to the document “Lighthouse.qwg”?"_s);
    ASSERT_TRUE(question);
    const QPointer<QWidget> closeQuestion(question);
    fd::buttonReading(*question, u"Save"_s)->click();
    QMessageBox* box = fd::messageOn(document, u"There isn't enough space on the disk to save “Lighthouse.qwg”."_s);
    ASSERT_TRUE(box) << "no message says the disk is full";
    EXPECT_TRUE(fd::gone(closeQuestion)) << "the close question stays after Save";
    ASSERT_TRUE(fd::buttonReading(*box, u"Save As…"_s)) << "the message offers no Save As…";
    pictures.take(*box, u"full-disk-close-message.png"_s);
    const QPointer<QWidget> message(box);
    fd::buttonReading(*box, u"OK"_s)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return fd::gone(message); }, fd::Wait));
    // Has to come before the checks below, which dereference both pointers. If the window had
    // closed, the test stops here.
    ASSERT_TRUE(window && document);
    EXPECT_TRUE(window->isVisible()) << "the window closed with its words unsaved";
    // A visible window is not enough: the document must also still be in the controller's list, so
    // that it can be saved later.
    EXPECT_TRUE(AppTest::objects().documents().controller().documents().contains(document.data()));
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(fd::statusOf(*document), u"Edited"_s);
    EXPECT_EQ(fd::bytesOf(path), before);
}

// Runs the autosave twice, first under the limit and then without it, with no typing in between.
// The second cycle can save the words only if the first left the document marked as edited.
TEST(AssemblyFullDisk, AnAutosaveOntoAFullDiskKeepsTheFileAndTheNextOneSavesOnceSpaceIsBack)
{
    IN_A_CHILD("AssemblyFullDisk.AnAutosaveOntoAFullDiskKeepsTheFileAndTheNextOneSavesOnceSpaceIsBack");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    const QByteArray before = fd::bytesOf(path);
    ApplicationAssembly assembly({});
    assembly.launch();
    // As the AutoSave switch in the settings turns it on.
    AutosaveInPlace::setEnabled(true);
    ScreenplayDocument* document = fd::open(path);
    ASSERT_TRUE(document);
    // Created after the script is open, so the limit meets the autosave and not the opening.
    std::optional<FullDisk> full(before.size() + 64);
    fd::type(*document, fd::typed);

    // What the autosave timer does when it fires.
    assembly.app().assembly().autosaveScheduler().runAutosaveCycle();

    QMessageBox* box = fd::messageOn(document, u"There isn't enough space on the disk to save “Lighthouse.qwg”."_s);
    ASSERT_TRUE(box) << "no message says the disk is full";
    EXPECT_TRUE(fd::buttonReading(*box, u"Save As…"_s));
    EXPECT_EQ(fd::bytesOf(path), before);
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(fd::statusOf(*document), u"Edited"_s);
    const QPointer<QWidget> message(box);
    fd::buttonReading(*box, u"OK"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(message); }, fd::Wait)) << "the message stays after OK";

    full.reset();
    // The end of the cycle and the cleared edited flag are waited for together, so the file is
    // compared only when the autosave is over and has saved something.
    bool cycled = false;
    assembly.app().assembly().autosaveScheduler().runAutosaveCycle([&] { cycled = true; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return cycled && !document->isEdited(); }, fd::Wait));
    EXPECT_NE(fd::bytesOf(path), before);
    EXPECT_TRUE(fd::statusOf(*document).startsWith(u"Saved "_s)) << fd::statusOf(*document).toStdString();
}

// The disk refused a save and its message is still up when space comes back: the next autosave saves the
// script, and the message, no longer true, goes by itself, whether a save or an autosave put it there.
TEST(AssemblyFullDisk, AFullDiskMessageStillUpGoesOnceALaterAutosaveSavedTheScript)
{
    IN_A_CHILD("AssemblyFullDisk.AFullDiskMessageStillUpGoesOnceALaterAutosaveSavedTheScript");
    fd::Pictures pictures;
    QTemporaryDir folder;
    ApplicationAssembly assembly({});
    assembly.launch();
    AutosaveInPlace::setEnabled(true);
    enum class Failed {
        Save,
        Autosave
    };
    // The same steps run for both ways a message can come up, because it has to go away in either
    // case when a later autosave succeeds.
    const struct {
        const char* name;
        Failed failed; // what met the full disk and put the message up
    } cases[] = {
        {"Ctrl+S", Failed::Save},
        {"the autosave timer", Failed::Autosave},
    };

    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, "Lighthouse 1.qwg" and then "Lighthouse 2.qwg". All
        // cases share one running application, so the name in the message tells the script of this
        // case from the earlier one, which is still open.
        const QString name = u"Lighthouse %1.qwg"_s.arg(++number);
        const QString path = fd::writeScript(folder, name);
        const QByteArray before = fd::bytesOf(path);
        ScreenplayDocument* document = fd::open(path);
        ASSERT_TRUE(document);
        ScreenplayDocumentWindow* window = fd::windowOf(*document);
        // Lives inside the loop, so each case starts with a limit worked out from its own file.
        std::optional<FullDisk> full(before.size() + 64);
        fd::type(*document, fd::typed);
        if (c.failed == Failed::Save)
            QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        else
            assembly.app().assembly().autosaveScheduler().runAutosaveCycle();
        QMessageBox* box = fd::messageOn(document, u"There isn't enough space on the disk to save “%1”."_s.arg(name));
        ASSERT_TRUE(box) << "no message says the disk is full";
        ASSERT_EQ(fd::bytesOf(path), before);
        // The box is never clicked in this test. The pointer only watches whether the application
        // takes it away.
        const QPointer<QWidget> message(box);

        // Space comes back; the writer has not answered the message yet.
        full.reset();
        bool cycled = false;
        assembly.app().assembly().autosaveScheduler().runAutosaveCycle([&] { cycled = true; });

        ASSERT_TRUE(QTest::qWaitFor([&] { return cycled && !document->isEdited(); }, fd::Wait));
        EXPECT_TRUE(fd::statusOf(*document).startsWith(u"Saved "_s)) << fd::statusOf(*document).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(message); }, fd::Wait))
            << "the message that the disk is full stays once the script is saved";
        // Looks at each dialog of the window and not just at the old message, so a new one put up
        // in its place fails the test too. Dialogs that are hidden but not yet deleted are
        // allowed.
        for (const QDialog* sheet : window->findChildren<QDialog*>())
            EXPECT_FALSE(sheet->isVisible()) << "the window shows a sheet: " << sheet->windowTitle().toStdString();
        EXPECT_TRUE(fd::bytesOf(path).contains(fd::typed.toUtf8())
                    || fd::bytesOf(path).contains(fd::typed.toUpper().toUtf8()));
        auto* status = window->findChild<DocumentSaveStatus*>();
        ASSERT_TRUE(status && status->findChild<QLabel*>());
        EXPECT_TRUE(fd::laidOutWhole(*status->findChild<QLabel*>())) << "the status is cut off";
        pictures.take(*window, u"full-disk-message-gone-once-saved-%1.png"_s.arg(number));
    }
}

// The autosave fails again while the writer answers the save's message, and while they choose where to
// save instead: one message, never a second on top of the first or over the save panel; Escape answers it.
TEST(AssemblyFullDisk, AnAutosaveThatFailsWhileTheWriterAnswersTheSaveAsksNothingMore)
{
    IN_A_CHILD("AssemblyFullDisk.AnAutosaveThatFailsWhileTheWriterAnswersTheSaveAsksNothingMore");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    const QByteArray before = fd::bytesOf(path);
    ApplicationAssembly assembly({});
    assembly.launch();
    AutosaveInPlace::setEnabled(true);
    ScreenplayDocument* document = fd::open(path);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = fd::windowOf(*document);
    // Never lifted in this test, so each save and each autosave fails, and whatever appears on the
    // window comes from a refusal.
    const FullDisk full(before.size() + 64);
    fd::type(*document, fd::typed);
    const QString text = u"There isn't enough space on the disk to save “Lighthouse.qwg”."_s;
    // Counts the visible boxes with this text; each match adds 1 and each other box 0. A count is
    // needed because a search for one box could not tell one message from two.
    const auto messages = [&] {
        qsizetype shown = 0;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            shown += box->isVisible() && box->text() == text;
        return shown;
    };
    // Waits for the cycle to report its end. That no second message appeared can be checked only
    // after the failed autosave is over; checked sooner, it would hold simply because nothing had
    // happened yet.
    const auto autosave = [&assembly] {
        bool cycled = false;
        assembly.app().assembly().autosaveScheduler().runAutosaveCycle([&] { cycled = true; });
        return QTest::qWaitFor([&] { return cycled; }, fd::Wait);
    };

    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QMessageBox* box = fd::messageOn(document, text);
    ASSERT_TRUE(box);
    ASSERT_TRUE(autosave());
    EXPECT_EQ(messages(), 1) << "the failed autosave put a second message on the first";
    pictures.take(*window, u"full-disk-autosave-during-message.png"_s);
    // Guarded separately for each message, since the first box may be deleted before the second
    // one is shown.
    const QPointer<QWidget> message(box);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(message); }, fd::Wait)) << "Escape does not answer the message";
    EXPECT_EQ(messages(), 0);

    // The writer comes back to the window (offscreen, nothing gives it the keyboard back by itself).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    box = fd::messageOn(document, text);
    ASSERT_TRUE(box);
    const QPointer<QWidget> again(box);
    fd::buttonReading(*box, u"Save As…"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(again); }, fd::Wait)) << "the message stays after Save As…";
    QFileDialog* panel = fd::savePanel();
    ASSERT_TRUE(panel);
    // The script's message has been answered by now and the save panel is open, so the expected
    // count is 0 here, against 1 while the message was still up.
    ASSERT_TRUE(autosave());
    EXPECT_EQ(messages(), 0) << "the failed autosave put its message over the save panel";
    EXPECT_TRUE(panel->isVisible());
    pictures.take(*window, u"full-disk-autosave-during-save-panel.png"_s);
    const QPointer<QWidget> savePanel(panel);
    static_cast<QDialog*>(panel)->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::gone(savePanel); }, fd::Wait));
    // The panel was dismissed without a choice, so nothing was saved anywhere and the script has
    // to read as edited still.
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(fd::statusOf(*document), u"Edited"_s);
    EXPECT_EQ(fd::bytesOf(path), before);
}

// Makes one good recovery copy first, then sets the limit and types more. The old copy has to
// survive the refused one, and the newer words have to reach the same path after the limit is
// lifted.
TEST(AssemblyFullDisk, ARecoveryCopyTheDiskRefusesKeepsTheLastOneSaysSoAndIsKeptOnceSpaceIsBack)
{
    IN_A_CHILD("AssemblyFullDisk.ARecoveryCopyTheDiskRefusesKeepsTheLastOneSaysSoAndIsKeptOnceSpaceIsBack");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    ApplicationAssembly assembly({});
    assembly.launch();
    // With autosave in place switched off, the typed words stay out of the script's own file, and
    // the recovery copy is what the test watches.
    AutosaveInPlace::setEnabled(false);
    ScreenplayDocument* document = fd::open(path);
    ASSERT_TRUE(document);
    ScreenplayDocumentWindow* window = fd::windowOf(*document);
    fd::type(*document, u"Gulls"_s);
    // The contents are checked along with the count, so the bytes kept as the baseline are those
    // of a copy that already holds the first typed word.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return fd::recoveryCopies().size() == 1 && fd::bytesOf(fd::recoveryCopies().first()).contains("Gulls"); },
        fd::Wait));
    const QString copy = fd::recoveryCopies().first();
    const QByteArray kept = fd::bytesOf(copy);
    const QString notice = u"No recovery copy of this script can be kept: the disk is full."_s;
    // Measured from the recovery copy and not from the script, as the copy is the file that has to
    // be refused. It may grow by 64 bytes, too few for the sentence typed next.
    std::optional<FullDisk> full(kept.size() + 64);

    fd::type(*document, fd::typed);

    ASSERT_TRUE(QTest::qWaitFor([&] { return fd::showsText(*window, notice); }, fd::Wait))
        << "nothing says the recovery copy cannot be kept";
    EXPECT_EQ(fd::bytesOf(copy), kept) << "the last recovery copy is not what it was";
    // The list is still this one path, so the refused attempt left no second copy beside it.
    EXPECT_EQ(fd::recoveryCopies(), QStringList{copy});
    pictures.take(*window, u"full-disk-recovery-copy.png"_s);

    // Space comes back; nobody types.
    full.reset();

    EXPECT_TRUE(QTest::qWaitFor([&] { return fd::bytesOf(copy).contains(fd::typed.toUtf8()); }, fd::Wait))
        << "the copy was not tried again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fd::showsText(*window, notice); }, fd::Wait));
}

// Exports over three existing files, two editable formats and a PDF, and checks that each of them
// keeps its old content and that each message names its own file.
TEST(AssemblyFullDisk, AnExportOntoAFullDiskKeepsTheOldFileAndSaysWhy)
{
    IN_A_CHILD("AssemblyFullDisk.AnExportOntoAFullDiskKeepsTheOldFileAndSaysWhy");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    ApplicationAssembly assembly({});
    assembly.launch();
    ScreenplayDocument* document = fd::open(path);
    ASSERT_TRUE(document);
    const QByteArray old = "an export made earlier";
    const QStringList names{u"Lighthouse.fdx"_s, u"Lighthouse.fountain"_s, u"Lighthouse.pdf"_s};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    QStringList messages;
    {
        // The old content is 22 bytes, so the limit is 30. This works because each export is
        // longer than that; the scene heading alone takes 23 characters, so a larger headroom
        // might let the shortest export through. The limit ends with this block, before the files
        // are read back.
        const FullDisk full(old.size() + 8);
        for (auto format :
             {ScreenplayDocumentExport::EditableFormat::FDX, ScreenplayDocumentExport::EditableFormat::Fountain}) {
            const QString name = format == ScreenplayDocumentExport::EditableFormat::FDX ? names[0] : names[1];
            auto writing = ScreenplayDocumentExport::writeEditable(*document, format, folder.filePath(name));
            const auto written = QCoro::waitFor(writing);
            messages.append(written ? u"written"_s : written.error().message);
        }
        // The PDF is written by a direct call that returns its result, while the editable formats
        // are tasks that have to be waited for.
        const auto pdf = ScreenplayDocumentExport::writePDFNow(*document, folder.filePath(names[2]));
        messages.append(pdf ? u"written"_s : pdf.error().message());
    }

    // The list is compared as a whole, so a failure shows all three outcomes at once. An export
    // that wrongly succeeded appears in it as "written".
    EXPECT_EQ(messages,
              (QStringList{u"There isn't enough space on the disk to save “Lighthouse.fdx”."_s,
                           u"There isn't enough space on the disk to save “Lighthouse.fountain”."_s,
                           u"There isn't enough space on the disk to save “Lighthouse.pdf”."_s}));
    for (const QString& name : names)
        EXPECT_EQ(fd::bytesOf(folder.filePath(name)), old) << name.toStdString();
    // The script itself and the three exports make 4. Hidden files are counted too, since a
    // temporary file may have a name with a leading dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "a temporary file was left";
}

// Goes through three stages: the outbox is refused, the waiting changes go out after the limit is
// lifted, and then it is refused again while the writer signs out. In the last stage the window is
// the only place that still holds the new words.
TEST(AssemblyFullDisk, ACloudScriptWhoseOutboxTheDiskRefusesIsNotSavedGoesOnOnceSpaceIsBackAndSignOutKeepsItsWindow)
{
    IN_A_CHILD("AssemblyFullDisk."
               "ACloudScriptWhoseOutboxTheDiskRefusesIsNotSavedGoesOnOnceSpaceIsBackAndSignOutKeepsItsWindow");
    fd::Pictures pictures;
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = fd::KeySeed}};
    fd::SavedCloudScript script;
    ASSERT_NO_FATAL_FAILURE(fd::openSavedCloudScript(assembly.launch(), service, assembly, script));
    ScreenplayDocument* document = script.document;
    const QString documentId = script.documentId;
    QPointer<ScreenplayDocumentWindow> window = script.window;
    NativeCloudSyncStatusLabel* label = script.label;
    const QString saved = fd::cloudLabel(NativeCloudScriptSyncStatus::Kind::Saved);
    const QString notSaved = fd::cloudLabel(NativeCloudScriptSyncStatus::Kind::Failed);
    // Taken when the script is fully saved, so each later difference comes from the refused write.
    const QMap<QString, QByteArray> before = fd::cloudFiles();
    ASSERT_FALSE(before.isEmpty());
    // No headroom beyond the largest cloud file: the files on disk stay valid under the limit, but
    // none can be written longer than the longest of them is now.
    std::optional<FullDisk> full(fd::largest(before));

    fd::type(*document, fd::typed);
    // Asks the script's storage to write now, and waits for it, so the test does not depend on
    // when the storage would have done so by itself.
    auto flushing = document->scriptStorage().flush();
    QCoro::waitFor(flushing);

    ASSERT_TRUE(QTest::qWaitFor([&] { return label->shown().title == notSaved; }, fd::Wait))
        << "the window reads \"" << label->shown().title.toStdString() << "\"";
    // The label says only that the script is not saved; the reason is in its tool tip, so both are
    // checked.
    EXPECT_TRUE(label->shown().toolTip.startsWith(u"There isn't enough space on the disk"_s))
        << label->shown().toolTip.toStdString();
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->saveStatusText(), notSaved);
    // The bytes show that no existing file was damaged, and the comparison of paths after the loop
    // shows that none was added or removed.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(fd::bytesOf(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(fd::cloudFiles().keys(), before.keys()) << "a file of the outbox was left half written";
    EXPECT_TRUE(fd::laidOutWhole(*label)) << "the status is cut off";
    pictures.take(*window, u"full-disk-cloud-outbox.png"_s);

    // Space comes back; nobody types: the waiting changes reach the service.
    full.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fd::serviceHolds(service, assembly, fd::KeySeed, documentId, u"keeper climbs"_s); }, fd::Wait))
        << "the changes were not tried again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->shown().title == saved && !document->isEdited(); }, fd::Wait));

    // Full again, and the writer signs out: the window keeps the words the outbox could not take.
    full.emplace(fd::largest(fd::cloudFiles()));
    fd::type(*document, u"The lamp goes out at midnight and nobody sees the ship"_s);
    NativeAccessController& access = AppTest::objects().account().controller();
    access.signOut();
    // Signing out finishes some time after the call, so the window is looked at only when no
    // account is signed in any more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !access.signedInAccount().has_value(); }, fd::Wait));

    // Checked first, as the window may have been closed and the lines below use it and its
    // document.
    ASSERT_TRUE(window) << "Sign Out closed a window whose words are in no outbox";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(AppTest::objects().documents().controller().documents().contains(document));
}

// Turns off a switch in the privacy settings under the limit. The file keeps its old bytes, the
// switch keeps the writer's choice, and the notice stays until the setting is written after all.
TEST(AssemblyFullDisk, ASettingTheDiskRefusesLeavesTheSettingsFileWholeAndTheSettingsWindowSaysSo)
{
    IN_A_CHILD("AssemblyFullDisk.ASettingTheDiskRefusesLeavesTheSettingsFileWholeAndTheSettingsWindowSaysSo");
    fd::Pictures pictures;
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    Defaults& defaults = Defaults::standard();
    // Writes out what is still pending, so the file is up to date when its bytes and size are
    // taken as the baseline.
    defaults.sync();
    const QString file = defaults.fileName();
    const QByteArray before = fd::bytesOf(file);
    app.showSettings();
    NativeSettingsView& window = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.segment(NativeSettingsView::Tab::privacy)->click();
    // The pane is whatever the window shows now, so the cast gives null if the click did not bring
    // up the privacy settings, and the next line stops the test.
    auto* privacy = qobject_cast<NativePrivacySettings*>(window.pane());
    ASSERT_TRUE(privacy && privacy->crashSection());
    QCheckBox* crashReports = privacy->crashSection()->toggle();
    // The switch has to be on at the start, because the click below turns it off and the test
    // later looks for "false" in the file.
    ASSERT_TRUE(crashReports->isChecked());
    QLabel* notice = window.unsavedNotice();
    EXPECT_FALSE(notice->isVisible());
    // Only 4 bytes over the present size: a settings file of 120 bytes may grow to 124. The
    // changed setting has to need more than that for the write to be refused.
    std::optional<FullDisk> full(rlim_t(before.size()) + 4);

    crashReports->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, fd::Wait))
        << "nothing says the setting is not kept";
    EXPECT_TRUE(notice->text().startsWith(u"There isn't enough space on the disk to save “Quirewell.ini”."_s))
        << notice->text().toStdString();
    // Compares the height with what the wrapped text needs at its present width, and waits because
    // the layout follows the change of text. The width alone would not show a missing last line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->height() >= notice->heightForWidth(notice->width()); }, fd::Wait))
        << "the notice is cut off: " << notice->height() << " of " << notice->heightForWidth(notice->width());
    EXPECT_EQ(fd::bytesOf(file), before) << "the settings file is not what it was";
    // The refused write does not turn the switch back: it shows what the writer chose while the
    // notice says that it is not kept.
    EXPECT_FALSE(crashReports->isChecked());
    pictures.take(window, u"full-disk-settings.png"_s);

    // Space comes back; the writer changes nothing more.
    full.reset();

    // The notice going away is the sign that the write was done, so the file is read only after
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, fd::Wait)) << "the setting was not tried again";
    EXPECT_TRUE(fd::bytesOf(file).contains("false")) << fd::bytesOf(file).constData();
}

// Cloud scripts keep their outbox in the data folder: one made read-only says why the changes are not
// kept, never "Saving…" for good, and they go on by themselves once it is writable.
TEST(AssemblyFullDisk, ACloudScriptWhoseDataFolderIsReadOnlySaysWhyAndGoesOnOnceItIsWritable)
{
    IN_A_READ_ONLY_CHILD("AssemblyFullDisk.ACloudScriptWhoseDataFolderIsReadOnlySaysWhyAndGoesOnOnceItIsWritable");
    fd::Pictures pictures;
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = fd::KeySeed}};
    fd::SavedCloudScript script;
    ASSERT_NO_FATAL_FAILURE(fd::openSavedCloudScript(assembly.launch(), service, assembly, script));
    ScreenplayDocument* document = script.document;
    const QString documentId = script.documentId;
    ScreenplayDocumentWindow* window = script.window;
    NativeCloudSyncStatusLabel* label = script.label;
    const QString saved = fd::cloudLabel(NativeCloudScriptSyncStatus::Kind::Saved);
    const QString notSaved = fd::cloudLabel(NativeCloudScriptSyncStatus::Kind::Failed);
    const QMap<QString, QByteArray> before = fd::cloudFiles();

    {
        // Lasts for this block only, so the folder can be written again at the closing brace, with
        // the application still running and the changes still waiting.
        const ReadOnlyFolder readOnly(ScreenplayStores::defaultDirectory());
        // Makes sure the permissions really hold in this process. A process that may override
        // them, such as one run by root, would create the file, and the checks below would then
        // fail for a misleading reason.
        ASSERT_FALSE(QFile(ScreenplayStores::defaultDirectory() + u"/probe"_s).open(QIODevice::WriteOnly))
            << "the data folder still takes files";
        fd::type(*document, fd::typed);
        auto flushing = document->scriptStorage().flush();
        QCoro::waitFor(flushing);

        ASSERT_TRUE(QTest::qWaitFor([&] { return label->shown().title == notSaved; }, fd::Wait))
            << "the window reads \"" << label->shown().title.toStdString() << "\"";
        EXPECT_TRUE(label->shown().toolTip.startsWith(u"Quirewell’s data folder can’t be written"_s))
            << label->shown().toolTip.toStdString();
        EXPECT_TRUE(document->isEdited());
        // Compares paths and bytes together: in a folder that takes no files, nothing may have
        // been added, changed or removed.
        EXPECT_EQ(fd::cloudFiles(), before);
        EXPECT_TRUE(fd::laidOutWhole(*label)) << "the status is cut off";
        pictures.take(*window, u"read-only-data-folder-cloud.png"_s);
    }

    // Writable again; nobody types: the waiting changes reach the service.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fd::serviceHolds(service, assembly, fd::KeySeed, documentId, u"keeper climbs"_s); }, fd::Wait))
        << "the changes were not tried again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->shown().title == saved && !document->isEdited(); }, fd::Wait));
}

// Started with a read-only data folder, a script the writer types in says that no recovery copy of it can
// be kept, and the copy is kept once the folder is writable, with nothing more typed.
TEST(AssemblyFullDisk, StartedWithAReadOnlyDataFolderAScriptSaysNoRecoveryCopyCanBeKeptUntilItIsWritable)
{
    IN_A_READ_ONLY_CHILD(
        "AssemblyFullDisk.StartedWithAReadOnlyDataFolderAScriptSaysNoRecoveryCopyCanBeKeptUntilItIsWritable");
    fd::Pictures pictures;
    QTemporaryDir folder;
    const QString path = fd::writeScript(folder, u"Lighthouse.qwg"_s);
    // The folder has to exist before it can be made read-only, and the application has not been
    // launched yet to create it.
    ASSERT_TRUE(QDir().mkpath(ScreenplayStores::defaultDirectory()));
    ApplicationAssembly assembly({});
    const QString notice = u"No recovery copy of this script can be kept: Quirewell’s data folder can’t be written."_s;
    // Declared outside the block, because the notice is checked on the same window again after the
    // folder has become writable.
    ScreenplayDocumentWindow* window = nullptr;
    {
        const ReadOnlyFolder readOnly(ScreenplayStores::defaultDirectory());
        // Launched while the folder is already read-only, unlike in the other tests, so the start
        // itself runs without being able to write there.
        assembly.launch();
        AutosaveInPlace::setEnabled(false);
        ScreenplayDocument* document = fd::open(path);
        ASSERT_TRUE(document);
        window = fd::windowOf(*document);

        fd::type(*document, fd::typed);

        ASSERT_TRUE(QTest::qWaitFor([&] { return fd::showsText(*window, notice); }, fd::Wait))
            << "nothing says no recovery copy can be kept";
        // No earlier copy exists here, in contrast to the full-disk test, so an empty list is what
        // shows that nothing was written.
        EXPECT_TRUE(fd::recoveryCopies().isEmpty());
        pictures.take(*window, u"read-only-data-folder-recovery-copy.png"_s);
    }

    // Writable again; nobody types.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Read again on each poll, because the copy does not exist yet and its name is not
            // known beforehand. Exactly one copy with the typed words is accepted, so a partly
            // written or doubled one does not pass.
            const QStringList copies = fd::recoveryCopies();
            return copies.size() == 1 && fd::bytesOf(copies.first()).contains(fd::typed.toUtf8());
        },
        fd::Wait))
        << "the copy was not tried again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fd::showsText(*window, notice); }, fd::Wait));
}
