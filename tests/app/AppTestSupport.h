#pragma once

// What the tests of the assembled application (ApplicationAssembly.h) do again and again: make a script from
// the File menu and find its window, open a script file, type and press keys as the writer does, find what
// shows by its name, bring the library forward, install a keyring of their own, read the service's copy of a
// cloud script, and save the pictures a window test leaves.
// Every wait here waits for the event it names, up to a deadline. The helpers are in `AppTest`; a test file
// takes them with `using namespace AppTest;` inside its own namespace (test programs compile in batches, so a
// directive at file scope would reach the files batched after it).

#include "ApplicationAssembly.h"
#include "support/ReferenceService.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>
#include <Qt>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class NativeEncryptionController;
class NativeKeychain;
class NativeSharedEditorNotice;
class NativeSharedWindow;
class NativeToolbarActionLabel;
class QAbstractButton;
class LibraryWindow;
class MemoryKeychain;
class QImage;
class QLabel;
class QRect;
class QWidget;
class QuirewellApp;
class QuirewellAssembly;
class ScreenplayDocument;
class ScreenplayDocumentController;
class ScreenplayDocumentWindow;
struct NativeSharedLibraryEntry;
struct QuirewellDocumentModel;

namespace AppTest {

// The application of the test's assembly (ApplicationAssembly::current()): its assembly of objects.
QuirewellAssembly& objects();
// The application's open scripts.
ScreenplayDocumentController& documents();
// "New Screenplay" from the File menu: the script it made, once its script window is there.
ScreenplayDocument* newScreenplay(QuirewellApp& app);
// "New Screenplay" with new scripts kept in the cloud (the setting stays so): the cloud script it made, once the
// service keeps its first revision; none, with a test failure when the script is not a cloud script.
ScreenplayDocument* newCloudScreenplay(QuirewellApp& app, ReferenceService& service,
                                       const ApplicationAssembly& assembly);
// "New Screenplay": its script window with the editor, once it is the active window.
ScreenplayDocumentWindow* newScriptWindow(QuirewellApp& app);
// The script window of `document`, if it has one.
ScreenplayDocumentWindow* windowOf(ScreenplayDocument& document);
// The same of a document that may be none (none then).
ScreenplayDocumentWindow* windowOf(ScreenplayDocument* document);
// The one visible script window of an open script; none when there are none or several.
ScreenplayDocumentWindow* onlyScriptWindow();
// Closes the script window, answering "Don’t Save" when it asks about the typed lines; true once closed.
bool closeWithoutSaving(ScreenplayDocumentWindow* window);

// Writes `model` as a script file; false when the file could not be written whole.
bool writeScript(const QString& path, const QuirewellDocumentModel& model);
// Opens the file as the application opens one handed to it: the document, once it opened; none on a failure.
ScreenplayDocument* openFile(const QString& path);

// Types `text` into the script's text view, as the writer does at its caret.
void type(ScreenplayDocument& document, const QString& text);
// A key as the writer presses it: to the widget with the keyboard, else the active window.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// What a screen reader names the widget.
QString nameOf(QWidget* widget);
// The button among `within`'s widgets (a message box's, a dialog's) that reads `text`.
QAbstractButton* buttonReading(QWidget& within, const QString& text);
// The item of `window`'s toolbar that reads `text`.
NativeToolbarActionLabel* toolbarItem(QWidget& window, const QString& text);
// The visible label among `within`'s widgets that reads `text`, once one shows (queued shows and layouts done
// each time it looks); none by `timeout` milliseconds.
QLabel* shownLabel(QWidget& within, const QString& text, int timeout);
// The library window at 1100 by 720, shown, raised and activated: the window once it is the active window, none
// when it does not become so.
LibraryWindow* activeLibrary();
// Raises and activates the window, once it is the active window.
bool bringForward(QWidget& window);
// Queued shows and layouts done, as before a window is drawn.
void settle();

// A keyring in memory: empty, or holding the session token of a writer signed in at the service, as an
// earlier launch left it; and the keychain of one run over it, which has read nothing of it yet.
class RunKeyring {
public:
    explicit RunKeyring(const std::optional<QString>& sessionToken = std::nullopt);

    MemoryKeychain& keyring() const { return *m_keyring; }
    const std::shared_ptr<NativeKeychain>& keychain() const { return m_keychain; }
    // The keychain of a new run over the same keyring, which reads every item afresh.
    std::shared_ptr<NativeKeychain> nextRun() const;

private:
    std::shared_ptr<MemoryKeychain> m_keyring;
    std::shared_ptr<NativeKeychain> m_keychain;
};

// What an earlier launch keeps of the writer signed in: the identity a start with the service down signs in
// with (the name the reference service gives, "Test Writer").
void keepIdentity(const ApplicationAssembly& assembly, const QString& email);
// Launches the application while the service is down, an earlier launch having kept the writer's identity:
// true once the writer is signed in and encryption reads unavailable (no account key can be checked).
bool launchWhileTheServiceIsDown(ReferenceService& service, ApplicationAssembly& assembly, const QString& email);
// The application's encryption controller.
NativeEncryptionController& encryption();
// Whether the service's newest kept revision of the cloud script, opened with the account key that `seed`
// makes for the assembly's writer, carries `text` (in any letter case).
bool serviceHolds(ReferenceService& service, const ApplicationAssembly& assembly, quint32 seed,
                  const QString& documentId, const QString& text);
// The notice over a shared script's editor in the window, once it shows (the window's queued layouts done).
NativeSharedEditorNotice* shownEditorNotice(QWidget& window);
// The event's properties without the common ones the capture point adds.
QVariantMap own(const RecordingAnalyticsTransport::Event& event);
// The shared library's entry of that script; none while it is not listed.
std::optional<NativeSharedLibraryEntry> listed(const QString& id);
// Encryption set up at the service for a writer's account, with the account key that `seed` makes (as the
// shared harness makes it, so a harness of that writer and seed is their computer); a test failure otherwise.
void setUpEncryptionAtService(ReferenceService& service, const ReferenceService::Account& writer, quint32 seed);
// Whether the writer is signed in with encryption here unlocked within `timeout` ms.
bool signedInAndUnlocked(int timeout);
// The first of the cloud sync's shared windows, if any.
NativeSharedWindow* firstSharedWindow();
// The first shared window once it is bound, takes edits and shows its script window; null after `timeout` ms.
NativeSharedWindow* boundSharedWindow(int timeout);

// `name` in the app tests' artifact folder, which is made if need be.
QString artifact(const QString& name);
// A picture of the widget there, as `name` ("….png"); a test failure when it could not be saved.
void savePicture(QWidget& widget, const QString& name);
// The screen's area with the visible windows drawn where they stand on it.
QImage screenOf(const QList<QWidget*>& windows, const QRect& screen);
// The environment of a child whose offscreen screen is the one `configuration` (a file in tests/app) describes,
// with `mark` set to `value`, by which the child knows to check rather than start another child.
QProcessEnvironment onItsScreen(const char* mark, const QString& value, const QString& configuration);
// This test program again in a child with `environment`, running the one test `test` (a --gtest_filter): a
// test failure unless it ends normally with that test passed.
void runAlone(const QProcessEnvironment& environment, const QString& test);

} // namespace AppTest
