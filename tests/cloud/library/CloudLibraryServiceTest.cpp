// The cloud library against the reference service: the listing, sealed folders, moves, refused ids, and
// the live library event that every listing change sends to the account's sockets.
#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryKeptTitle.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "crypto/E2EEBytes.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeWebSocketSignalSource.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "reporting/support/NativeSupportLog.h"

#include "FakeCloudLibraryAPI.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Change = CloudFolderChange;

namespace {

// Lets a plain test body, which can't co_await, take a coroutine's result as a value.
template<typename T> T cloudLibraryServiceRun(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// Each call builds a new object from the same bytes, so what upload() seals with one the library
// can open with another.
std::shared_ptr<const E2EEAccountKey> cloudLibraryServiceAccountKey()
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
}

// Runs a real CloudDocumentLibrary against a reference service held by the fixture. Tests act
// through the library and then reload, to compare what it shows with what the service kept.
class CloudLibraryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache of opened rows is shared by the whole process and would otherwise carry rows
        // over from an earlier test.
        CloudLibraryDecryption::OpenedRows::opened().reset();
        credentials->token = account.token;
        CloudDocumentLibraryServices services;
        services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(client());
        services.credentials = credentials;
        services.newFolderAvailability = [] { return NativeAutoSaveAvailability::available(); };
        library = std::make_unique<CloudDocumentLibrary>(std::move(services));
        // Names are sealed for this user id, so the key and the id have to belong to the account
        // whose token is in the credentials.
        library->useAccountKey(cloudLibraryServiceAccountKey(), account.userId);
    }

    // The client holds pointers to the fixture's network manager and log, so nothing made from it
    // may outlive the fixture.
    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log}}; }

    void load()
    {
        // The spy is set up before refresh(), so a load that finishes inside that call is caught
        // too.
        QSignalSpy finished(library.get(), &CloudDocumentLibrary::loadFinished);
        library->refresh();
        // wait() looks for a further signal. If the first had already come, waiting would run out
        // after ten seconds and fail a load that worked.
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
    }

    // A sealed script uploaded as the sync engine would, titled `title`.
    void upload(const QString& id, const QString& title)
    {
        const QByteArray meta = R"({"title":")" + title.toUtf8() + R"(","pages":1,"words":2})";
        const auto sealed =
            *NativeSealedDocument::seal("{}", meta, id, 1, *cloudLibraryServiceAccountKey(), account.userId);
        const auto saved = cloudLibraryServiceRun(NativeCloudSyncCalls(client()).saveSealed(
            id, std::nullopt, u"m-"_s + id, sealed, std::nullopt, account.token));
        // An answer that arrives but is of another kind than saved fails as well. The ASSERT
        // leaves only this helper; the test itself goes on.
        ASSERT_TRUE(saved && saved->kind == NativeCloudSaveResult::Kind::saved);
    }

    // Takes the names from the opened content, because folders with sealed names have no plain
    // name, and keeps the order in which the library shows them.
    QStringList folderNames() const
    {
        QStringList names;
        for (const CloudLibraryFolderRow& row : library->folderRows())
            names.append(row.content.name);
        return names;
    }

    // The order of these members matters. The account is signed in at the service, and enrolling
    // needs the account's token. The library comes last, so it is destroyed before the network
    // manager and log its client points to.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    // An ASSERT can't stand in a member initialiser, so the result is kept here and the tests that
    // rely on encryption check it first.
    bool enrolled = service.enrollEncryption(account.token) == 201;
    // Shared with the library: a token changed here is the one the library sends next, and a token
    // the library clears is gone here too.
    std::shared_ptr<FakeLibraryCredentials> credentials = std::make_shared<FakeLibraryCredentials>();
    std::unique_ptr<CloudDocumentLibrary> library;
};

} // namespace

