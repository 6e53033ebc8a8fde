/*
 * Lets tests drive the whole application as a writer would, from making, typing into and closing
 * screenplays to signing in, unlocking and reading back what the service kept. The helpers reach
 * the running program through ApplicationAssembly::current(), so an assembly must exist before
 * objects(), documents() or encryption() is called. Waiting helpers keep the Qt event loop turning
 * until a condition holds or a deadline passes; a timeout comes back as null or false, which the
 * test has to check. Others record a gtest failure themselves. The last ones take pictures and run
 * a single test in a child process with a screen layout of its own.
 */
#include "AppTestSupport.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellServices.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibraryWindow.h"
#include "model/QuirewellDocumentModel.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "service/encryption/NativeEncryptionController.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryEntry.h"
#include "shared_window/NativeSharedWindow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace AppTest {

// The deadline of every wait here: each ends as soon as what it waits for happens. (A name of its own: the
// test programs compile in batches, beside the tests' own deadlines.)
constexpr int helperDeadline = 30'000;

// Ends the program when there is no assembly, so callers need no null check. The reference belongs
// to the assembly current at the time of the call; after another is made, ask again.
QuirewellAssembly& objects()
{
    ApplicationAssembly* assembly = ApplicationAssembly::current();
    if (!assembly)
        qFatal("no application assembly is made");
    return assembly->app().assembly();
}

ScreenplayDocumentController& documents()
{
    return objects().documents().controller();
}

// Goes through the menu action, as a writer does. With 2 documents open it waits for exactly 3,
// takes the last as the new one, then waits for its window too. Null means that one of the two
// waits ran out.
ScreenplayDocument* newScreenplay(QuirewellApp& app)
{
    ScreenplayDocumentController& documents = app.assembly().documents().controller();
    const qsizetype before = documents.documents().size();
    app.menuCommands().action(u"newScreenplay"_s)->trigger();
    if (!QTest::qWaitFor([&] { return documents.documents().size() == before + 1; }, helperDeadline))
        return nullptr;
    ScreenplayDocument* made = documents.documents().constLast();
    return QTest::qWaitFor([&] { return windowOf(*made) != nullptr; }, helperDeadline) ? made : nullptr;
}

ScreenplayDocument* newCloudScreenplay(QuirewellApp& app, ReferenceService& service,
                                       const ApplicationAssembly& assembly)
{
    // Must be set before the screenplay is made, because its storage is checked right afterwards.
    // The preference stays on when the helper returns.
    app.assembly().cloudSyncPreferences().setNewScriptsUseAutoSave(true);
    ScreenplayDocument* made = newScreenplay(app);
    if (!made)
        return nullptr;
    EXPECT_EQ(made->storage(), NativeScriptStorage::Cloud);
    if (made->storage() != NativeScriptStorage::Cloud)
        return nullptr;
    const QString id = made->model().id;
    // Returns once the service keeps at least one revision, so the caller can look at the stored
    // copy at once.
    return QTest::qWaitFor([&] { return !service.keptRevisions(assembly.userId(), id).isEmpty(); }, helperDeadline)
        ? made
        : nullptr;
}

ScreenplayDocumentWindow* newScriptWindow(QuirewellApp& app)
{
    // A failed newScreenplay() gives null, which the pointer overload of windowOf() passes on, so
    // one check covers both steps.
    ScreenplayDocumentWindow* window = windowOf(newScreenplay(app));
    if (!window || !window->editor())
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// Returns the first main window that is a screenplay window and passes over other kinds. Null
// means the document has none yet.
ScreenplayDocumentWindow* windowOf(ScreenplayDocument& document)
{
    for (QObject* window : document.windows().main())
        if (auto* script = qobject_cast<ScreenplayDocumentWindow*>(window))
            return script;
    return nullptr;
}

ScreenplayDocumentWindow* windowOf(ScreenplayDocument* document)
{
    return document ? windowOf(*document) : nullptr;
}

// Null stands for none as well as for two or more. A window whose document is closed does not
// count, even while it is still visible.
ScreenplayDocumentWindow* onlyScriptWindow()
{
    QList<ScreenplayDocumentWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<ScreenplayDocumentWindow*>(widget);
        if (window && window->isVisible() && window->document() && !window->document()->isClosed())
            windows.append(window);
    }
    return windows.size() == 1 ? windows.constFirst() : nullptr;
}

