// The cloud library model: what it shows through loads, failures, sign-outs and opens, with the service's
// calls and the session token faked.
#include "cloud/library/CloudDocumentLibrary.h"

#include "FakeCloudLibraryAPI.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "errors/NativeAPIFailure.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Content = CloudLibraryRow::Content;

namespace {

const QString cloudDocumentLibraryUserId = u"user-1"_s;

// The fill byte picks the key. Rows are sealed with 'k'; 'x' and 'y' give valid keys that cannot
// open them.
std::shared_ptr<const E2EEAccountKey> cloudDocumentLibraryAccountKey(char fill = 'k')
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, fill)));
}

// The title is plain, so the row is readable without a key. `updatedAt` decides the order in which
// rows are shown, so tests pass it in.
CloudLibraryDocument listed(const QString& id, const QString& updatedAt, std::optional<QString> folderId = {})
{
    CloudLibraryDocument document;
    document.id = id;
    document.createdAt = u"2025-01-01T00:00:00Z"_s;
    document.revision = 1;
    document.title = u"Script "_s + id;
    document.updatedAt = CloudLibraryDocument::updatedAtFrom(updatedAt);
    document.folderId = std::move(folderId);
    return document;
}

// The plain title is removed, so the name can only come from `metaCt`. Opened with the 'k' key and
// the same user id, the row reads "Sealed", 2 pages and 9 words.
CloudLibraryDocument sealedListed(const QString& id)
{
    CloudLibraryDocument document = listed(id, u"2025-01-02T00:00:00Z"_s);
    document.title.reset();
    const auto sealed = *NativeSealedDocument::seal("{}", R"({"title":"Sealed","pages":2,"words":9})", id, 1,
                                                    *cloudDocumentLibraryAccountKey(), cloudDocumentLibraryUserId);
    document.encVersion = 1;
    document.wrappedDek = sealed.wrappedDek;
    document.metaCt = sealed.metaCt;
    return document;
}

NativeAnyError serviceFailure(const QString& message, const QString& code)
{
    return NativeAnyError(NativeAPIFailure{NativeCloudError::message(message), code, 500});
}

// The library is built with the fixture but loads nothing until a test asks. SetUp does not
// rebuild it, so a loop that needs a fresh one replaces it after calling SetUp.
class CloudDocumentLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudLibraryDecryption::OpenedRows::opened().reset();
        credentials->token = u"token-1"_s;
        // The listing is out of order on purpose, with "old" before "new". The archived script has
        // the latest date, so it would head the rows if it were not left out.
        api->listing = NativeCloudLibraryListing{
            {listed(u"old"_s, u"2024-01-01T00:00:00Z"_s), listed(u"new"_s, u"2025-06-01T00:00:00Z"_s, u"f1"_s),
             [] {
                 CloudLibraryDocument archived = listed(u"gone"_s, u"2025-07-01T00:00:00Z"_s);
                 archived.archivedAt = u""_s;
                 return archived;
             }()},
            {{u"f1"_s, {}, u"Drafts"_s, {}}}};
    }

    // The callbacks read or count through `this`. A test can therefore move the clock or change
    // the next open result without building the library again.
    CloudDocumentLibraryServices services()
    {
        CloudDocumentLibraryServices made;
        made.libraryAPI = api;
        made.credentials = credentials;
        made.now = [this] { return clock; };
        made.newFolderAvailability = [this] { return availability; };
        // Notes the id, then ends without waiting for anything, so an open through this callback
        // is over by the time the library's openScript returns.
        made.openScript = [this](QString id) -> QCoro::Task<CloudDocumentLibraryServices::OpenResult> {
            opened.append(id);
            co_return openResult;
        };
        made.refreshShared = [this] { ++sharedRefreshes; };
        made.sharedSignedOut = [this] { ++sharedSignOuts; };
        made.emptyListenCache = [this] { ++listenCacheEmptied; };
        return made;
    }

    // Runs `action` and waits for the load it starts (or ends) to finish.
    void settle(const std::function<void()>& action)
    {
        // The spy is set before the action runs, so a load that ends inside the call is seen too
        // and the wait is skipped. An action that ends no load fails after ten seconds, so a
        // refresh expected to do nothing must not go through here.
        QSignalSpy finished(library.get(), &CloudDocumentLibrary::loadFinished);
        action();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
    }
    void load()
    {
        settle([this] { library->refresh(); });
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (const CloudLibraryRow& row : library->rows())
            ids.append(row.document.id);
        return ids;
    }

    std::shared_ptr<FakeCloudLibraryAPI> api = std::make_shared<FakeCloudLibraryAPI>();
    std::shared_ptr<FakeLibraryCredentials> credentials = std::make_shared<FakeLibraryCredentials>();
    QDateTime clock = QDateTime(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);
    NativeAutoSaveAvailability availability = NativeAutoSaveAvailability::available();
    CloudDocumentLibraryServices::OpenResult openResult;
    QStringList opened;
    int sharedRefreshes = 0;
    int sharedSignOuts = 0;
    int listenCacheEmptied = 0;
    // Has to stay the last member. Its initialiser calls services(), which copies the `api` and
    // `credentials` pointers, so those must be set by then; it is also destroyed before the
    // members its callbacks use.
    std::unique_ptr<CloudDocumentLibrary> library = std::make_unique<CloudDocumentLibrary>(services());
};

} // namespace

