// The recovery copies and versions of a private cloud script, kept sealed with the account key that seals
// its other copies on this computer: nothing of the script is readable on disk, each opens with the key
// and waits while the key is locked; the copies and versions of a plain script stay as they were.
#include "cloud/stores/NativeLocalCopySealing.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EERandom.h"
#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"
#include "support/TextOnDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString secret = u"The vault code is 4-8-15."_s;
const QString secretTitle = u"Heist at Dawn"_s;

QDateTime utcFromIso(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

QuirewellDocumentModel script(const QString& id, const QString& action, const QString& title = secretTitle)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title, utcFromIso("2026-01-05T09:00:00Z"));
    model.id = id;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. BANK - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, action)};
    return model;
}

NativeLocalCopySealing::Key accountKey(const QString& userId)
{
    return {std::make_shared<const E2EEAccountKey>(
                *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(E2EEAccountKey::Length))),
            userId};
}

QJsonObject jsonFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

class SealedScriptCopies : public testing::Test {
protected:
    QTemporaryDir folder;
    NativeLocalCopySealing::Key key = accountKey(u"user-1"_s);
    std::shared_ptr<NativeLocalCopySealing> sealing = std::make_shared<NativeLocalCopySealing>();

    void SetUp() override { sealing->setKey(key); }

    std::shared_ptr<ScreenplayVersionStore> versionStore()
    {
        auto store = std::make_shared<ScreenplayVersionStore>(folder.filePath(u"Versions"_s));
        store->setSealing(sealing);
        return store;
    }

    ScreenplayVersionStore::RecordOutcome record(ScreenplayVersionStore& store, const QuirewellDocumentModel& model,
                                                 bool sealed)
    {
        ScreenplayVersionStore::RecordOutcome result;
        store.record(
            model, ScreenplayVersion::Kind::ClosedWithoutSaving, model.meta.title, {},
            utcFromIso("2026-03-01T10:00:00Z"), std::nullopt,
            [&result](const ScreenplayVersionStore::RecordOutcome& outcome) { result = outcome; }, sealed);
        store.flush();
        return result;
    }
};

TEST_F(SealedScriptCopies, AVersionOfACloudScriptIsSealedAndOpensOnlyWithTheAccountKey)
{
    const auto store = versionStore();
    ASSERT_EQ(record(*store, script(u"cloud-1"_s, secret), true).kind,
              ScreenplayVersionStore::RecordOutcome::Kind::Recorded);
    ASSERT_EQ(record(*store, script(u"file-1"_s, u"A plain line."_s, u"Plain Title"_s), false).kind,
              ScreenplayVersionStore::RecordOutcome::Kind::Recorded);

    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
    EXPECT_EQ(filesHoldingText(folder.path(), secretTitle), QStringList());
    // The plain script's version is what it always was: LZFSE beside a record naming its title.
    const QList<ScreenplayVersion> plain = store->versions(u"file-1"_s);
    ASSERT_EQ(plain.size(), 1);
    const QString plainFolder = folder.filePath(u"Versions/file-1/"_s);
    EXPECT_TRUE(QFile::exists(plainFolder + plain[0].id + u".qwg.lzfse"_s));
    EXPECT_EQ(jsonFile(plainFolder + plain[0].id + u".json"_s).value(u"title"_s).toString(), u"Plain Title"_s);
    EXPECT_EQ(filesHoldingText(folder.path(), u"A plain line."_s).size(), 1);

    const QList<ScreenplayVersion> sealed = store->versions(u"cloud-1"_s);
    ASSERT_EQ(sealed.size(), 1);
    const QString sealedFile = folder.filePath(u"Versions/cloud-1/"_s) + sealed[0].id + u".qwg.sealed"_s;
    EXPECT_TRUE(QFile::exists(sealedFile));
    auto opened = store->model(sealed[0]);
    ASSERT_TRUE(opened) << opened.error().message().toStdString();
    EXPECT_EQ(opened->elements.value(1).text(), secret);
    EXPECT_EQ(opened->meta.title, secretTitle);

    // Listed while the key is locked, another account's is unlocked, or the account has a new key; it opens
    // once its own key is back.
    for (const std::optional<NativeLocalCopySealing::Key>& other :
         {std::optional<NativeLocalCopySealing::Key>(), std::optional(accountKey(u"user-2"_s)),
          std::optional(accountKey(u"user-1"_s))}) {
        sealing->setKey(other);
        EXPECT_EQ(store->versions(u"cloud-1"_s).size(), 1);
        const auto locked = store->model(sealed[0]);
        ASSERT_FALSE(locked);
        EXPECT_EQ(locked.error().kind, ScreenplayVersionReadError::Kind::Locked);
        EXPECT_EQ(locked.error().message(), u"Unlock your scripts on this computer to open this version."_s);
    }
    sealing->setKey(key);
    EXPECT_TRUE(store->model(sealed[0]));

    // A sealed file that fails its check is damaged, not locked.
    QFile file(sealedFile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.indexOf("contentCt") + 20] = bytes[bytes.indexOf("contentCt") + 20] == 'A' ? 'B' : 'A';
    file.seek(0);
    file.write(bytes);
    file.close();
    const auto damaged = store->model(sealed[0]);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, ScreenplayVersionReadError::Kind::Decompress);
}

