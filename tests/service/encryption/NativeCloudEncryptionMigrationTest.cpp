// Encrypting an existing plaintext library against an in-memory service whose answers a test can bend:
// refused folder names, conflicts, failed saves and read-backs that don't match.
#include "service/encryption/NativeCloudEncryptionMigration.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "platform/JsonReader.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Failure = NativeEncryptionMigration::Failure;
using CloudEncryptionMigrationKind = Failure::Kind;
using Progress = NativeEncryptionMigration::Progress;

const QString cloudEncryptionMigrationUser = u"user-1"_s;

// The in-memory service opens what it receives with this key too, so the migration and the service
// must share it.
std::shared_ptr<const E2EEAccountKey> cloudEncryptionMigrationAccount()
{
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
    return key;
}

NativeAnyError serviceError(const QString& text)
{
    return NativeCloudError::message(text);
}

// The service's library in memory. Scripts are plaintext JSON or sealed, each with a revision.
class MemoryMigrationService final : public NativeMigrationAPI {
public:
    // A script is held either as plaintext JSON or as a sealed document. An accepted save sets the
    // one, clears the other and raises the revision by one.
    struct Script {
        std::optional<QString> folderId;
        qint64 revision = 1;
        QByteArray json; // plaintext when not empty
        std::optional<NativeSealedDocument> sealed;
    };
    // The readable name stays here after sealing, but the listing no longer gives it out.
    struct Folder {
        QString name;
        std::optional<NativeSealedFolderName> sealed;
    };

    // A QHash has no fixed order, so the listing follows these separate lists. An id must be in
    // both the list and the hash, which the add methods see to.
    QList<QString> order;
    QHash<QString, Script> scripts;
    QList<QString> folderOrder;
    QHash<QString, Folder> folders;

    // Bent answers, used up in order.
    int folderRefusals = 0;
    // Saves that answer conflict, by script. Each one also raises the stored revision, so trying
    // again with the old one can't succeed.
    QHash<QString, int> conflicts;
    QHash<QString, QList<bool>> saveFailures; // per save: fail with an error; true = after storing it
    QHash<QString, int> corruptReads;         // stored reads answered as plaintext at the stored revision
    QHash<QString, int> storedFailures;       // stored reads that fail
    mutable QStringList calls;
    mutable QStringList triedNames;
    bool finalized = false;

    // Starts out as plaintext; the sealed form appears only through saveDocument.
    void addScript(const QString& id, const QByteArray& json, qint64 revision = 1, std::optional<QString> folder = {})
    {
        order.append(id);
        scripts.insert(id, {std::move(folder), revision, json, std::nullopt});
    }
    void addFolder(const QString& id, const QString& name)
    {
        folderOrder.append(id);
        folders.insert(id, {name, std::nullopt});
    }

