// A writer with an older plaintext cloud library turns encryption on and uses the older-scripts card, against
// the reference service: setup through the sheet, a readable copy, encrypting, and the move to random ids
// afterwards; then the refusals and damaged answers the service can give on the way.
#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionSetupView.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "crypto_screens/OlderScriptsCard.h"
#include "crypto_screens/RecoveryKeyView.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "crypto/E2EEAccountKey.h"
#include "platform/JsonReader.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudNotifications.h"
#include "service/NativeKeychain.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeCloudDocumentReidentification.h"
#include "service/encryption/NativeCloudEncryptionMigration.h"
#include "service/encryption/NativeCloudOlderScriptsCopy.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Older = NativeEncryptionController::OlderScripts;
using Stage = NativeEncryptionController::SetupStage;
using Kind = NativeEncryptionController::Status::Kind;

namespace {

// A small script with one title and one line of action, so "One" reads "One begins.". The tests
// both seed with it and compare against it, so a comparison covers the whole object.
QJsonObject script(const QString& title)
{
    return {{u"meta"_s, QJsonObject{{u"title"_s, title}}},
            {u"elements"_s,
             QJsonArray{QJsonObject{{u"type"_s, u"action"_s}, {u"text"_s, QString(title + u" begins."_s)}}}}};
}

// Qt writes UUIDs in lower case, so the upper case is made here to get an id that is not in the
// usual form.
QString uppercaseUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Gives an empty object when the file is missing or is not a JSON object, so a comparison with a
// script fails plainly.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Joins a real controller, the migration, the readable copy and the move to new ids to the
// reference service. The usual order in a test is to seed plaintext rows, set up encryption, mark
// the account as migrating, open a card and press Encrypt. Results are then read back from the
// service through the fixture's own calls, not taken from the card.
class OlderScriptsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        credentials->storeSessionToken(writer.token);
        makeController(true);
        window.resize(900, 640);
        window.show();
    }

    // Without re-identification nothing but the migration reads the scripts, so scripted answers meet it.
    void makeController(bool reidentifies)
    {
        // The old controller goes first, so that two of them never work on the same credentials
        // and keychain at once.
        controller.reset();
        NativeEncryptionController::Services services;
        services.api =
            std::make_shared<NativeCloudAPIClient>(service.baseUrl(), &network, NativeCloudAPIClient::Reports{&log});
        // One object serves both the migration and the move to new ids. The tests use it too, with
        // the writer's token passed in by hand.
        services.migrationAPI = calls;
        services.reidentificationAPI = calls;
        services.migration = std::make_shared<NativeCloudEncryptionMigration>();
        services.olderScriptsCopy = std::make_shared<NativeCloudOlderScriptsCopy>();
        // Left empty otherwise, and the scripts then keep their ids. Tests that script answers for
        // a fixed path rely on that.
        if (reidentifies)
            services.reidentification = std::make_shared<NativeCloudDocumentReidentification>();
        services.credentials = credentials;
        services.clock = &clock;
        services.notifications = &notifications;
        services.keychain = keychain;
        services.keyStoreService = u"quirewell.older-scripts.tests"_s;
        // Looks at the flag each time it is asked, so a test can sign the writer out without
        // building another controller.
        services.identity = [this]() -> std::optional<NativeEncryptionController::Identity> {
            if (!signedIn)
                return std::nullopt;
            return NativeEncryptionController::Identity{writer.userId, u"writer@example.com"_s};
        };
        controller = std::make_unique<NativeEncryptionController>(std::move(services));
    }

    // The controller points into the clock, notifications and log, so it is let go while they
    // still exist.
    void TearDown() override { controller.reset(); }

    // Setup without the sheet, for the cases about what comes after it.
    void setUpEncryption()
    {
        // The refresh is what tells the controller that the account has no encryption yet. The
        // steps after it depend on that status.
        waitForTask(controller->refresh());
        ASSERT_TRUE(controller->status().is(Kind::needsSetup));
        controller->prepareRecoveryKey();
        // The key stands in the stage once it is prepared, so its last four characters are taken
        // from there, as the writer would copy them.
        ASSERT_TRUE(waitForTask(controller->confirmRecoveryKey(controller->setupStage().recoveryKey.right(4))));
        controller->dismissSheet();
        ASSERT_TRUE(controller->status().is(Kind::unlocked));
    }

    // The service keeps the account migrating while older scripts are readable; the controller learns it at
    // its next refresh.
    void startMigrating()
    {
        // Set on the service and not on the controller, so the new state arrives the way it would
        // in use.
        ASSERT_EQ(service.setEncryptionState(writer.userId, u"migrating"_s), 204);
        waitForTask(controller->refresh());
        ASSERT_TRUE(controller->account());
        ASSERT_EQ(controller->account()->state, NativeEncryptionAccount::State::migrating);
    }

    // The card in the window; its folder chooser confirms `copies`.
    std::unique_ptr<OlderScriptsCard> card(int readable, int folders)
    {
        // The chooser answers at once with the temporary folder, so a click on the copy button
        // goes straight on without a dialog.
        auto made = std::make_unique<OlderScriptsCard>(
            *controller, readable, folders, &window,
            [this](QWidget*, std::function<void(const QUrl&)> then) { then(QUrl::fromLocalFile(copies.path())); });
        made->move(20, 20);
        made->show();
        made->adjustSize();
        QApplication::processEvents(); // laid out, so a click lands on its buttons
        return made;
    }

    // Waits up to 20 seconds while the event loop runs, and compares only the kind, so counts and
    // messages are left to the caller. False means time ran out.
    bool waitForCard(Older::Kind kind)
    {
        return QTest::qWaitFor([&] { return controller->olderScripts().kind == kind; }, 20000);
    }

    // Counts exact matches over the whole log since the service began, including requests that a
    // scripted fault answered.
    int requests(const QByteArray& method, const QByteArray& path)
    {
        int count = 0;
        for (const auto& request : service.requestLog())
            count += request.method == method && request.path == path;
        return count;
    }

    // Only valid while the controller holds an account key, so after setup. The reference belongs
    // to the controller and must not be kept across makeController.
    const E2EEAccountKey& key() const { return *controller->accountKey(); }

    // The stored script opened at its revision; nothing when it is not sealed or does not open.
    std::optional<JSONObject> opened(const QString& id)
    {
        // Two things can be missing: the answer itself, and the document inside it. Both are
        // checked before it is asked whether the row is sealed.
        const auto stored = waitForTask(calls->storedDocument(id, writer.token));
        if (!stored || !*stored || !(*stored)->isSealed())
            return std::nullopt;
        // Put together from the stored parts as the service returns them, so a test opens what was
        // saved and not what was sent.
        const NativeSealedDocument sealed{NativeSealedDocument::currentVersion, (*stored)->wrappedDek,
                                          (*stored)->contentCt, (*stored)->metaCt};
        // The stored revision, the user and the document's id go in along with the key, so the
        // caller must pass the id the row has now.
        const auto content = sealed.open((*stored)->revision, key(), writer.userId, id);
        if (!content)
            return std::nullopt;
        auto value = JsonReader::read(content->content);
        if (!value || !value->is<JSONObject>())
            return std::nullopt;
        // Returned as a copy, since the parsed value ends with this function.
        return *value->as<JSONObject>();
    }

    ManualClock clock;
    ReferenceService service;
    ReferenceService::Account writer = service.signIn(u"writer@example.com"_s);
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    // Built from the service's address and the network manager, so both have to be declared above
    // it.
    std::shared_ptr<NativeCloudDocumentCalls> calls =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
    std::shared_ptr<MemoryKeychain> keyring = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(keyring);
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    NativeCloudNotifications notifications;
    std::unique_ptr<NativeEncryptionController> controller;
    // Stands for the session as the controller sees it. Setting it to false makes the identity
    // callback return nothing.
    bool signedIn = true;
    QMainWindow window;
    // Removed with its contents when the test ends, so saved copies do not pile up.
    QTemporaryDir copies;
};