TEST_F(CloudLibraryServiceTest, foldersAreMadeRenamedFilledAndDeletedWithSealedNames)
{
    ASSERT_TRUE(enrolled);
    upload(u"script-1"_s, u"Pilot"_s);
    load();
    ASSERT_EQ(library->state(), CloudLibraryState::loaded());
    ASSERT_EQ(library->rows().size(), 1);
    EXPECT_EQ(library->rows().first().content, CloudLibraryRow::Content::readable(u"Pilot"_s, 1, 2));

    // The text of a created change is the new folder's id, which the later calls pass on. The
    // double space is typed on purpose: it is stored as one, so " Act One " below is the same
    // name.
    const Change act = cloudLibraryServiceRun(library->createFolder(u"Act  One"_s));
    ASSERT_EQ(act.kind, Change::Kind::created);
    EXPECT_EQ(cloudLibraryServiceRun(library->createFolder(u" Act One "_s)), Change::duplicate());
    EXPECT_EQ(cloudLibraryServiceRun(library->createFolder(u"Act Two"_s)).kind, Change::Kind::created);
    EXPECT_EQ(Change::duplicate().message(), u"A folder with that name already exists."_s);
    // A refused rename leaves the folder as it was, and the same id is renamed properly in the
    // next step.
    EXPECT_EQ(cloudLibraryServiceRun(library->renameFolder(act.text, u"Act Two"_s)), Change::duplicate());
    EXPECT_EQ(cloudLibraryServiceRun(library->renameFolder(act.text, u"Act 1"_s)), Change::done());
    EXPECT_EQ(cloudLibraryServiceRun(library->moveScript(u"script-1"_s, act.text)), Change::done());

    // What the service kept: sealed names only, the script filed.
    load();
    EXPECT_EQ(folderNames(), (QStringList{u"Act 1"_s, u"Act Two"_s}));
    // The listing carries no plain name, so the names compared above can only have come from
    // opening the sealed ones with the account key.
    for (const CloudLibraryFolderRow& row : library->folderRows()) {
        EXPECT_EQ(row.folder.name, std::nullopt);
        EXPECT_TRUE(row.folder.nameCt.has_value());
        EXPECT_TRUE(row.folder.updatedAt.has_value());
    }
    EXPECT_EQ(library->documents().first().folderId, act.text);

    // A move to a folder the service doesn't know is undone, with the inline message.
    EXPECT_EQ(cloudLibraryServiceRun(library->moveScript(u"script-1"_s, u"no-such-folder"_s)), Change::gone());
    EXPECT_EQ(library->documents().first().folderId, act.text);
    EXPECT_EQ(library->inlineMessage(),
              u"That script or folder is no longer in Quirewell Cloud. Refresh to see the latest."_s);

    // Deleting the folder leaves its script in no folder, here and at the service.
    EXPECT_EQ(cloudLibraryServiceRun(library->deleteFolder(act.text)), Change::done());
    EXPECT_EQ(library->documents().first().folderId, std::nullopt);
    load();
    EXPECT_EQ(folderNames(), QStringList{u"Act Two"_s});
    EXPECT_EQ(library->documents().first().folderId, std::nullopt);
    // Deleted elsewhere meanwhile: a rename finds it gone.
    const QString two = library->folderRows().first().folder.id;
    // Sent past the library, which therefore still lists the folder when the rename starts.
    ASSERT_EQ(service.sendJson("DELETE", "/api/folders/" + two.toUtf8(), {}, account.token).status, 204);
    EXPECT_EQ(cloudLibraryServiceRun(library->renameFolder(two, u"Act Three"_s)), Change::gone());
    // The failed rename alone takes the folder out of the list; no reload happens in between.
    EXPECT_TRUE(library->folderRows().isEmpty());
}