    // Lists from the current state, so a second listing would show what has been sealed so far. A
    // sealed folder is given with its ciphertext and an empty name.
    QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString) const override
    {
        calls.append(u"list"_s);
        NativeMigrationLibrary library;
        for (const QString& id : order) {
            const Script& script = scripts[id];
            library.documents.append({id, script.sealed.has_value(), script.folderId});
        }
        for (const QString& id : folderOrder) {
            const Folder& folder = folders[id];
            if (folder.sealed)
                library.folders.append({id, {}, true, folder.sealed->nameCt});
            else
                library.folders.append({id, folder.name, false, std::nullopt});
        }
        co_return library;
    }
    QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString id, QString) const override
    {
        // "fetch" marks the plaintext read before sealing and "read" the stored read used for
        // checking, so the two can be told apart in the calls.
        calls.append(u"fetch "_s + id);
        // A script that is already sealed has no plaintext to give and answers the same as one
        // that doesn't exist.
        if (!scripts.contains(id) || scripts[id].sealed)
            co_return std::nullopt;
        co_return NativePlaintextCloudDocument{scripts[id].json, scripts[id].revision};
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString) const override
    {
        calls.append(u"read "_s + id);
        // The interface is const, but planned answers are used up by asking. Looking up an id
        // without a plan adds a zero, which changes nothing.
        auto* self = const_cast<MemoryMigrationService*>(this);
        if (self->storedFailures[id] > 0) {
            --self->storedFailures[id];
            co_return std::unexpected(serviceError(u"read failed"_s));
        }
        if (!scripts.contains(id))
            co_return std::nullopt;
        const Script& script = scripts[id];
        // Only the answer is wrong. The stored script stays as it was saved and the revision is
        // right, so the caller has to notice by comparing the content.
        if (self->corruptReads[id] > 0) {
            --self->corruptReads[id];
            co_return NativeStoredCloudDocument::plaintext("{}", script.revision);
        }
        if (script.sealed)
            co_return NativeStoredCloudDocument::sealed(script.revision, script.sealed->wrappedDek,
                                                        script.sealed->contentCt, script.sealed->metaCt);
        co_return NativeStoredCloudDocument::plaintext(script.json, script.revision);
    }
    QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>>
    saveDocument(QString id, qint64 baseRevision, NativeSealedDocument sealed, QString) const override
    {
        calls.append(u"save %1 @%2"_s.arg(id).arg(baseRevision));
        auto* self = const_cast<MemoryMigrationService*>(this);
        if (!scripts.contains(id))
            co_return NativeMigrationSave::gone;
        // Planned conflicts come before the revision check, so even a save with the right revision
        // is refused.
        if (self->conflicts[id] > 0) {
            --self->conflicts[id];
            self->scripts[id].revision += 1; // someone else saved meanwhile
            co_return NativeMigrationSave::conflict;
        }
        Script& script = self->scripts[id];
        // The service's own rule: a save must name the revision it started from, or it could
        // overwrite a newer script.
        if (script.revision != baseRevision)
            co_return NativeMigrationSave::conflict;
        // Three states: no value means no planned failure, false means fail without storing, and
        // true means store first and then fail, as when the answer is lost on its way back.
        std::optional<bool> failure;
        if (!self->saveFailures[id].isEmpty())
            failure = self->saveFailures[id].takeFirst();
        // Stores in the normal case and when failing after the save. Only a planned false leaves
        // the script untouched.
        if (!failure || *failure) {
            script.sealed = sealed;
            script.json.clear();
            script.revision = baseRevision + 1;
        }
        if (failure)
            co_return std::unexpected(serviceError(u"Disk full."_s));
        co_return NativeMigrationSave::saved;
    }
    QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString id, NativeSealedFolderName sealed, QString) const override
    {
        auto* self = const_cast<MemoryMigrationService*>(this);
        // Noted before any refusal, so refused names are recorded too. Opening the name with the
        // folder's id also checks that it was sealed for that folder.
        triedNames.append(*NativeSealedFolderName::open(sealed.nameCt, id, *cloudEncryptionMigrationAccount(),
                                                        cloudEncryptionMigrationUser));
        if (!folders.contains(id))
            co_return NativeMigrationFolderSave::gone;
        if (self->folderRefusals > 0) {
            --self->folderRefusals;
            co_return NativeMigrationFolderSave::nameTaken;
        }
        self->folders[id].sealed = sealed;
        co_return NativeMigrationFolderSave::saved;
    }
    // Notes that it was asked, whatever it answers. The answer is true when no plaintext script is
    // left, which also holds for an empty library.
    QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString) const override
    {
        calls.append(u"finalize"_s);
        const_cast<MemoryMigrationService*>(this)->finalized = true;
        co_return std::ranges::none_of(scripts, [](const Script& s) { return !s.sealed; });
    }

    // The content the service holds for a script, opened.
    QByteArray openedContent(const QString& id) const
    {
        const Script& script = scripts[id];
        // Uses the stored revision, so a document sealed for any other revision doesn't open.
        const auto opened =
            script.sealed->open(script.revision, *cloudEncryptionMigrationAccount(), cloudEncryptionMigrationUser, id);
        // A recognisable text in place of the content makes a failed comparison explain itself.
        return opened ? opened->content : QByteArray("<does not open>");
    }
};

// Keeps the callbacks' values in the order they came, beside the result, so a test can check the
// whole course of a run.
struct Ran {
    std::expected<NativeEncryptionMigration::Outcome, NativeAnyError> result;
    QList<NativeEncryptionMigration::Readable> starts;
    QList<Progress> progress;
};