TEST_F(SealedScriptCopies, NoVersionOfACloudScriptIsKeptWithoutTheKey)
{
    sealing->setKey(std::nullopt);
    const auto locked = versionStore();
    auto unsealable = std::make_shared<ScreenplayVersionStore>(folder.filePath(u"Versions"_s)); // no sealing at all
    for (const auto& store : {locked, unsealable}) {
        const auto outcome = record(*store, script(u"cloud-1"_s, secret), true);
        EXPECT_EQ(outcome.kind, ScreenplayVersionStore::RecordOutcome::Kind::Failed);
        EXPECT_FALSE(outcome.keepsContent());
        EXPECT_TRUE(store->versions(u"cloud-1"_s).isEmpty());
    }
    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
}

TEST_F(SealedScriptCopies, SealedVersionsMovedToANewIdStaySealedAndOpen)
{
    const auto store = versionStore();
    ASSERT_EQ(record(*store, script(u"cloud-1"_s, secret), true).kind,
              ScreenplayVersionStore::RecordOutcome::Kind::Recorded);
    store->moveVersions(u"cloud-1"_s, u"file-2"_s);
    store->flush();

    EXPECT_TRUE(store->versions(u"cloud-1"_s).isEmpty());
    const QList<ScreenplayVersion> moved = store->versions(u"file-2"_s);
    ASSERT_EQ(moved.size(), 1);
    const auto opened = store->model(moved[0]);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->elements.value(1).text(), secret);
    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
}

TEST_F(SealedScriptCopies, ARecoveryCopyOfACloudScriptIsSealedAndOfferedOnceTheKeyIsUnlocked)
{
    const QString recovery = folder.filePath(u"Recovery"_s);
    const QUuid copyID = QUuid::createUuid();
    {
        ScreenplayRecoveryStore crashed(recovery, QUuid::createUuid());
        crashed.setSealing(sealing);
        // Copied as a file first, then as the cloud script it became: the unsealed copy goes.
        crashed.save(script(u"cloud-1"_s, u"Before it moved."_s), copyID, u"Heist"_s, u"/tmp/Heist.qwg"_s,
                     utcFromIso("2026-03-01T10:00:00Z"));
        crashed.save(script(u"cloud-1"_s, secret), copyID, secretTitle, {}, utcFromIso("2026-03-01T10:01:00Z"), {},
                     true);
        crashed.flush();
    }
    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
    EXPECT_EQ(filesHoldingText(folder.path(), secretTitle), QStringList());
    EXPECT_EQ(filesHoldingText(folder.path(), u"Before it moved."_s), QStringList());
    const QString base = recovery + u'/' + ScreenplayRecoveryEntry::fileBaseName(copyID);
    EXPECT_TRUE(QFile::exists(base + u".qwg.sealed"_s));
    EXPECT_FALSE(QFile::exists(base + u".qwg"_s));

    // The next launch, still locked: the copy waits on disk.
    sealing->setKey(std::nullopt);
    ScreenplayRecoveryStore next(recovery, QUuid::createUuid());
    next.setSealing(sealing);
    const auto gone = [](const RecoveryProcess&) { return false; };
    const ScreenplayRecoveryStore::Interrupted locked = next.interruptedWorkAndWaiting(gone);
    EXPECT_TRUE(locked.work.isEmpty());
    EXPECT_EQ(locked.waitingForKey, 1);
    EXPECT_TRUE(QFile::exists(base + u".qwg.sealed"_s));

    sealing->setKey(key);
    const ScreenplayRecoveryStore::Interrupted unlocked = next.interruptedWorkAndWaiting(gone);
    EXPECT_EQ(unlocked.waitingForKey, 0);
    ASSERT_EQ(unlocked.work.size(), 1);
    EXPECT_TRUE(unlocked.work[0].sealed);
    EXPECT_EQ(unlocked.work[0].model.elements.value(1).text(), secret);
    EXPECT_EQ(unlocked.work[0].entry.title, secretTitle) << "read back from the sealed copy";

    next.remove(copyID);
    next.flush();
    EXPECT_TRUE(QDir(recovery).entryList(QDir::Files).isEmpty());
}