TEST_F(OlderScriptsEndToEnd, setupThenTheCardCopiesEncryptsAndTheScriptsMoveToRandomIds)
{
    // Three shapes of older id: a bare upper-case UUID, one with a prefix, and a plain number. All
    // three must be encrypted in place first and moved later.
    const QString upper = uppercaseUuid();
    const QString prefixed = u"quirewell-"_s + uppercaseUuid();
    const QStringList ids = {upper, prefixed, u"42"_s};
    ASSERT_EQ(service.seedFolder(writer.userId, u"F1"_s, u"Drafts"_s), 201);
    ASSERT_EQ(service.seedFolder(writer.userId, u"F2"_s, u"Notes"_s), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, upper, script(u"One"_s), u"F1"_s, 4), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, prefixed, script(u"Two"_s), u"F2"_s), 201);
    // Seeded without a folder, so the copy has to place it at the top level.
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Three"_s)), 201);

    // Setup as the writer goes through it: the recovery key, its last four, done.
    NativeEncryptionSheetPresenter presenter(*controller, &window);
    waitForTask(controller->refresh());
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto* choice = qobject_cast<EncryptionSetupChoice*>(sheet->screen());
    ASSERT_TRUE(choice);
    QTest::mouseClick(choice->saveRecoveryKeyButton(), Qt::LeftButton);
    auto* recovery = qobject_cast<RecoveryKeyView*>(sheet->screen());
    ASSERT_TRUE(recovery);
    QTest::keyClicks(recovery->lastFourField(), recovery->recoveryKey().right(4));
    QTest::mouseClick(recovery->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->setupStage().kind == Stage::Kind::done; }, 10000));
    auto* done = qobject_cast<EncryptionDoneView*>(sheet->screen());
    ASSERT_TRUE(done);
    QTest::mouseClick(done->doneButton(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // The card needs an unlocked controller, so the test stops here if setup did not get that far.
    ASSERT_TRUE(controller->status().is(Kind::unlocked));

    startMigrating();
    ASSERT_TRUE(OlderScriptsCard::isVisible(*controller, 3, 2));
    const auto shown = card(3, 2);

    // A readable copy first: a dated folder mirroring the cloud folders, each script as the service gave it.
    QTest::mouseClick(shown->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForCard(Older::Kind::copied));
    // Worked out from the same manual clock the controller was given, so the name does not depend
    // on the day the test runs.
    const QString dated = NativeCloudOlderScriptsCopy::folderName(clock.now());
    EXPECT_EQ(controller->olderScripts(), Older::copied(3, dated));
    const QDir copy(QDir(copies.path()).filePath(dated));
    // Compared as whole objects: the file holds the script as it was seeded, in a folder named
    // after its cloud folder.
    EXPECT_EQ(readJson(copy.filePath(u"Drafts/One.qwg"_s)), script(u"One"_s));
    EXPECT_EQ(readJson(copy.filePath(u"Notes/Two.qwg"_s)), script(u"Two"_s));
    EXPECT_EQ(readJson(copy.filePath(u"Three.qwg"_s)), script(u"Three"_s));
    shown->grab().save(QwTest::artifactDir() + u"/older-scripts-end-to-end-copied.png"_s);

    QTest::mouseClick(shown->encryptButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForCard(Older::Kind::done));
    EXPECT_EQ(controller->olderScripts(), Older::finished(3));
    shown->grab().save(QwTest::artifactDir() + u"/older-scripts-end-to-end-done.png"_s);

    // Rows and folder names read back sealed; the account is encrypted.
    for (const QString& id : ids) {
        const auto content = opened(id);
        ASSERT_TRUE(content) << id.toStdString();
        // The sealed content names the id it is stored under. At this point that is still the old
        // one.
        EXPECT_EQ(*content->value(u"id"_s).as<QString>(), id);
    }
    const auto library = waitForTask(calls->migrationLibrary(writer.token));
    ASSERT_TRUE(library);
    QMap<QString, QString> folderNames;
    for (const auto& folder : library->folders) {
        // A sealed folder has its encrypted name and an empty plain one. If the readable name were
        // left beside the sealed one, this would fail.
        ASSERT_TRUE(folder.encrypted && folder.nameCt && folder.name.isEmpty()) << folder.id.toStdString();
        // A name that does not open goes in as an empty string, so the comparison below reports
        // the folder.
        folderNames.insert(
            folder.id,
            NativeSealedFolderName::open(*folder.nameCt, folder.id, key(), writer.userId).value_or(QString()));
    }
    EXPECT_EQ(folderNames, (QMap<QString, QString>{{u"F1"_s, u"Drafts"_s}, {u"F2"_s, u"Notes"_s}}));
    // The card can say done before the controller has read the account again, so the state gets
    // its own wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return controller->account() && controller->account()->state == NativeEncryptionAccount::State::encrypted;
        },
        10000));
    // Asks the service directly, since the controller's copy of the account alone would not show
    // what is stored.
    const auto account = service.sendJson("GET", "/api/encryption/account", {}, writer.token);
    EXPECT_EQ(account.json().value(u"account"_s).toObject().value(u"state"_s).toString(), u"encrypted"_s);

    // The next refresh moves the sealed scripts to random ids, each with one lineage entry for its old id.
    QSignalSpy moved(&notifications, &NativeCloudNotifications::cloudDocumentsReidentified);
    waitForTask(controller->refresh());
    // The count is looked at first, because wait only notices a signal that comes after it is
    // called.
    ASSERT_TRUE(moved.count() > 0 || moved.wait(20000));
    const auto after = waitForTask(calls->migrationLibrary(writer.token));
    ASSERT_TRUE(after);
    // Still three, so the old rows were replaced and not left beside their copies.
    ASSERT_EQ(after->documents.size(), 3);
    QStringList tags;
    for (const auto& document : after->documents) {
        EXPECT_FALSE(ids.contains(document.id)) << document.id.toStdString();
        const auto content = opened(document.id);
        ASSERT_TRUE(content) << document.id.toStdString();
        const JSONValue lineageValue = content->value(u"lineage"_s); // as<> points into it: keep it alive
        const JSONArray* lineage = lineageValue.as<JSONArray>();
        ASSERT_TRUE(lineage && lineage->size() == 1) << document.id.toStdString();
        const JSONObject* entry = lineage->front().as<JSONObject>();
        ASSERT_TRUE(entry && entry->value(u"tag"_s).is<QString>());
        tags.append(*entry->value(u"tag"_s).as<QString>());
    }
    // The tag for an old id can be worked out again from the account key, the user and that id, so
    // the scripts can be matched to their past without the old ids being readable.
    QStringList expected;
    for (const QString& id : ids)
        expected.append(key().documentLineageTag(writer.userId, id));
    // The library need not list the scripts in the order of the ids above, so both lists are
    // sorted before they are compared.
    tags.sort();
    expected.sort();
    EXPECT_EQ(tags, expected);
}