// Without a seal function the migration uses its normal sealing; a test passes one to make sealing
// go wrong.
Ran run(const std::shared_ptr<MemoryMigrationService>& service, NativeCloudEncryptionMigration::Seal seal = {})
{
    NativeCloudEncryptionMigration migration(std::move(seal));
    Ran ran{NativeEncryptionMigration::Outcome{}, {}, {}};
    // The callbacks write into a local by reference. That holds because waitForTask returns only
    // once the run is over.
    ran.result = waitForTask(migration.run(
        cloudEncryptionMigrationAccount(), cloudEncryptionMigrationUser, service, u"t"_s,
        [&](NativeEncryptionMigration::Readable r) { ran.starts.append(r); },
        [&](Progress p) { ran.progress.append(p); }));
    return ran;
}

// Gives nothing both for a run that succeeded and for an error of another type, so comparing with
// a kind fails in either case.
std::optional<Failure> failureOf(const Ran& ran)
{
    if (ran.result)
        return std::nullopt;
    const Failure* failure = ran.result.error().as<Failure>();
    return failure ? std::optional(*failure) : std::nullopt;
}

// The bytes a script should have once sealed: parsed and written again with its id, as plain JSON
// text may differ in form while meaning the same.
QByteArray canonical(const QByteArray& json, const QString& id)
{
    return *NativeDocumentSealing::contentJSON(*JsonReader::read(json)->as<JSONObject>(), id);
}

// The title matters too: a failure that carries the original takes its title from here.
const QByteArray pilot = R"({"meta":{"title":"Pilot"},"stats":{"pages":3},"elements":[]})";

