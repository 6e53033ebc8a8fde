// The cloud library's folder operations: the outcome of each check and answer, and what they leave shown.
#include "cloud/library/CloudDocumentLibrary.h"

#include "FakeCloudLibraryAPI.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEFolderIndex.h"
#include "errors/NativeAPIFailure.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Change = CloudFolderChange;

namespace {

const QString userId = u"user-1"_s;

// Builds an equal key on each call, 32 bytes of 'k', so a name sealed with one copy opens with
// another. The length must stay one that fromRawRepresentation accepts, since its result is
// dereferenced at once.
std::shared_ptr<const E2EEAccountKey> accountKey()
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
}

// A script with a plain title equal to its id, so nothing about it has to be opened with a key. No
// `folderId` means the script is in no folder.
CloudLibraryDocument listed(const QString& id, std::optional<QString> folderId)
{
    CloudLibraryDocument document;
    document.id = id;
    document.createdAt = u"c"_s;
    document.revision = 1;
    document.title = id;
    document.updatedAt = CloudLibraryDocument::updatedAtFrom(u"2025-01-01T00:00:00Z"_s);
    document.folderId = std::move(folderId);
    return document;
}

// Blocks the test until the task ends and hands back its result, so the checks that follow see the
// finished state.
template<typename T> T runFolderTask(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// Each test starts with a library that has loaded one listing through the fakes and holds the
// account key. The library shares the fakes with the test, which can set the next answer or read
// the calls made while the library lives.
class CloudDocumentLibraryFoldersTest : public ::testing::Test {
protected:
    // Also called by hand inside a loop, so it puts back what the cases change: token, listing,
    // library and call log. It leaves `availability` and `api->write` alone; a loop that depends
    // on them sets them itself.
    void SetUp() override
    {
        // The opened rows are reached through a static accessor, so what an earlier test left
        // there would carry over into this one.
        CloudLibraryDecryption::OpenedRows::opened().reset();
        credentials->token = u"token-1"_s;
        // "locked" is sealed for another folder: its name never opens here.
        const QString foreign = NativeSealedFolderName::seal(u"X"_s, u"elsewhere"_s, *accountKey(), userId)->nameCt;
        // The starting point the tests count on: s1 is filed in f1, s2 is in no folder, f1 has a
        // plain name, and "locked" has only a sealed one.
        api->listing = NativeCloudLibraryListing{{listed(u"s1"_s, u"f1"_s), listed(u"s2"_s, std::nullopt)},
                                                 {{u"f1"_s, u"t1"_s, u"Drafts"_s, {}}, {u"locked"_s, {}, {}, foreign}}};
        library = std::make_unique<CloudDocumentLibrary>(services());
        // The spy must be in place before the refresh. If the load ended first, the signal would
        // be missed and the wait would run to its limit.
        QSignalSpy finished(library.get(), &CloudDocumentLibrary::loadFinished);
        library->refresh();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
        library->useAccountKey(accountKey(), userId);
        // Drops the call made by the load, so an empty list later means that the operation under
        // test sent nothing.
        api->calls.clear();
    }

    CloudDocumentLibraryServices services()
    {
        CloudDocumentLibraryServices made;
        made.libraryAPI = api;
        made.credentials = credentials;
        // Reads the member each time it is called, so a test can change `availability` after the
        // library is built.
        made.newFolderAvailability = [this] { return availability; };
        return made;
    }

    // A script that has no row gives "(not shown)" and not an empty optional, which would look the
    // same as a script in no folder.
    std::optional<QString> folderOf(const QString& id) const
    {
        for (const CloudLibraryRow& row : library->rows()) {
            if (row.document.id == id)
                return row.document.folderId;
        }
        return u"(not shown)"_s;
    }

    QStringList folderIds() const
    {
        QStringList ids;
        for (const CloudLibraryFolderRow& row : library->folderRows())
            ids.append(row.folder.id);
        return ids;
    }

    std::shared_ptr<FakeCloudLibraryAPI> api = std::make_shared<FakeCloudLibraryAPI>();
    std::shared_ptr<FakeLibraryCredentials> credentials = std::make_shared<FakeLibraryCredentials>();
    NativeAutoSaveAvailability availability = NativeAutoSaveAvailability::available();
    // Declared last so that it is destroyed first, while the members its callbacks read through
    // `this` still exist.
    std::unique_ptr<CloudDocumentLibrary> library;
};

} // namespace