// Handles both ways a close can go: the document closes at once, or a question appears and is
// answered with "Don’t Save". Treat the window pointer as invalid afterwards.
bool closeWithoutSaving(ScreenplayDocumentWindow* window)
{
    // The document may be deleted while it closes. The QPointer then turns null, which the waits
    // below count as closed.
    QPointer<ScreenplayDocument> closing(window->document());
    window->close();
    QMessageBox* box = nullptr;
    const bool answered = QTest::qWaitFor([&] {
        if (!closing || closing->isClosed())
            return true;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* question = qobject_cast<QMessageBox*>(widget); question && question->isVisible())
                box = question;
        }
        return box != nullptr;
    });
    if (box) {
        for (QAbstractButton* button : box->buttons()) {
            // The apostrophe is the typographic one, and the comparison is exact: a plain ' would
            // match no button and leave the question open.
            if (button->text() == u"Don’t Save"_s)
                button->click();
        }
    }
    const bool closed = answered && QTest::qWaitFor([&] { return !closing || closing->isClosed(); });
    // Objects given to deleteLater() wait for the event loop. Sending these events here means such
    // windows and documents are gone before the test looks again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
}

// An existing file is replaced. False covers a failed encoding, a file that cannot be opened and a
// short write; the flush hands the bytes to the system before anyone else reads the path.
bool writeScript(const QString& path, const QuirewellDocumentModel& model)
{
    const auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats);
    QFile file(path);
    return bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.flush();
}

ScreenplayDocument* openFile(const QString& path)
{
    // Empty until the callback has run, then true or false. This lets the wait tell "no answer
    // yet" from "could not be opened".
    std::optional<bool> opened;
    objects().documents().open(path, [&](std::optional<DocumentOpenFailure> failure) { opened = !failure; });
    if (!QTest::qWaitFor([&] { return opened.has_value(); }, helperDeadline) || !*opened)
        return nullptr;
    return documents().documentForPath(path);
}

// Sends real key events to the text view, so the text goes in through the editor's own typing
// path. A failed ASSERT leaves just this helper, and the test goes on.
void type(ScreenplayDocument& document, const QString& text)
{
    ScreenplayDocumentWindow* window = windowOf(document);
    ASSERT_TRUE(window && window->editor());
    ScreenplayTextView* view = window->editor()->textView();
    view->setFocus();
    QTest::keyClicks(view, text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget the key goes to the active window, so its shortcuts can still be
    // tried.
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, modifiers);
}

// A null widget, a widget without an accessible interface and an unnamed one all give an empty
// string.
QString nameOf(QWidget* widget)
{
    QAccessibleInterface* shown = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return shown ? shown->text(QAccessible::Name) : QString();
}