TEST_F(CloudDocumentLibraryTest, aFirstLoadShowsTheActiveScriptsNewestFirst)
{
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    // Keeps the listing unanswered, so the loading state can be checked before the answer comes.
    api->holdListing = true;

    library->refresh();
    library->refresh(); // a second refresh while one runs does nothing

    EXPECT_EQ(library->state(), CloudLibraryState::loading());
    EXPECT_TRUE(library->isRefreshing());
    EXPECT_EQ(api->heldListings(), 1);
    // The answer is given inside settle() so that the spy is listening before the load can end.
    settle([this] { api->answerListing(api->listing); });
    EXPECT_EQ(library->state(), CloudLibraryState::loaded());
    EXPECT_FALSE(library->isRefreshing());
    EXPECT_EQ(shownIds(), (QStringList{u"new"_s, u"old"_s}));
    EXPECT_EQ(library->allDocuments().size(), 3); // the archived script is listed, not shown
    EXPECT_EQ(library->folderRow(u"f1"_s)->content, CloudLibraryFolderRow::Content::readable(u"Drafts"_s));
    // An unknown id and no id at all both give no row, so a caller can pass a script's optional
    // folder id straight in.
    EXPECT_EQ(library->folderRow(u"nope"_s), std::nullopt);
    EXPECT_EQ(library->folderRow(std::nullopt), std::nullopt);
    // The time comes from the injected clock, which stands still, so it can be compared exactly.
    EXPECT_EQ(library->lastLoadedAt(), clock);
    // Refresh was called twice, yet the shared library was refreshed once: the ignored call has no
    // side effect either.
    EXPECT_EQ(sharedRefreshes, 1);
}