// No message means the writer is told nothing, which holds for the two successes. A failure passes
// its own text through; the other outcomes have fixed wording.
TEST_F(CloudDocumentLibraryFoldersTest, outcomesWordedForTheWriter)
{
    EXPECT_EQ(Change::created(u"x"_s).message(), std::nullopt);
    EXPECT_EQ(Change::done().message(), std::nullopt);
    EXPECT_EQ(Change::failed(u"Oops."_s).message(), u"Oops."_s);
    EXPECT_EQ(Change::invalidName().message(), u"Give the folder a name."_s);
    EXPECT_EQ(Change::duplicate().message(), u"A folder with that name already exists."_s);
    EXPECT_EQ(Change::locked().message(), u"Unlock your scripts on this computer to change folders."_s);
    EXPECT_EQ(Change::signedOut().message(), u"Sign in to change folders."_s);
    EXPECT_EQ(Change::gone().message(), u"That folder is gone. It may have been deleted on another device."_s);
}

// The first six cases each break one condition and expect no call. Their write answer is still
// `done`, so a call that slipped through would give another outcome than the refusal expected. The
// last four pass the checks and differ in the service's answer. A 404 here is a plain failure, not
// `gone`, since the folder did not exist before.
TEST_F(CloudDocumentLibraryFoldersTest, createChecksInOrderAndMapsEveryAnswer)
{
    const QString notSaved = u"That folder couldn’t be saved. Try again in a moment."_s;
    struct Case {
        const char* name;
        QString typed;
        NativeAutoSaveAvailability availability;
        bool key;
        bool token;
        FakeCloudLibraryAPI::WriteResult write;
        Change::Kind expected;
        QString text;
        bool sent;
    };
    const auto available = NativeAutoSaveAvailability::available();
    const QList<Case> cases = {
        {"only spaces",
         u"  \t "_s,
         available,
         true,
         true,
         NativeCloudFolderWrite::done,
         Change::Kind::invalidName,
         {},
         false},
        {"signed out",
         u"A"_s,
         NativeAutoSaveAvailability::hidden(),
         true,
         true,
         NativeCloudFolderWrite::done,
         Change::Kind::signedOut,
         {},
         false},
        {"no sign-in credential",
         u"A"_s,
         NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::signInMessage()),
         true,
         true,
         NativeCloudFolderWrite::done,
         Change::Kind::locked,
         {},
         false},
        {"key locked",
         u"A"_s,
         NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::unlockMessage()),
         true,
         true,
         NativeCloudFolderWrite::done,
         Change::Kind::locked,
         {},
         false},
        {"no key", u"A"_s, available, false, true, NativeCloudFolderWrite::done, Change::Kind::locked, {}, false},
        {"no token", u"A"_s, available, true, false, NativeCloudFolderWrite::done, Change::Kind::signedOut, {}, false},
        {"409", u"A"_s, available, true, true, NativeCloudFolderWrite::conflict, Change::Kind::duplicate, {}, true},
        {"404", u"A"_s, available, true, true, NativeCloudFolderWrite::notFound, Change::Kind::failed, notSaved, true},
        {"not set up", u"A"_s, available, true, true,
         std::unexpected(NativeAnyError(NativeCloudSyncRefusal::notSetUp())), Change::Kind::failed,
         u"Set up privacy for your scripts to save them to Quirewell Cloud."_s, true},
        {"500", u"A"_s, available, true, true,
         std::unexpected(NativeAnyError(NativeAPIFailure{NativeCloudError::message(u"Down."_s), u"S"_s, 500})),
         Change::Kind::failed, u"Down."_s, true},
    };
    for (const Case& c : cases) {
        // Starts each case from a new library with key and token. Without this, the key dropped
        // for "no key" or the token dropped for "no token" would still be missing in the cases
        // after it.
        SetUp();
        availability = c.availability;
        if (!c.key)
            library->useAccountKey(nullptr, std::nullopt);
        if (!c.token)
            credentials->token.reset();
        api->write = c.write;

        const Change change = runFolderTask(library->createFolder(c.typed));

        // Only `failed` carries text here. The other kinds expect an empty one, as their wording
        // comes from the kind.
        EXPECT_EQ(change, (Change{c.expected, c.text})) << c.name;
        EXPECT_EQ(api->calls.size(), c.sent ? 1 : 0) << c.name;
        // Still f1 and "locked": neither a refusal nor a failed call may leave a new folder in the
        // listing.
        EXPECT_EQ(library->folders().size(), 2) << c.name;
    }
}