// Takes the first exact match, and does not ask whether the button is visible.
QAbstractButton* buttonReading(QWidget& within, const QString& text)
{
    for (QAbstractButton* button : within.findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Searches to the end and so returns the last match, unlike buttonReading(), which stops at the
// first.
NativeToolbarActionLabel* toolbarItem(QWidget& window, const QString& text)
{
    NativeToolbarActionLabel* found = nullptr;
    for (auto* label : window.findChildren<NativeToolbarActionLabel*>())
        if (label->text() == text)
            found = label;
    return found;
}

bool bringForward(QWidget& window)
{
    window.raise();
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, helperDeadline);
}

// The labels are looked up afresh in each round, since a view that rebuilds itself may delete
// those seen before. The result of the wait is not needed: shown stays null when the time runs
// out.
QLabel* shownLabel(QWidget& within, const QString& text, int timeout)
{
    QLabel* shown = nullptr;
    QTest::qWaitFor(
        [&] {
            settle();
            for (QLabel* label : within.findChildren<QLabel*>())
                if (label->text() == text && label->isVisible())
                    shown = label;
            return shown != nullptr;
        },
        timeout);
    return shown;
}

RunKeyring::RunKeyring(const std::optional<QString>& sessionToken)
    : m_keyring(std::make_shared<MemoryKeychain>())
    , m_keychain(NativeKeychain::make(m_keyring))
{
    // The token goes under the service name of the credential store, so the application finds it
    // as if an earlier run had signed in. Without a token there is no session to find.
    if (sessionToken)
        m_keyring->items.insert(MemoryKeychain::key(NativeCloudCredentialStore::service(), u"session"_s),
                                sessionToken->toUtf8());
}

// A new NativeKeychain over the same items: whatever one run stored, the next run reads.
std::shared_ptr<NativeKeychain> RunKeyring::nextRun() const
{
    return NativeKeychain::make(m_keyring);
}

// The fixed size keeps pictures comparable. Null means that there is no library window or that it
// did not become active in time.
LibraryWindow* activeLibrary()
{
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    if (!library)
        return nullptr;
    library->resize(1100, 720);
    library->show();
    return bringForward(*library) ? library : nullptr;
}

// Handling one event can post another, so three passes let short chains finish. It does not wait
// for timers or replies that are still to come.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// Writes to the default path, where the application looks, so call it before launch() when the
// start itself depends on the identity.
void keepIdentity(const ApplicationAssembly& assembly, const QString& email)
{
    NativeAccountIdentityStore(NativeAccountIdentityStore::defaultPath(), nullptr, [] {
        return QDateTime::currentDateTimeUtc();
    }).keep({assembly.userId(), email, u"Test Writer"_s});
}

// The order matters: the identity is kept first, the service is stopped next, and only then does
// the application start. It can therefore learn who the writer is only from what is on disk. True
// means signed in with encryption reported as unavailable.
bool launchWhileTheServiceIsDown(ReferenceService& service, ApplicationAssembly& assembly, const QString& email)
{
    keepIdentity(assembly, email);
    service.stopService();
    assembly.launch();
    if (!QTest::qWaitFor([] { return objects().account().isSignedIn(); }, helperDeadline)) {
        ADD_FAILURE() << "the writer was not signed in";
        return false;
    }
    if (!QTest::qWaitFor([] { return encryption().status().is(NativeEncryptionController::Status::Kind::unavailable); },
                         helperDeadline)) {
        ADD_FAILURE() << "encryption reads " << int(encryption().status().kind);
        return false;
    }
    return true;
}

NativeEncryptionController& encryption()
{
    return objects().encryption().controller();
}

// Looks once, without waiting, at the last kept revision. False does not say why: nothing kept, a
// key that does not open it and missing text all look alike. The seed must be the one the
// account's key was made from.
bool serviceHolds(ReferenceService& service, const ApplicationAssembly& assembly, quint32 seed,
                  const QString& documentId, const QString& text)
{
    const QList<QJsonObject> kept = service.keptRevisions(assembly.userId(), documentId);
    if (kept.isEmpty())
        return false;
    const QJsonObject row = kept.constLast();
    const auto key =
        E2EEAccountKey::fromRawRepresentation(ApplicationAssembly::accountKeyBytes(seed, assembly.userId()));
    if (!key)
        return false;
    const NativeSealedDocument sealed{NativeSealedDocument::currentVersion, row.value(u"wrappedDek"_s).toString(),
                                      row.value(u"contentCt"_s).toString(), row.value(u"metaCt"_s).toString()};
    // JSON numbers are doubles, so the revision is read as one and then turned into an integer.
    // The user and document ids go into the opening along with the key.
    const auto opened = sealed.open(qint64(row.value(u"revision"_s).toDouble()), *key, assembly.userId(), documentId);
    // Case is ignored, so "int. kitchen" is found in a heading kept as "INT. KITCHEN".
    return opened && QString::fromUtf8(opened->content).contains(text, Qt::CaseInsensitive);
}

// findChild() runs again in each round because the notice may be made, or made anew, during the
// wait. One that exists but stays hidden gives null.
NativeSharedEditorNotice* shownEditorNotice(QWidget& window)
{
    NativeSharedEditorNotice* notice = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            settle();
            notice = window.findChild<NativeSharedEditorNotice*>();
            return notice && notice->isVisible();
        },
        helperDeadline);
    return shown ? notice : nullptr;
}