// Another folder of the writer already holds each name tried: "Notes", "Notes 2" … The fifth try is
// "Notes 5": with it taken too, encrypting stops; free, the folder is saved under it.
class FolderNameRefusals : public OlderScriptsEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(FolderNameRefusals, fiveTriesEndWithNotesFive)
{
    const int taken = GetParam();
    ASSERT_EQ(service.seedFolder(writer.userId, u"F2"_s, u"Notes"_s), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Pilot"_s), u"F2"_s), 201);
    // Comes before the loop because the names in it are sealed with the account key, which exists
    // only after setup.
    setUpEncryption();
    for (int n = 1; n <= taken; ++n) {
        const QString id = u"T"_s + QString::number(n);
        // The first name has no number, so n of 1 gives "Notes" and n of 3 gives "Notes 3", the
        // same order in which the migration tries them.
        const QString name = n == 1 ? u"Notes"_s : u"Notes "_s + QString::number(n);
        const auto sealed = NativeSealedFolderName::seal(name, id, key(), writer.userId);
        ASSERT_TRUE(sealed);
        ASSERT_EQ(service.seedFolder(writer.userId, id, u"-"_s), 201);
        // The folder was created with a plain placeholder name. This turns it into a sealed row by
        // adding the encrypted name and its index and dropping the plain one.
        ASSERT_EQ(service.alterRow(u"folders"_s, writer.userId, id,
                                   {{u"nameCt"_s, sealed->nameCt}, {u"nameIdx"_s, sealed->nameIdx}}, {u"name"_s}),
                  200);
    }
    startMigrating();
    const auto shown = card(1, 1);

    QTest::mouseClick(shown->encryptButton(), Qt::LeftButton);
    // Waits for either ending, because the parameter decides which one is right. A wrong ending
    // then fails at once and not after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto kind = controller->olderScripts().kind;
            return kind == Older::Kind::done || kind == Older::Kind::failed;
        },
        20000));

    // Five in both cases. With four names taken, four tries are refused and "Notes 5" goes
    // through. With five taken, the fifth is refused too and no sixth follows.
    EXPECT_EQ(requests("PATCH", "/api/folders/F2"), 5);
    const auto library = waitForTask(calls->migrationLibrary(writer.token));
    ASSERT_TRUE(library);
    std::optional<NativeMigrationLibrary::Folder> notes;
    for (const auto& folder : library->folders)
        if (folder.id == u"F2"_s)
            notes = folder;
    ASSERT_TRUE(notes);
    // The run stops at the folder: it keeps its readable name, and the script in it has not been
    // sealed either.
    if (taken == 5) {
        EXPECT_EQ(controller->olderScripts(),
                  Older::failed(u"A folder couldn't be encrypted. Rename it and try again."_s, std::nullopt,
                                Older::Retry::encrypt));
        EXPECT_FALSE(notes->encrypted);
        EXPECT_EQ(notes->name, u"Notes"_s);
        EXPECT_FALSE(opened(u"42"_s));
        shown->grab().save(QwTest::artifactDir() + u"/older-scripts-end-to-end-name-taken.png"_s);
    } else {
        EXPECT_EQ(controller->olderScripts(), Older::finished(1));
        ASSERT_TRUE(notes->encrypted && notes->nameCt);
        // Opened with the folder's own id, F2. The number becomes part of the sealed name the
        // writer will see.
        EXPECT_EQ(NativeSealedFolderName::open(*notes->nameCt, u"F2"_s, key(), writer.userId), u"Notes 5"_s);
        EXPECT_TRUE(opened(u"42"_s));
    }
}