TEST_F(CloudLibraryServiceTest, requestsAsTheServiceExpectsThem)
{
    ASSERT_TRUE(enrolled);
    const NativeCloudLibraryCalls calls(client());
    // The slash in the id is deliberate: unescaped, it would split the path into two segments.
    const NativeSealedFolderName sealed =
        *NativeSealedFolderName::seal(u"Name"_s, u"a/b"_s, *cloudLibraryServiceAccountKey(), account.userId);

    EXPECT_EQ(cloudLibraryServiceRun(calls.createFolder(u"a/b"_s, sealed, account.token)),
              NativeCloudFolderWrite::done);
    // A missing document is an outcome of the call, not an error, so callers can tell it from a
    // failed request.
    EXPECT_EQ(cloudLibraryServiceRun(calls.moveDocument(u"missing"_s, std::nullopt, account.token)),
              NativeCloudFolderWrite::notFound);
    EXPECT_EQ(cloudLibraryServiceRun(calls.deleteFolder(u"a/b"_s, account.token)), NativeCloudFolderWrite::done);

    const QList<ReferenceService::LoggedRequest> sent = service.requestLog();
    // The log may begin with the fixture's own requests, so the three calls are counted from its
    // end. The check keeps those indexes from going below zero.
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent[sent.size() - 3].path, "/api/folders");
    EXPECT_EQ(sent[sent.size() - 2].path, "/api/documents/missing");
    // The slash is sent as %2F, so the id stays one path segment.
    EXPECT_EQ(sent[sent.size() - 1].path, "/api/folders/a%2Fb");
    // The logged header holds the scheme alone, without the token.
    EXPECT_EQ(sent.constLast().header("Authorization"), "Bearer");

    // Ids that can't be one path segment are refused before anything is sent.
    service.clearLog();
    // Escaping can't help with these. Dots are left as they are and resolved as path steps, so
    // "/api/folders/.." would mean "/api/", and an empty id would leave no segment at all.
    for (const QString& id : {u".."_s, u"."_s, u""_s}) {
        const auto deleted = cloudLibraryServiceRun(calls.deleteFolder(id, account.token));
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error().cloudError(), NativeCloudError::invalidResponse());
        EXPECT_FALSE(cloudLibraryServiceRun(calls.renameFolder(id, sealed, account.token)));
        EXPECT_FALSE(cloudLibraryServiceRun(calls.moveDocument(id, u"f"_s, account.token)));
    }
    EXPECT_TRUE(service.requestLog().isEmpty());
}

TEST_F(CloudLibraryServiceTest, anAccountWithoutEncryptionIsToldToSetItUp)
{
    // This account is signed in but not enrolled. The library does have a key, so sealing the name
    // works and the refusal comes from the service.
    const ReferenceService::Account plain = service.signIn(u"plain@example.test"_s);
    // Token and user id have to change together, or the library would seal for one account and
    // send as another.
    credentials->token = plain.token;
    library->useAccountKey(cloudLibraryServiceAccountKey(), plain.userId);

    const Change change = cloudLibraryServiceRun(library->createFolder(u"Drafts"_s));

    EXPECT_EQ(change, Change::failed(u"Set up privacy for your scripts to save them to Quirewell Cloud."_s));
}

TEST_F(CloudLibraryServiceTest, unauthorizedSignsTheLibraryOut)
{
    ASSERT_TRUE(enrolled);
    load();
    // Replaced after the load, so the library is still in its loaded state when the service turns
    // the token down.
    credentials->token = u"not-a-token"_s;

    EXPECT_EQ(cloudLibraryServiceRun(library->createFolder(u"Drafts"_s)), Change::signedOut());

    // One refused write ends the whole session: the library disconnects and the token is removed
    // from the shared credentials.
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    EXPECT_EQ(credentials->token, std::nullopt);
}

