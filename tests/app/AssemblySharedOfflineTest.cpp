// A shared script this computer holds, at a launch while the service is down: the "Shared with you" list
// shows it from what the store knows, saying why it does not open now, rather than losing it. Its record
// on this computer was damaged on disk since the last launch; once the service answers again the script
// opens from the service, the damaged record is kept beside under another name, and the window says so.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "document/ScreenplayDocument.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "platform/PrivateFiles.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library_views/NativeSharedWithYouView.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_window/NativeSharedNoticeRow.h"
#include "shared_window/NativeSharedStatusViews.h"
#include "shared_window/NativeSharedWindow.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sharedoffline {

using namespace AppTest;

const QString ScriptId = u"5d1e7a20-3b4c-4d5e-8f60-718293a4b5c6"_s;
constexpr quint32 KeySeed = 4127;
constexpr int Wait = 30'000;

// Every file under `from`, copied to the same place under `to`, private as the store keeps them.
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = to + path.mid(from.size());
        if (!ensurePrivateFolder(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// The labels of the pane's rows that are on screen, in order.
QStringList shownLines(const NativeSharedWithYouView& pane)
{
    settle();
    QStringList lines;
    for (QPushButton* row : pane.rowButtons()) {
        if (!row->isVisible())
            continue;
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                lines.append(label->text());
    }
    return lines;
}

TEST(AssemblySharedOffline, AHeldScriptIsListedWhileTheServiceIsDownAndItsDamagedRecordIsToldOfOnceItIsBack)
{
    QTemporaryDir data;
    ReferenceService service({data.filePath(u"service.sqlite"_s), true});
    ApplicationAssembly assembly({.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed});

    // An earlier launch on this computer shared the script and worked on it: its shared store is what that
    // session left (the harness is the writer's own application, same account and account key).
    const QString store = NativeSharedEngines::storeDirectory(assembly.userId());
    {
        SharedHarness earlier(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                              SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(earlier.ready(), u"ready"_s);
        ASSERT_TRUE(earlier.send(u"quit"_s).startsWith(u"ok"_s));
        const QString left = earlier.home() + u"/.local/share/Quirewell/Shared/"_s + QFileInfo(store).fileName();
        ASSERT_TRUE(QFileInfo(left + u"/Records/"_s + ScriptId + u".json"_s).isFile());
        ASSERT_TRUE(copyTree(left, store));
    }
    keepIdentity(assembly, u"ada@example.org"_s);

    // Since then a few of its bytes changed on disk: it is no JSON any more.
    const QString records = store + u"/Records"_s;
    const QString record = records + u'/' + ScriptId + u".json"_s;
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray damaged = file.readAll();
    damaged.replace(0, 4, QByteArray("\x00\x7f#!", 4));
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(damaged), damaged.size());
    file.close();

    service.stopService();
    assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTest::objects().account().isSignedIn(); }, Wait));
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library && library->isVisible());
    library->resize(1100, 720);

    // The list shows the script, and why it does not open now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->view().showsSharedWithYou(); }, Wait));
    library->view().select(LibrarySource::sharedWithYou());
    auto* pane = library->findChild<NativeSharedWithYouView*>();
    ASSERT_TRUE(pane);
    const QString why = NativeSharedLibraryModel::copyUnreadable
        + u" Quirewell can't be reached right now. Try again when you're back online."_s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownLines(*pane).contains(why); }, Wait))
        << shownLines(*pane).join(u" | "_s).toStdString();
    EXPECT_TRUE(shownLines(*pane).contains(NativeSharedLibraryModel::aSharedScript));
    EXPECT_EQ(pane->rowButtons().size(), 1);
    EXPECT_FALSE(pane->showsEmptyState());
    EXPECT_EQ(QFile(record).size(), damaged.size()) << "listing it only read the record";
    ASSERT_TRUE(library->grab().save(artifact(u"shared-offline-held-script.png"_s)));

    // The service answers again: the script is the service's row once more, and opens from the service.
    service.startAgain();
    AppTest::objects().cloudSync().cloudLibrary().refresh();
    NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return encryption.status().is(NativeEncryptionController::Status::Kind::unlocked); }, Wait));
    AppTest::objects().sharedLibrary().library().refresh();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return listed(ScriptId) && listed(ScriptId)->title == u"Harbour Lights"_s; }, Wait));
    EXPECT_FALSE(AppTest::objects().sharedLibrary().library().listsHeld());

    AppTest::objects().sharedLibrary().open({ScriptId, {}, {}, false});
    NativeSharedWindow* window = AppTest::boundSharedWindow(Wait);
    ASSERT_TRUE(window);
    const QString told = QString::fromLatin1(NativeSharedWindow::recordSetAsideNotice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->editorNotice() == told; }, Wait));
    auto* shown = qobject_cast<ScreenplayDocumentWindow*>(window->document()->windows().main().first());
    ASSERT_TRUE(shown);
    shown->resize(1100, 760);
    NativeSharedEditorNotice* notice = shownEditorNotice(*shown);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->row()->shownText(), told);
    EXPECT_FALSE(window->document()->model().elements.isEmpty());
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-offline-record-set-aside.png"_s)));

    const QStringList aside = QDir(records).entryList({ScriptId + u".json.unusable-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(records + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "the writer's bytes are kept as they were";
}

} // namespace sharedoffline