// The account key goes while a cloud script is open (its session ended, the account signed out): the script's
// document key, drawn while the account key was held, goes on sealing its copies in the same form, which the
// next launch opens with the account key. A script that never had one keeps nothing; a new account key draws
// a new document key.
TEST_F(SealedScriptCopies, ACloudScriptsCopiesStaySealedOnceTheAccountKeyGoes)
{
    ASSERT_TRUE(sealing->prepare(u"cloud-1"_s));
    sealing->setKey(std::nullopt);
    EXPECT_TRUE(sealing->canSeal(u"cloud-1"_s));
    EXPECT_FALSE(sealing->canSeal(u"cloud-2"_s));
    EXPECT_FALSE(sealing->prepare(u"cloud-2"_s));

    const QString recovery = folder.filePath(u"Recovery"_s);
    {
        ScreenplayRecoveryStore running(recovery, QUuid::createUuid());
        running.setSealing(sealing);
        running.save(script(u"cloud-1"_s, secret), QUuid::createUuid(), secretTitle, {},
                     utcFromIso("2026-03-01T10:01:00Z"), {}, true);
        running.save(script(u"cloud-2"_s, u"Never kept."_s), QUuid::createUuid(), secretTitle, {},
                     utcFromIso("2026-03-01T10:01:00Z"), {}, true);
        running.flush();
    }
    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
    EXPECT_EQ(QDir(recovery).entryList({u"*.qwg.sealed"_s}, QDir::Files).size(), 1);

    auto nextLaunch = std::make_shared<NativeLocalCopySealing>();
    nextLaunch->setKey(key);
    ScreenplayRecoveryStore next(recovery, QUuid::createUuid());
    next.setSealing(nextLaunch);
    const QList<RecoveredScreenplay> offered = next.interruptedWork([](const RecoveryProcess&) { return false; });
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].sealed);
    EXPECT_EQ(offered[0].model.elements.value(1).text(), secret);

    // The account's key changed: copies sealed from now on open with the new key only.
    const NativeLocalCopySealing::Key renewed = accountKey(u"user-1"_s);
    sealing->setKey(renewed);
    const std::optional<QByteArray> again = sealing->seal(u"cloud-1"_s, QByteArrayView("script"));
    ASSERT_TRUE(again);
    auto withRenewed = std::make_shared<NativeLocalCopySealing>();
    withRenewed->setKey(renewed);
    EXPECT_TRUE(withRenewed->open(*again));
    EXPECT_FALSE(nextLaunch->open(*again));
}

// Typing in a cloud script, then closing it unsaved, through the document and the recorders it is given.
TEST_F(SealedScriptCopies, ACloudScriptsCopiesWhileWritingAndOnClosingAreSealed)
{
    const ScreenplayStores stores = ScreenplayStores::inFolder(folder.path());
    stores.versions->setSealing(sealing);
    stores.recovery->setSealing(sealing);
    const auto clock = std::make_shared<ManualClock>(utcFromIso("2026-03-01T10:00:00Z"));
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure{ScreenplayMeasure()};
    services.clock = clock;
    services.stores = RecoveryRecorders::documentStores(stores, clock);
    ScreenplayDocument document(services);
    document.setInitialModel(script(u"cloud-1"_s, u"Before."_s));
    document.setStorage(std::make_unique<CloudScriptStorage>(document.storageHost()));
    QList<ScreenplayElement> elements = document.model().elements;
    elements[1].setText(secret);
    document.replaceElements(elements);
    clock->advance(2); // the recovery copy, with its while-writing version
    stores.recovery->flush();
    stores.versions->flush();

    EXPECT_EQ(QDir(stores.recovery->directory()).entryList({u"*.qwg.sealed"_s}, QDir::Files).size(), 1);
    elements[1].setText(secret + u" Later."_s);
    document.replaceElements(elements);
    clock->advance(1);
    document.endSession(); // closed unsaved: a version, and the recovery copy goes
    stores.recovery->flush();
    stores.versions->flush();

    QStringList kinds;
    for (const ScreenplayVersion& version : stores.versions->versions(u"cloud-1"_s)) {
        kinds.append(ScreenplayVersion::rawValue(version.kind));
        EXPECT_TRUE(stores.versions->model(version)) << "opens with the key";
    }
    EXPECT_EQ(kinds, QStringList({u"closedWithoutSaving"_s, u"whileWriting"_s}));
    EXPECT_EQ(filesHoldingText(folder.path(), secret), QStringList());
    EXPECT_EQ(filesHoldingText(folder.path(), secretTitle), QStringList());
}

} // namespace
