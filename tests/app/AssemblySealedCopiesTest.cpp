// The application as main assembles it keeps the recovery copies and versions of a private cloud script
// sealed with the account key, as every other copy of the script on this computer: nothing of it is
// readable in the application's folder, its versions open with the key, and a crashed launch's sealed copy
// is offered once the key is unlocked.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "cloud/stores/NativeLocalCopySealing.h"
#include "crypto/E2EEAccountKey.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/DirectoryWrites.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "support/TextOnDisk.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

constexpr quint32 SealedKeySeed = 43;
const QString secret = u"The vault code is 4-8-15"_s;

bool unlocked()
{
    return AppTest::objects().encryption().controller().status().is(NativeEncryptionController::Status::Kind::unlocked);
}

QStringList kinds(const QList<ScreenplayVersion>& versions)
{
    QStringList raw;
    for (const ScreenplayVersion& version : versions)
        raw.append(ScreenplayVersion::rawValue(version.kind));
    return raw;
}

// The copy a crashed launch left, as the test places it in the recovery folder: it goes with the test, so that
// a later launch of this process finds no crashed launch of this one's.
struct CrashedLaunchCopy {
    QString folder = ScreenplayStores::defaultDirectory() + u"/Recovery"_s;
    QUuid id = QUuid::createUuid();

    ~CrashedLaunchCopy()
    {
        ScreenplayRecoveryStore store(folder, QUuid::createUuid());
        store.remove(id);
        store.flush();
    }
};

} // namespace

TEST(AssemblySealedCopies, TypingInACloudScriptKeepsItsRecoveryCopyAndVersionsSealed)
{
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = SealedKeySeed}};
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor(unlocked, 20000)) << "the key in the keyring unlocks the account";
    ScreenplayDocument* document = newScreenplay(app);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->storage(), NativeScriptStorage::Cloud);
    ScreenplayDocumentWindow* window = windowOf(*document);
    ASSERT_TRUE(window && window->editor());
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    const ScreenplayStores& stores = objects().stores();
    // The copy lives only until the script's change is sealed into its cloud store, which can come within
    // the same turn: the folder's writes are watched rather than looked at.
    ASSERT_TRUE(QDir().mkpath(stores.recovery->directory()));
    DirectoryWrites written(stores.recovery->directory());
    ASSERT_TRUE(written.isWatching());
    QTest::keyClicks(text, secret);
    // The text as the script holds it (the first element may be a heading, which reads in capitals).
    QString typed;
    for (const ScreenplayElement& element : document->model().elements)
        if (element.text().contains(u"vault code"_s, Qt::CaseInsensitive))
            typed = element.text();
    ASSERT_FALSE(typed.isEmpty());

    const QString documentId = document->model().id;
    const QString folder = ScreenplayStores::defaultDirectory();
    QStringList readable;
    const auto copiesWritten = [&](const QString& pattern) {
        return QStringList(written.names())
            .filter(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
    };
    const auto sealedCopies = [&] {
        return QDir(stores.recovery->directory()).entryList({u"*.qwg.sealed"_s}, QDir::Files);
    };
    // The recovery copy comes 2 s after typing, with a while-writing version, and goes once the script is
    // sealed (which keeps an autosaved version unless one is younger than ten minutes). Every look finds
    // nothing of the script readable anywhere in the folder.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            readable += filesHoldingText(folder, typed);
            return !copiesWritten(u"*.qwg.sealed"_s).isEmpty() && !stores.versions->versions(documentId).isEmpty();
        },
        30000))
        << kinds(stores.versions->versions(documentId)).join(u", "_s).toStdString() << " written "
        << written.names().join(u", "_s).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            readable += filesHoldingText(folder, typed);
            return !document->isEdited() && sealedCopies().isEmpty();
        },
        30000))
        << "sealed, and its recovery copy gone";
    stores.versions->flush();
    stores.recovery->flush();
    readable += filesHoldingText(folder, typed);
    EXPECT_EQ(readable, QStringList());
    EXPECT_EQ(copiesWritten(u"*.qwg"_s), QStringList()) << "no copy was ever written unsealed";
    EXPECT_TRUE(QDir(stores.recovery->directory()).entryList({u"*.qwg"_s}, QDir::Files).isEmpty());

    // The Earlier Versions window reads them back through the same store.
    for (const ScreenplayVersion& version : stores.versions->versions(documentId)) {
        const auto opened = stores.versions->model(version);
        ASSERT_TRUE(opened) << opened.error().message().toStdString();
        bool holdsText = false;
        for (const ScreenplayElement& element : opened->elements)
            holdsText = holdsText || element.text() == typed;
        EXPECT_TRUE(holdsText) << ScreenplayVersion::rawValue(version.kind).toStdString();
    }
}

TEST(AssemblySealedCopies, ACrashedLaunchsSealedCopyIsOfferedOnceTheKeyIsUnlocked)
{
    ReferenceService service;
    const CrashedLaunchCopy left;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = SealedKeySeed}};
    {
        // What a launch that crashed left: a sealed copy of a cloud script, written by a process now gone.
        auto sealing = std::make_shared<NativeLocalCopySealing>();
        sealing->setKey(
            NativeLocalCopySealing::Key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                            ApplicationAssembly::accountKeyBytes(SealedKeySeed, assembly.userId()))),
                                        assembly.userId()});
        ScreenplayRecoveryStore::Options gone;
        gone.process = RecoveryProcess{};
        ScreenplayRecoveryStore crashed(left.folder, QUuid::createUuid(), gone);
        crashed.setSealing(sealing);
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Heist at Dawn"_s);
        model.id = u"cloud-heist"_s;
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. BANK - NIGHT"_s),
                          ScreenplayElement(2, u"action"_s, secret)};
        crashed.save(model, left.id, u"Heist at Dawn"_s, {}, QDateTime::currentDateTimeUtc(), {}, true);
        crashed.flush();
    }
    ASSERT_EQ(filesHoldingText(ScreenplayStores::defaultDirectory(), secret), QStringList());

    ScreenplayRecoveryCoordinator& recovery = *assembly.launch().assembly().recoveryCoordinator();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovery.window() && recovery.window()->isVisible(); }, 30000));
    ASSERT_EQ(recovery.interrupted().size(), 1);
    EXPECT_TRUE(recovery.interrupted()[0].sealed);
    EXPECT_EQ(recovery.interrupted()[0].model.elements.value(1).text(), secret);
    QLabel* title = nullptr;
    for (QLabel* label : recovery.window()->findChildren<QLabel*>())
        if (label->text() == u"Heist at Dawn"_s)
            title = label;
    ASSERT_TRUE(title) << "the prompt names the script by its sealed title";
    EXPECT_GE(title->width(), title->sizeHint().width()) << "the title is not clipped";
    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    QDir().mkpath(pictures);
    recovery.window()->grab().save(pictures + u"/sealed-recovery-prompt.png"_s);
}