// The two sides of the limit: four taken names still leave the last try free, five do not.
INSTANTIATE_TEST_SUITE_P(OlderScriptsEndToEnd, FolderNameRefusals, ::testing::Values(4, 5));

TEST_F(OlderScriptsEndToEnd, aScriptReadBackDamagedTwiceIsRepairedOnceThenKeptInDownloads)
{
    // Part of a random UUID goes into the title because the title becomes a file name in
    // Downloads, where a file from an earlier run could have the same one.
    const QString title = u"Read Back Twice "_s + uppercaseUuid().left(8);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(title), {}, 3), 201);
    // Done before setup, so that the controller being set up is the one the rest of the test uses.
    makeController(false);
    setUpEncryption();
    startMigrating();
    // The script is fetched in the clear first; the two reads after the save and after its repair come back
    // damaged.
    service.addFault({.method = "GET", .path = "/api/documents/42"});
    // The entry above uses up the first read without changing it, so these two hit the check after
    // the save and the check after the repair.
    service.addFault({.method = "GET", .path = "/api/documents/42", .count = 2, .damageMember = "contentCt"});
    const auto shown = card(1, 0);

    QTest::mouseClick(shown->encryptButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForCard(Older::Kind::failed));

    // One save and one repair. The second damaged read ends the run and does not lead to a third
    // attempt.
    EXPECT_EQ(requests("PUT", "/api/documents/42"), 2);
    EXPECT_EQ(controller->olderScripts().message,
              u"A script didn't read back the way it was sent, so encrypting stopped. A copy of it as it was is in "
              "your Downloads folder."_s);
    EXPECT_EQ(controller->olderScripts().retry, Older::Retry::encrypt);
    const QString kept =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(title + u".qwg"_s);
    // The kept file is the script as it was before encryption, so the writer has a readable copy
    // whatever the service holds.
    EXPECT_EQ(readJson(kept), script(title));
    // The service holds the repair, which reads back whole without the damage.
    EXPECT_TRUE(opened(u"42"_s));
    EXPECT_TRUE(shown->tryAgainButton()->isVisible());
    shown->grab().save(QwTest::artifactDir() + u"/older-scripts-end-to-end-read-back.png"_s);
}