// Normalising trims the ends and turns each inner run of spaces into one, so "  Act   Two \n" is
// kept as "Act Two".
TEST_F(CloudDocumentLibraryFoldersTest, aCreatedFolderShowsAtOnceWithItsNormalisedName)
{
    const Change change = runFolderTask(library->createFolder(u"  Act   Two \n"_s));

    ASSERT_EQ(change.kind, Change::Kind::created);
    // The text of a `created` change is the new folder's id. It is in lower case, and the same id
    // goes out in the create call and names the row.
    EXPECT_EQ(change.text, change.text.toLower());
    EXPECT_EQ(api->calls, QStringList{u"create "_s + change.text});
    const auto row = library->folderRow(change.text);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, CloudLibraryFolderRow::Content::readable(u"Act Two"_s));
    // The row is made here and not from a reload, so it has no update time. The plain name stays
    // empty as well: the readable name comes from the sealed one.
    EXPECT_EQ(row->folder.updatedAt, std::nullopt);
    EXPECT_EQ(row->folder.name, std::nullopt);
    // Sealed and indexed from the normalised name; the index is the account's, the same for the same name.
    const NativeSealedFolderName sent = api->sealedNames.constLast();
    EXPECT_EQ(row->folder.nameCt, sent.nameCt);
    // The library already shows an "Act Two", yet the second create is still sent. Refusing
    // duplicates is left to the service, which answers with a conflict.
    runFolderTask(library->createFolder(u"Act Two"_s));
    EXPECT_EQ(api->sealedNames.constLast().nameIdx, sent.nameIdx);
    // The sealed text differs even for an equal name, so only the index can show that two names
    // match. A difference here also proves that the second create reached the service.
    EXPECT_NE(api->sealedNames.constLast().nameCt, sent.nameCt);
    EXPECT_EQ(api->calls.filter(u"list"_s).size(), 0); // nothing reloaded
}

// The steps share one library and their order matters. f1 has to survive the refused rename and
// the refused delete, so that the good rename can find it, and it is gone after the last step.
TEST_F(CloudDocumentLibraryFoldersTest, renameAndDelete)
{
    // A folder whose name can't be read here, or that isn't listed, is locked: nothing is sent.
    EXPECT_EQ(runFolderTask(library->renameFolder(u"locked"_s, u"New"_s)), Change::locked());
    EXPECT_EQ(runFolderTask(library->deleteFolder(u"locked"_s)), Change::locked());
    EXPECT_EQ(runFolderTask(library->renameFolder(u"missing"_s, u"New"_s)), Change::locked());
    EXPECT_EQ(runFolderTask(library->renameFolder(u"f1"_s, u" "_s)), Change::invalidName());
    EXPECT_TRUE(api->calls.isEmpty());

    api->write = NativeCloudFolderWrite::conflict;
    EXPECT_EQ(runFolderTask(library->renameFolder(u"f1"_s, u"Taken"_s)), Change::duplicate());
    EXPECT_EQ(library->folderRow(u"f1"_s)->content.name, u"Drafts"_s);
    // A conflict has no meaning of its own for a delete, so it becomes the general failure and not
    // `duplicate`.
    EXPECT_EQ(runFolderTask(library->deleteFolder(u"f1"_s)),
              Change::failed(u"That folder couldn’t be saved. Try again in a moment."_s));

    api->write = NativeCloudFolderWrite::done;
    EXPECT_EQ(runFolderTask(library->renameFolder(u"f1"_s, u"Second  Draft"_s)), Change::done());
    const CloudLibraryFolderRow renamed = *library->folderRow(u"f1"_s);
    EXPECT_EQ(renamed.content.name, u"Second Draft"_s);
    // After a rename the plain "Drafts" must go, or the old name would stay beside the new sealed
    // one. The update time stays "t1", since nothing was reloaded.
    EXPECT_EQ(renamed.folder.name, std::nullopt);
    EXPECT_EQ(renamed.folder.updatedAt, u"t1"_s);

    // A rename the service answers 404 forgets the folder and unfiles its scripts.
    api->write = NativeCloudFolderWrite::notFound;
    EXPECT_EQ(runFolderTask(library->renameFolder(u"f1"_s, u"Third"_s)), Change::gone());
    EXPECT_EQ(folderIds(), QStringList{u"locked"_s});
    EXPECT_EQ(folderOf(u"s1"_s), std::nullopt);
    // Checked in the full listing as well as in the shown rows, as the two must agree on where a
    // script is filed.
    EXPECT_EQ(library->allDocuments().first().folderId, std::nullopt);
}