TEST(NativeCloudEncryptionMigrationTest, SealsEveryFolderAndScriptThenFinalizes)
{
    auto service = std::make_shared<MemoryMigrationService>();
    service->addFolder(u"f1"_s, u"Act One"_s);
    service->addScript(u"A"_s, pilot, 4, u"f1"_s);
    // The id inside the content differs from the one in the library, and the library's must win.
    // Its slash also tests an id that needs escaping in JSON.
    service->addScript(u"b/c"_s, R"({"id":"other","x":[1]})", 1);
    service->addScript(u"42"_s, "{}", 9);

    const Ran ran = run(service);

    ASSERT_TRUE(ran.result) << ran.result.error().type().name();
    EXPECT_EQ(ran.result->documents, 3);
    EXPECT_TRUE(ran.result->finalized);
    // Announced once, with three scripts and one folder still readable.
    EXPECT_EQ(ran.starts, (QList<NativeEncryptionMigration::Readable>{{3, 1}}));
    // Starts with a report of zero and adds one per script, which makes four reports for three
    // scripts. Folders aren't counted.
    EXPECT_EQ(ran.progress, (QList<Progress>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    // The script was read at revision 4 and saved once.
    EXPECT_EQ(service->scripts[u"A"_s].revision, 5);
    EXPECT_EQ(service->openedContent(u"A"_s), canonical(pilot, u"A"_s));
    EXPECT_EQ(service->openedContent(u"b/c"_s), QByteArray(R"({"id":"b\/c","x":[1]})"));
    EXPECT_EQ(NativeSealedFolderName::open(service->folders[u"f1"_s].sealed->nameCt, u"f1"_s,
                                           *cloudEncryptionMigrationAccount(), cloudEncryptionMigrationUser),
              u"Act One"_s);
}

TEST(NativeCloudEncryptionMigrationTest, NothingPlaintextStillFinalizes)
{
    auto service = std::make_shared<MemoryMigrationService>();

    const Ran ran = run(service);

    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->documents, 0);
    EXPECT_TRUE(ran.result->finalized);
    EXPECT_EQ(ran.starts, (QList<NativeEncryptionMigration::Readable>{{0, 0}}));
    // An empty library still reports its progress once.
    EXPECT_EQ(ran.progress, (QList<Progress>{{0, 0}}));
    // The finalizing call is made even though nothing had to be sealed, since the library still
    // has to be marked as encrypted.
    EXPECT_EQ(service->calls, (QStringList{u"list"_s, u"finalize"_s}));
}

TEST(NativeCloudEncryptionMigrationTest, RefusedFolderNamesTryNumberedNamesFiveTimes)
{
    auto saved = std::make_shared<MemoryMigrationService>();
    saved->addFolder(u"f"_s, u"Notes"_s);
    // Four refusals leave the fifth and last attempt to succeed, while five use up all attempts.
    saved->folderRefusals = 4;
    auto refused = std::make_shared<MemoryMigrationService>();
    refused->addFolder(u"f"_s, u"Notes"_s);
    refused->addScript(u"A"_s, pilot);
    refused->folderRefusals = 5;

    const Ran ok = run(saved);
    const Ran stopped = run(refused);

    ASSERT_TRUE(ok.result);
    // The plain name comes first and numbering starts at 2, so the fifth attempt is "Notes 5".
    EXPECT_EQ(saved->triedNames, (QStringList{u"Notes"_s, u"Notes 2"_s, u"Notes 3"_s, u"Notes 4"_s, u"Notes 5"_s}));
    EXPECT_EQ(failureOf(stopped).transform([](const Failure& f) { return f.kind; }),
              CloudEncryptionMigrationKind::folderNameTaken);
    EXPECT_EQ(refused->triedNames.last(), u"Notes 5"_s);
    // Folders are sealed before scripts, so a folder that can't be named stops the run while the
    // scripts are still as they were.
    EXPECT_FALSE(refused->scripts[u"A"_s].sealed); // no script touched
}

TEST(NativeCloudEncryptionMigrationTest, ConflictsAreRetriedTwice)
{
    auto twice = std::make_shared<MemoryMigrationService>();
    twice->addScript(u"A"_s, pilot, 1);
    // Two conflicts raise the revision from 1 to 3, and the third attempt saves on 3, which gives
    // the 4 checked below. One more conflict uses up the last attempt.
    twice->conflicts[u"A"_s] = 2;
    auto thrice = std::make_shared<MemoryMigrationService>();
    thrice->addScript(u"A"_s, pilot, 1);
    thrice->conflicts[u"A"_s] = 3;

    const Ran ok = run(twice);
    const Ran stopped = run(thrice);

    ASSERT_TRUE(ok.result);
    EXPECT_EQ(twice->scripts[u"A"_s].revision, 4);
    EXPECT_EQ(failureOf(stopped).transform([](const Failure& f) { return f.kind; }),
              CloudEncryptionMigrationKind::keptChanging);
    // A run that stops must not finalize, as a plaintext script is still there.
    EXPECT_FALSE(thrice->finalized);
}

TEST(NativeCloudEncryptionMigrationTest, ACorruptedReadBackIsRepairedOnceThenStopsWithTheOriginal)
{
    auto once = std::make_shared<MemoryMigrationService>();
    once->addScript(u"A"_s, pilot, 1);
    // The first save makes revision 2 and its read-back is wrong. The script is saved again as
    // revision 3, and this time the read-back matches.
    once->corruptReads[u"A"_s] = 1;
    auto twice = std::make_shared<MemoryMigrationService>();
    twice->addScript(u"A"_s, pilot, 1);
    // The repair is read back wrongly as well, and there is no second repair.
    twice->corruptReads[u"A"_s] = 2;

    const Ran repaired = run(once);
    const Ran stopped = run(twice);

    ASSERT_TRUE(repaired.result);
    EXPECT_EQ(once->scripts[u"A"_s].revision, 3);
    EXPECT_EQ(once->openedContent(u"A"_s), canonical(pilot, u"A"_s));
    const auto failure = failureOf(stopped);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, CloudEncryptionMigrationKind::readBack);
    // The original is the plaintext exactly as fetched, so it can be kept as a copy when the
    // service's version is in doubt.
    EXPECT_EQ(failure->original, pilot);
    EXPECT_EQ(failure->title, u"Pilot"_s);
}

TEST(NativeCloudEncryptionMigrationTest, AFailedSaveIsJudgedByWhatTheServiceHolds)
{
    auto storedAnyway = std::make_shared<MemoryMigrationService>();
    storedAnyway->addScript(u"A"_s, pilot, 1);
    // The service keeps the script but answers with an error. The read-back finds the sealed
    // script, so the run goes on.
    storedAnyway->saveFailures[u"A"_s] = {true};
    auto notStored = std::make_shared<MemoryMigrationService>();
    notStored->addScript(u"A"_s, pilot, 1);
    // Nothing was kept, so the read-back still finds plaintext and the save's own error ends the
    // run.
    notStored->saveFailures[u"A"_s] = {false};
    auto unknown = std::make_shared<MemoryMigrationService>();
    unknown->addScript(u"A"_s, pilot, 1);
    unknown->saveFailures[u"A"_s] = {true};
    // The save was in fact stored, but the read that would show it fails too. The run can't know
    // what the service holds, so it stops and hands over the original.
    unknown->storedFailures[u"A"_s] = 1;

    const Ran continued = run(storedAnyway);
    const Ran saveError = run(notStored);
    const Ran unchecked = run(unknown);

    ASSERT_TRUE(continued.result);
    ASSERT_FALSE(saveError.result);
    // The service's error is passed on as it is and not wrapped in a failure of the migration.
    EXPECT_EQ(saveError.result.error().cloudError(), NativeCloudError::message(u"Disk full."_s));
    const auto failure = failureOf(unchecked);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, CloudEncryptionMigrationKind::unchecked);
    EXPECT_EQ(failure->original, pilot);
}