TEST_F(OlderScriptsEndToEnd, twoRefusedSavesAreTriedAgainAndTheCardEndsDone)
{
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Pilot"_s), {}, 3), 201);
    makeController(false);
    setUpEncryption();
    startMigrating();
    // Answers the first two saves with a conflict and then stops, so the third one reaches the
    // service.
    service.addFault({.method = "PUT",
                      .path = "/api/documents/42",
                      .count = 2,
                      .status = 409,
                      .body = R"({"code":"revision_conflict","error":"The script has changed."})"});
    const auto shown = card(1, 0);

    QTest::mouseClick(shown->encryptButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForCard(Older::Kind::done));

    EXPECT_EQ(controller->olderScripts(), Older::finished(1));
    // Two refused and one accepted. More would mean a save repeated after it had worked.
    EXPECT_EQ(requests("PUT", "/api/documents/42"), 3);
    const auto content = opened(u"42"_s);
    ASSERT_TRUE(content);
    // Checks that the retries ended with the script's own content stored, and not merely with
    // something that opens.
    EXPECT_EQ(*content->value(u"meta"_s).as<JSONObject>()->value(u"title"_s).as<QString>(), u"Pilot"_s);
}

// The writer signs out while a script's save is on its way: the save ends as the service answers it, no
// request with the old token follows (not even its read-back), the scripts not reached stay as they were,
// and the script caught half-way is kept as it was in the Downloads folder.
TEST_F(OlderScriptsEndToEnd, aSignOutDuringASaveSendsNothingMoreAndKeepsThePlaintextCopy)
{
    const QString title = u"Signed Out "_s + uppercaseUuid().left(8);
    // Two scripts: 41 is caught in the middle of its save, and 42 shows that the run does not go
    // on to the next.
    ASSERT_EQ(service.seedDocument(writer.userId, u"41"_s, script(title)), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Untouched"_s)), 201);
    makeController(false);
    setUpEncryption();
    startMigrating();
    // The service takes this save but holds back its answer until it is released, which leaves
    // time to sign out in between.
    service.addFault({.method = "PUT", .path = "/api/documents/41", .hold = true});
    const auto shown = card(2, 0);
    QTest::mouseClick(shown->encryptButton(), Qt::LeftButton);
    // Returns once the save has arrived, and by then it is the only request being held.
    ASSERT_EQ(service.waitForHeld(1), QStringList{u"PUT /api/documents/41"_s});
    // The held save is already in the log, so anything from this position on was sent after it.
    const qsizetype sent = service.requestLog().size();

    // The identity and the token both go before the refresh, which is how the controller finds out
    // that the writer has left.
    signedIn = false;
    ASSERT_TRUE(credentials->deleteSessionToken());
    waitForTask(controller->refresh());
    ASSERT_EQ(controller->status(), NativeEncryptionController::Status::of(Kind::inactive));
    // Only now does the save get its answer, when the controller is already inactive. Released
    // earlier, the run could carry on as if still signed in.
    service.release();

    const QString kept =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(title + u".qwg"_s);
    // The file is written after the late answer comes in, so its appearance shows that the run has
    // dealt with the sign-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(kept); }, 20000));
    EXPECT_EQ(readJson(kept), script(title));
    QStringList called;
    const auto log = service.requestLog();
    for (qsizetype i = sent; i < log.size(); ++i)
        called.append(QString::fromLatin1(log[i].method + ' ' + log[i].path));
    // Compared as a list and not as a count, so a failure names the request that should not have
    // been sent.
    EXPECT_EQ(called, QStringList{});
    // Back to idle and not failed: the writer who started the run is gone, so there is no one to
    // show an error to.
    EXPECT_EQ(controller->olderScripts(), Older::idle());
    // The test makes this request itself with the token it kept. It comes after the log was read,
    // so it does not count among the calls checked above.
    const auto untouched = waitForTask(calls->plaintextDocument(u"42"_s, writer.token));
    ASSERT_TRUE(untouched && *untouched);
    EXPECT_EQ(QJsonDocument::fromJson((*untouched)->json).object(), script(u"Untouched"_s));
    // The Downloads folder is outside the temporary directory, so this file has to be removed by
    // hand.
    QFile::remove(kept);
}