// What a failure does depends on what is already shown. With no listing it becomes the state
// itself; with one, the state stays loaded and the failure goes inline. An unauthorized answer or
// a missing token clears the listing in either form.
TEST_F(CloudDocumentLibraryTest, loadFailuresAndRefusals)
{
    struct Case {
        const char* name;
        bool listedBefore;
        std::optional<NativeAnyError> failure; // none: no stored token
        CloudLibraryState state;
        std::optional<QString> failureCode;
        std::optional<QString> inlineMessage;
        std::optional<QString> inlineCode;
        bool listingKept;
        bool tokenKept;
    };
    const NativeAnyError down = serviceFailure(u"The service is down."_s, u"SUP-1"_s);
    const QList<Case> cases = {
        {"first load fails",
         false,
         down,
         CloudLibraryState::failed(u"The service is down."_s),
         u"SUP-1"_s,
         {},
         {},
         false,
         true},
        {"later load fails",
         true,
         down,
         CloudLibraryState::loaded(),
         {},
         u"Couldn’t refresh Quirewell Cloud: The service is down."_s,
         u"SUP-1"_s,
         true,
         true},
        {"unauthorized",
         true,
         NativeAnyError(NativeCloudError::unauthorized()),
         CloudLibraryState::disconnected(),
         {},
         {},
         {},
         false,
         false},
        {"no token", true, std::nullopt, CloudLibraryState::disconnected(), {}, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp puts back the token and a good listing, but the library still holds the state of
        // the case before, so it is replaced.
        library = std::make_unique<CloudDocumentLibrary>(services());
        if (c.listedBefore)
            load();
        // Set only after the first load, so that a case with `listedBefore` has a good listing to
        // keep or lose.
        if (c.failure)
            api->listing = std::unexpected(*c.failure);
        else
            credentials->token.reset();

        load();

        EXPECT_EQ(library->state(), c.state) << c.name;
        EXPECT_EQ(library->failureSupportCode(), c.failureCode) << c.name;
        EXPECT_EQ(library->inlineMessage(), c.inlineMessage) << c.name;
        EXPECT_EQ(library->inlineSupportCode(), c.inlineCode) << c.name;
        EXPECT_EQ(!library->rows().isEmpty(), c.listingKept) << c.name;
        EXPECT_EQ(!library->allDocuments().isEmpty(), c.listingKept) << c.name;
        EXPECT_EQ(library->folderRows().isEmpty(), !c.listingKept) << c.name;
        EXPECT_EQ(credentials->token.has_value(), c.tokenKept) << c.name;
        EXPECT_FALSE(library->isRefreshing()) << c.name;
    }
    // After a refusal, a new sign-in loads at once.
    credentials->token = u"token-2"_s;
    api->listing = NativeCloudLibraryListing{{listed(u"a"_s, u"2025-01-01T00:00:00Z"_s)}, {}};
    // The clock has not moved since the earlier load, so by time alone the listing would count as
    // fresh. The load must start all the same; if it were skipped, settle() would time out.
    settle([this] { library->refreshIfConnected(); });
    EXPECT_EQ(library->state(), CloudLibraryState::loaded());
    EXPECT_EQ(library->lastLoadedAt(), clock);
}

// A listing is stale from 60 seconds on: 59 does not load, 60 does. A clock that has gone back, as
// with -30, does not count as stale.
TEST_F(CloudDocumentLibraryTest, refreshIfConnectedLoadsOnlyAStaleListing)
{
    load();
    const QDateTime loadedAt = clock;
    struct Case {
        qint64 secondsLater;
        bool loads;
    };
    for (const Case c : {Case{59, false}, Case{-30, false}, Case{60, true}, Case{61, true}}) {
        api->calls.clear();
        clock = loadedAt.addSecs(c.secondsLater);
        // The cases that load nothing are called directly, because settle() would wait for a
        // signal that does not come.
        if (c.loads)
            settle([this] { library->refreshIfConnected(); });
        else
            library->refreshIfConnected();
        EXPECT_EQ(api->calls.size(), c.loads ? 1 : 0) << c.secondsLater;
        // The clock goes back before the reload so that the load time is `loadedAt` again. Without
        // it, the load made at 60 seconds would leave the listing one second old in the 61 second
        // case, and nothing would load.
        clock = loadedAt;
        if (c.loads)
            load(); // back to a listing loaded at `loadedAt`
    }

    // No token: disconnected, the listing kept. A token that can't be read: failed.
    credentials->token.reset();
    library->refreshIfConnected();
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    // Differs from refresh(), which empties the listing when there is no token. This check only
    // changes the state.
    EXPECT_EQ(library->rows().size(), 2);
    credentials->refuseReads = true;
    library->refreshIfConnected();
    // A token that cannot be read is not taken for a missing one. The keyring's own message is
    // shown, and the state is failed, not disconnected.
    EXPECT_EQ(library->state(), CloudLibraryState::failed(u"The keyring is locked."_s));
}

TEST_F(CloudDocumentLibraryTest, aCancelledLoadDropsItsLateAnswer)
{
    // Both ways of ending a load under way must leave the library as if it had never started:
    // disconnected, empty, with no load time and not refreshing.
    for (const bool byDisconnect : {false, true}) {
        SetUp();
        library = std::make_unique<CloudDocumentLibrary>(services());
        // Holding the answer makes sure that the cancel or disconnect comes while the load is
        // still waiting.
        api->holdListing = true;
        library->refresh();
        ASSERT_EQ(api->heldListings(), 1);

        if (byDisconnect)
            library->disconnect();
        else
            library->cancelConnection();
        api->answerListing(api->listing);
        ASSERT_TRUE(QTest::qWaitFor([this] { return api->delivered == 1; }, 10'000));

        EXPECT_EQ(library->state(), CloudLibraryState::disconnected()) << byDisconnect;
        EXPECT_TRUE(library->rows().isEmpty()) << byDisconnect;
        EXPECT_TRUE(library->allDocuments().isEmpty()) << byDisconnect;
        EXPECT_EQ(library->lastLoadedAt(), std::nullopt) << byDisconnect;
        EXPECT_FALSE(library->isRefreshing()) << byDisconnect;
    }
}

TEST_F(CloudDocumentLibraryTest, disconnectForgetsTheAccountUnlessTheTokenStays)
{
    load();
    credentials->refuseDeletes = true;

    library->disconnect();

    // The token could not be deleted, so nothing else is forgotten: the rows stay and the listen
    // cache is not emptied. Only the state changes, to carry the keyring's message.
    EXPECT_EQ(library->state(), CloudLibraryState::failed(u"The keyring refused."_s));
    EXPECT_EQ(library->rows().size(), 2);
    EXPECT_EQ(listenCacheEmptied, 0);

    credentials->refuseDeletes = false;
    library->disconnect();

    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    EXPECT_EQ(credentials->token, std::nullopt);
    EXPECT_TRUE(library->rows().isEmpty());
    EXPECT_TRUE(library->folderRows().isEmpty());
    EXPECT_EQ(library->lastLoadedAt(), std::nullopt);
    EXPECT_EQ(listenCacheEmptied, 1);
    // The shared library is told at both attempts, even the one that failed, while the listen
    // cache is emptied only by the one that worked.
    EXPECT_EQ(sharedSignOuts, 2);
}

TEST_F(CloudDocumentLibraryTest, opensOneScriptAtATime)
{
    load();
    // A copy, so it can be opened again later whatever happens to the library's own list. It is
    // "new", the first in the shown order.
    const CloudLibraryDocument script = library->documents().first();

    library->openScript(script);
    EXPECT_EQ(library->openingDocumentID(), std::nullopt);
    EXPECT_EQ(opened, QStringList{u"new"_s});

    // A failure shows inline; the listing stays.
    openResult = std::unexpected(serviceFailure(u"That script couldn’t be opened."_s, u"SUP-9"_s));
    library->openScript(script);
    EXPECT_EQ(library->inlineMessage(), u"That script couldn’t be opened."_s);
    EXPECT_EQ(library->inlineSupportCode(), u"SUP-9"_s);
    EXPECT_EQ(library->openingDocumentID(), std::nullopt);

    // One at a time: an open that waits keeps the next out.
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    // The opener passed here is used for this one call in place of the one from the services, so
    // `opened` does not grow. It waits on the promise, which keeps the library in the middle of an
    // open. Nothing captured is used after the wait.
    library->openScript(script, [release](QString) -> QCoro::Task<CloudDocumentLibraryServices::OpenResult> {
        QFuture<void> released = release->future();
        co_await released;
        co_return CloudDocumentLibraryServices::OpenResult{};
    });
    EXPECT_EQ(library->openingDocumentID(), u"new"_s);
    library->openScript(library->documents().last());
    // Still the two opens from above. The request for the other script was dropped, not queued.
    EXPECT_EQ(opened.size(), 2);
    release->finish();
    // The waiting opener goes on from the event loop and not inside finish(), so a spy made at
    // this point still catches the change.
    QSignalSpy done(library.get(), &CloudDocumentLibrary::openingDocumentIDChanged);
    ASSERT_TRUE(done.wait(10'000));
    EXPECT_EQ(library->openingDocumentID(), std::nullopt);

    // Unauthorized: the token goes and the window shows disconnected, with the listing kept.
    openResult = std::unexpected(NativeAnyError(NativeCloudError::unauthorized()));
    library->openScript(script);
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    EXPECT_EQ(credentials->token, std::nullopt);
    // Unlike an unauthorized answer to a load, which empties the listing, this one leaves the rows
    // in place.
    EXPECT_EQ(library->rows().size(), 2);
}

TEST_F(CloudDocumentLibraryTest, sealedRowsOpenWithTheKeyOffTheMainThread)
{
    api->listing = NativeCloudLibraryListing{{sealedListed(u"s1"_s), sealedListed(u"s2"_s)}, {}};
    load(); // no key yet
    ASSERT_EQ(library->rows().size(), 2);
    // Without a key a sealed row is locked, and locked rows are part of the unreadable count.
    EXPECT_EQ(library->rows().first().content, Content::locked());
    EXPECT_EQ(library->unreadableCount(), 2);

    // A key without a user id is no key.
    library->useAccountKey(cloudDocumentLibraryAccountKey(), std::nullopt);
    EXPECT_EQ(library->unlockKey(), std::nullopt);
    EXPECT_EQ(library->rows().first().content, Content::locked());

    // A new key shows placeholders until the background opening lands.
    QSignalSpy opened(library.get(), &CloudDocumentLibrary::rowsOpened);
    library->useAccountKey(cloudDocumentLibraryAccountKey(), cloudDocumentLibraryUserId);
    // The opening runs in the background and may land before or after the call returns. The
    // placeholder can only be checked while no result has come.
    if (opened.isEmpty()) {
        EXPECT_EQ(library->rows().first().content, Content::locked());
        ASSERT_TRUE(opened.wait(10'000));
    }
    EXPECT_EQ(library->rows().first().content, Content::readable(u"Sealed"_s, 2, 9));
    EXPECT_EQ(library->unreadableCount(), 0);

    // Two quick openings under different keys: the newest key's rows win.
    library->useAccountKey(cloudDocumentLibraryAccountKey('x'), cloudDocumentLibraryUserId);
    opened.clear();
    library->useAccountKey(cloudDocumentLibraryAccountKey('y'), cloudDocumentLibraryUserId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10'000));
    QCoreApplication::processEvents();
    // Neither 'x' nor 'y' sealed these rows, so they end as unreadable. That is not the same as
    // locked, which is how they look while no key has been tried.
    EXPECT_EQ(library->rows().first().content, Content::unreadable());
    EXPECT_EQ(library->unreadableCount(), 2);
}

TEST_F(CloudDocumentLibraryTest, unreadableCountCountsEveryContentButReadable)
{
    CloudLibraryDocument encrypted = listed(u"v"_s, u"2025-01-01T00:00:00Z"_s);
    // The plain title is still there, but the version alone marks the script as encrypted, so the
    // row is not taken for a readable one.
    encrypted.encVersion = 1;
    CloudLibraryDocument sealed = sealedListed(u"s"_s);
    api->listing = NativeCloudLibraryListing{{listed(u"p"_s, u"2025-01-01T00:00:00Z"_s), encrypted, sealed}, {}};
    load();
    // "p" is readable. The other two count, the sealed one merely for want of a key.
    EXPECT_EQ(library->unreadableCount(), 2);
    // The opening may land before the call returns, when the worker is quick.
    QSignalSpy opened(library.get(), &CloudDocumentLibrary::rowsOpened);
    library->useAccountKey(cloudDocumentLibraryAccountKey('x'), cloudDocumentLibraryUserId);
    if (opened.isEmpty()) {
        ASSERT_TRUE(opened.wait(10'000));
    }
    EXPECT_EQ(library->unreadableCount(), 2); // unreadable under another key, and encVersion alone
}

TEST_F(CloudDocumentLibraryTest, aDisconnectDuringASharedSignOutDeletesTheTokenWhenItEnds)
{
    auto signOut = std::make_shared<QPromise<void>>();
    signOut->start();
    CloudDocumentLibraryServices withSignOut = services();
    // Tells the library that a sign-out is already running by giving it something to wait on. The
    // promise is shared with both lambdas, so the test decides when that sign-out ends.
    withSignOut.runningSharedSignOut = [signOut]() -> std::function<QCoro::Task<void>()> {
        return [signOut]() -> QCoro::Task<void> {
            QFuture<void> ended = signOut->future();
            co_await ended;
        };
    };
    // The fixture's library was built without this callback, so a new one is needed before the
    // load.
    library = std::make_unique<CloudDocumentLibrary>(withSignOut);
    load();
    credentials->refuseDeletes = true; // ignored here: the sign-out is already under way

    library->disconnect();

    // The library empties at once and does not wait for the sign-out. Only the deletion of the
    // token is put off.
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
    EXPECT_TRUE(library->rows().isEmpty());
    EXPECT_EQ(credentials->deletes, 0);
    EXPECT_EQ(sharedSignOuts, 0); // the shared-with-you library is not told again
    signOut->finish();
    ASSERT_TRUE(QTest::qWaitFor([this] { return credentials->deletes == 1; }, 10'000));
    // Deletes are still refused at this point, yet the state stays disconnected. In a plain
    // disconnect the same refusal turns the state to failed and keeps the rows.
    EXPECT_EQ(library->state(), CloudLibraryState::disconnected());
}