TEST_F(CloudLibraryServiceTest, everyListingChangeIsALiveLibraryEvent)
{
    ASSERT_TRUE(enrolled);
    ManualClock clock;
    NativeWebSocketSignalSource source{service.baseUrl(), clock};
    // Declared before the stream, so it outlives it. The lambda below refers to this list, and its
    // connection lasts as long as the stream.
    QList<NativeLiveEvent> heard;
    const std::unique_ptr<NativeLiveStream> stream = source.connect(account.token);
    QObject::connect(stream.get(), &NativeLiveStream::received,
                     [&heard](const NativeLiveEvent& e) { heard.append(e); });
    // Changes made before the socket is connected might not be heard, which would throw off the
    // counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.contains(NativeLiveEvent::connected()); }, 10'000));
    const auto libraryEvents = [&heard] { return heard.count(NativeLiveEvent::library()); };

    // Each step waits for its own count before the next begins, which ties every event to one
    // change.
    upload(u"script-1"_s, u"Pilot"_s); // a new script
    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryEvents() == 1; }, 10'000));
    // The library has to know the script before it can move it. Reading the listing sends no
    // event: the next expected count is 2, for the new folder.
    load();
    const Change folder = cloudLibraryServiceRun(library->createFolder(u"Drafts"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryEvents() == 2; }, 10'000));
    EXPECT_EQ(cloudLibraryServiceRun(library->renameFolder(folder.text, u"Later"_s)), Change::done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryEvents() == 3; }, 10'000));
    EXPECT_EQ(cloudLibraryServiceRun(library->moveScript(u"script-1"_s, folder.text)), Change::done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryEvents() == 4; }, 10'000));
    EXPECT_EQ(cloudLibraryServiceRun(library->deleteFolder(folder.text)), Change::done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryEvents() == 5; }, 10'000));
}

// A script a newer client saved last: its row's metadata is in an envelope this build cannot read (one
// version byte is enough). The library names it by the title this computer last knew and says why it
// cannot sync, never that it is locked.
TEST_F(CloudLibraryServiceTest, aRowANewerClientWroteShowsTheTitleKnownHereAndWhyItCannotSync)
{
    QTemporaryDir root;
    CloudDocumentLibraryServices services;
    services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(client());
    services.credentials = credentials;
    // The path is copied into the callback, because the library belongs to the fixture and
    // outlives the temporary directory.
    services.keptTitle = [path = root.path()](const QString& id, const CloudLibraryDecryption::Key& key) {
        return CloudLibraryKeptTitle::of(path, id, key);
    };
    // The services are handed over on construction, so a kept-title lookup needs a new library,
    // which must then be given the account key again.
    library = std::make_unique<CloudDocumentLibrary>(std::move(services));
    library->useAccountKey(cloudLibraryServiceAccountKey(), account.userId);
    upload(u"script-1"_s, u"Pilot"_s);
    // The envelopes are taken from the service as it stored them, so the local copy is sealed
    // exactly as the uploaded script was.
    const QList<QJsonObject> kept = service.keptRevisions(account.userId, u"script-1"_s);
    ASSERT_EQ(kept.size(), 1);
    NativeCloudScriptRecord record;
    record.documentId = u"script-1"_s;
    record.revision = 1;
    record.wrappedDek = kept.first().value(u"wrappedDek"_s).toString();
    record.contentCt = kept.first().value(u"contentCt"_s).toString();
    record.metaCt = kept.first().value(u"metaCt"_s).toString();
    // The store must lie under the same root that the keptTitle callback receives, or the title
    // would not be found.
    NativeCloudScriptStore store(NativeCloudScriptStore::accountDirectory(root.path(), account.userId));
    ASSERT_TRUE(store.save(record));
    // Falls back to empty bytes so that a failed decoding stops at the check below and not at the
    // write to the first byte.
    QByteArray meta = E2EEBytes::data(*record.metaCt).value_or(QByteArray());
    ASSERT_FALSE(meta.isEmpty());
    // Changes a decoded copy. The record already saved on disk keeps its readable metadata, which
    // is where the title comes from.
    meta[0] = char(2);
    // The service's row is now at revision 2 while the local record is at 1, as after a save made
    // elsewhere.
    ASSERT_EQ(service.alterRow(u"documents"_s, account.userId, u"script-1"_s,
                               {{u"metaCt"_s, E2EEBytes::base64URL(meta)}, {u"revision"_s, 2}}),
              200);

    load();

    // Polls for the row, so the test also holds if rows are opened only after loadFinished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return library->rows().size() == 1 && !library->rows().first().content.isReadable(); }, 10'000));
    const CloudLibraryRow::Content content = library->rows().first().content;
    EXPECT_EQ(content.kind, CloudLibraryRow::Content::Kind::needsUpdate);
    // The service's metadata can't be opened here, so this title can only come from the record on
    // disk.
    EXPECT_EQ(content.title, u"Pilot"_s);
}