TEST(NativeCloudEncryptionMigrationTest, ASealThatDoesNotOpenAsExpectedIsNeverSent)
{
    auto service = std::make_shared<MemoryMigrationService>();
    service->addScript(u"A"_s, pilot, 1);
    // Seals under the id "B", so the result doesn't open under "A" and the check before sending
    // has to catch it.
    const auto wrongId = [](const QByteArray& json, const QString&, qint64 revision, const E2EEAccountKey& key,
                            const QString& userId) {
        return NativeCloudEncryptionMigration::sealAsSaved(json, u"B"_s, revision, key, userId);
    };

    const Ran ran = run(service, wrongId);

    EXPECT_EQ(failureOf(ran).transform([](const Failure& f) { return f.kind; }),
              CloudEncryptionMigrationKind::checkFailed);
    // Looks through all the calls together; not even one attempt to save may be among them.
    EXPECT_FALSE(service->calls.join(u' ').contains(u"save"_s));
}

TEST(NativeCloudEncryptionMigrationTest, FailureTexts)
{
    const NativeCloudEncryptionMigration migration;
    const QString downloads = *NativeCloudEncryptionMigration::downloads();
    // Whether an original is given decides the wording: with one, the read-back failure is about a
    // script, without one about a folder name.
    const auto withOriginal =
        NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::readBack, QByteArray("{}"), u"T"_s);
    const auto unchecked =
        NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::unchecked, QByteArray("{}"));

    // A folder failure has no original, so the text speaks of no copy even though no location was
    // given.
    EXPECT_EQ(
        migration.message(NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::readBack),
                          std::nullopt),
        u"A folder name didn't read back the way it was sent, so encrypting stopped. Your scripts weren't changed."_s);
    // A copy directly in the Downloads folder is described by that name and not by its path.
    EXPECT_EQ(
        migration.message(withOriginal, QUrl::fromLocalFile(QDir(downloads).filePath(u"T.qwg"_s))),
        u"A script didn't read back the way it was sent, so encrypting stopped. A copy of it as it was is in your Downloads folder."_s);
    // Anywhere else, the folder's path is given without the file name.
    EXPECT_EQ(
        migration.message(unchecked, QUrl::fromLocalFile(u"/data/Kept Scripts/T.qwg"_s)),
        u"Encrypting stopped before a script could be checked. A copy of it as it was is in /data/Kept Scripts."_s);
    // There is an original but no saved copy, so the text must not promise one and asks the user
    // to keep the app open.
    EXPECT_TRUE(
        migration.message(unchecked, std::nullopt)
            .endsWith(
                u"Its copy couldn't be saved, so keep Quirewell open and contact support with the code below."_s));
    // The description is made before a copy has a location, so it names the Downloads folder.
    EXPECT_EQ(
        unchecked.description,
        u"Encrypting stopped before a script could be checked. A copy of it as it was is in your Downloads folder."_s);
    // This kind and the two below are made without an original, so their texts mention no copy.
    EXPECT_EQ(NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::keptChanging).description,
              u"A script kept changing while it was being encrypted. Try again in a moment."_s);
    EXPECT_EQ(NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::folderNameTaken).description,
              u"A folder couldn't be encrypted. Rename it and try again."_s);
    EXPECT_EQ(NativeCloudEncryptionMigration::failure(CloudEncryptionMigrationKind::checkFailed).description,
              u"A script didn't pass its check, so encrypting stopped. It wasn't sent, and it's unchanged."_s);
}

} // namespace