// Works on a copy, leaving the recorded event as it was. With the four shared properties gone, a
// test can compare the rest as a whole map.
QVariantMap own(const RecordingAnalyticsTransport::Event& event)
{
    QVariantMap properties = event.properties;
    for (const char* common : {"surface", "app_environment", "client_version", "client_build"})
        properties.remove(QString::fromLatin1(common));
    return properties;
}

// Returns a copy of the entry, which stays usable when the library later changes its list.
std::optional<NativeSharedLibraryEntry> listed(const QString& id)
{
    for (const NativeSharedLibraryEntry& entry : objects().sharedLibrary().library().entries())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

void setUpEncryptionAtService(ReferenceService& service, const ReferenceService::Account& writer, quint32 seed)
{
    // Made from the same seed and user id as in serviceHolds(), so that what is sealed under this
    // account can be opened there.
    const auto key = NativeEncryptionKeys::make(ApplicationAssembly::accountKeyBytes(seed, writer.userId));
    ASSERT_TRUE(key);
    const QJsonObject method{{u"kind"_s, u"recovery-key"_s}, {u"wrapped"_s, u"d3JhcHBlZA"_s}};
    // The account must be new to encryption for the 201 answer asked for here. A failed ASSERT
    // ends the helper, not the test that called it.
    ASSERT_EQ(service
                  .sendJson("POST", "/api/encryption/account",
                            {{u"amkId"_s, E2EEBytes::base64URL(NativeEncryptionKeys::id(**key))},
                             {u"amkCheck"_s, E2EEBytes::base64URL(NativeEncryptionKeys::check(**key))},
                             {u"method"_s, method}},
                            writer.token)
                  .status,
              201);
}

bool signedInAndUnlocked(int timeout)
{
    // Both conditions have to hold in the same round; being signed in with the keys still locked
    // keeps it waiting.
    return QTest::qWaitFor(
        [] {
            return objects().account().isSignedIn()
                && encryption().status().kind == NativeEncryptionController::Status::Kind::unlocked;
        },
        timeout);
}

NativeSharedWindow* firstSharedWindow()
{
    const QList<DocumentSharedWindow*> windows = objects().cloudSync().coordinator().sharedWindows();
    // Null when there is no shared window, and also when the first one is of another class.
    return windows.isEmpty() ? nullptr : dynamic_cast<NativeSharedWindow*>(windows.first());
}

// A window is ready once it is bound, editable and has a document with a main window. At a timeout
// the local pointer may still hold a window that is not ready, hence the check of bound before
// returning it.
NativeSharedWindow* boundSharedWindow(int timeout)
{
    NativeSharedWindow* window = nullptr;
    const bool bound = QTest::qWaitFor(
        [&] {
            window = firstSharedWindow();
            return window && window->binding() && window->editable() && window->document()
                && !window->document()->windows().main().isEmpty();
        },
        timeout);
    return bound ? window : nullptr;
}

QString artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/app"_s;
    // Creates missing parent folders too, and does no harm when the folder is already there.
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

void savePicture(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(widget.grab().save(artifact(name))) << name.toStdString();
}

// Windows are painted in list order, so later ones cover earlier ones. Positions are taken
// relative to the screen: a window at x 1300 on a screen starting at 1280 is drawn at 20. Null and
// hidden windows are skipped.
QImage screenOf(const QList<QWidget*>& windows, const QRect& screen)
{
    QImage image(screen.size(), QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    for (QWidget* window : windows)
        if (window && window->isVisible())
            painter.drawPixmap(window->geometry().topLeft() - screen.topLeft(), window->grab());
    return image;
}

// The platform and its screens are chosen when the QApplication is made, so a different layout
// needs a new process. The mark is a variable by which the child can tell that it is that run.
QProcessEnvironment onItsScreen(const char* mark, const QString& value, const QString& configuration)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mark), value);
    environment.insert(u"QT_QPA_PLATFORM"_s,
                       u"offscreen:configfile="_s + QwTest::sourceDir() + u"/tests/app/"_s + configuration);
    return environment;
}

// Starts this same test program again, limited by the filter to one test. There is no time limit
// on the child once it has started.
void runAlone(const QProcessEnvironment& environment, const QString& test)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_s + test});
    ASSERT_TRUE(child.waitForStarted());
    child.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing also exits with 0, so the output must say that one test really
    // ran and passed.
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

} // namespace AppTest