// A 404 means the folder is already away, which is what a delete wants, so the outcome is `done`.
// The same answer to a rename gives `gone`.
TEST_F(CloudDocumentLibraryFoldersTest, deletingAFolderTheServiceNoLongerKnowsRemovesItQuietly)
{
    api->write = NativeCloudFolderWrite::notFound;

    EXPECT_EQ(runFolderTask(library->deleteFolder(u"f1"_s)), Change::done());

    EXPECT_EQ(folderIds(), QStringList{u"locked"_s});
    EXPECT_EQ(folderOf(u"s1"_s), std::nullopt);
    EXPECT_EQ(library->inlineMessage(), std::nullopt);
}

// The refusals found before any call leave the inline message empty, even when the outcome is
// `gone`. The same outcome from the service's answer does set it.
TEST_F(CloudDocumentLibraryFoldersTest, movesUndoneOnEveryAnswerButDone)
{
    const QString gone = u"That script or folder is no longer in Quirewell Cloud. Refresh to see the latest."_s;
    // Nothing to do: nothing sent.
    EXPECT_EQ(runFolderTask(library->moveScript(u"s1"_s, u"f1"_s)), Change::done());
    EXPECT_EQ(runFolderTask(library->moveScript(u"s2"_s, std::nullopt)), Change::done());
    EXPECT_EQ(runFolderTask(library->moveScript(u"archived"_s, u"f1"_s)), Change::gone());
    EXPECT_TRUE(api->calls.isEmpty());
    EXPECT_EQ(library->inlineMessage(), std::nullopt);

    struct Case {
        const char* name;
        FakeCloudLibraryAPI::WriteResult write;
        Change expected;
        std::optional<QString> inlineMessage;
        std::optional<QString> inlineCode;
    };
    const QList<Case> cases = {
        {"409", NativeCloudFolderWrite::conflict, Change::gone(), gone, std::nullopt},
        {"404", NativeCloudFolderWrite::notFound, Change::gone(), gone, std::nullopt},
        {"transport",
         std::unexpected(NativeAnyError(NativeAPIFailure{NativeCloudError::message(u"Lost."_s), u"S-4"_s, 502})),
         Change::failed(u"Lost."_s), u"Lost."_s, u"S-4"_s},
    };
    // No fresh library is needed here. Each failed move leaves s2 in no folder again, so the next
    // case starts from the same place.
    for (const Case& c : cases) {
        api->write = c.write;
        EXPECT_EQ(runFolderTask(library->moveScript(u"s2"_s, u"f1"_s)), c.expected) << c.name;
        EXPECT_EQ(folderOf(u"s2"_s), std::nullopt) << c.name;
        // The message is replaced and not kept from the case before: "Lost." has to take the place
        // of the text about the missing script or folder. A support code appears only when the
        // failure brings one.
        EXPECT_EQ(library->inlineMessage(), c.inlineMessage) << c.name;
        EXPECT_EQ(library->inlineSupportCode(), c.inlineCode) << c.name;
    }

    api->write = NativeCloudFolderWrite::done;
    EXPECT_EQ(runFolderTask(library->moveScript(u"s2"_s, u"f1"_s)), Change::done());
    EXPECT_EQ(folderOf(u"s2"_s), u"f1"_s);
    EXPECT_EQ(library->allDocuments().last().folderId, u"f1"_s);
    EXPECT_EQ(api->calls.constLast(), u"move s2 f1"_s);
    // An empty folder id takes the script out of its folder. This is a real call, unlike the same
    // request at the top of the test, because s2 is now in f1.
    EXPECT_EQ(runFolderTask(library->moveScript(u"s2"_s, std::nullopt)), Change::done());
    EXPECT_EQ(api->calls.constLast(), u"move s2 none"_s);
}

// An unauthorized answer is not worded as a failed change. It ends the session: the token is
// deleted, and scripts, folders and load time are cleared.
TEST_F(CloudDocumentLibraryFoldersTest, anUnauthorizedFolderCallSignsTheLibraryOut)
{
    api->write = std::unexpected(NativeAnyError(NativeCloudError::unauthorized()));

    EXPECT_EQ(runFolderTask(library->deleteFolder(u"f1"_s)), Change::signedOut());

    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    EXPECT_EQ(credentials->token, std::nullopt);
    EXPECT_TRUE(library->documents().isEmpty());
    EXPECT_TRUE(library->folderRows().isEmpty());
    EXPECT_EQ(library->lastLoadedAt(), std::nullopt);
}
