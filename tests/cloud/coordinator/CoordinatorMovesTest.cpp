// A script moves between this computer and the cloud through the coordinator, against the reference service.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/CloudSyncTestContext.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// For calls expected to end by themselves, including moves that are turned away at once. Moves
// that upload go through finish(), which has a deadline.
template<typename T> T run(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// Serves the event loop until the task ends, two minutes at most: a move that never ends fails the test
// instead of hanging it. None when it did not end.
template<typename T> std::optional<T> finish(QCoro::Task<T>&& task)
{
    // Shared by the waiting function and the coroutine, because either may end first. `loop` is
    // set only while the function below is inside exec().
    struct State {
        std::optional<T> result;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    // The state goes in as a parameter, so a task still running after the deadline writes into it safely.
    auto awaiting = [](std::shared_ptr<State> state, QCoro::Task<T> task) -> QCoro::Task<void> {
        state->result.emplace(co_await std::move(task));
        if (state->loop)
            state->loop->quit();
    };
    // A QCoro task runs at once up to its first suspension, so the result may be there already.
    // Then no loop is started, as nothing would be left to quit it before the deadline.
    auto running = awaiting(state, std::move(task));
    if (!state->result) {
        QEventLoop loop;
        state->loop = &loop;
        // The loop is the timer's context object, so a timer still pending when the loop goes away
        // never fires.
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop is a local about to be destroyed; a task that ends late must find null here and
        // not call quit() on it.
        state->loop = nullptr;
    }
    // Two layers for the caller: an empty optional means the deadline passed, while a value holds
    // the move's own success or error.
    return std::move(state->result);
}

QuirewellDocumentModel harbour()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.id = u"HARBOUR-1"_s; // not a random id: the move gives it one
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain."_s)};
    return model;
}

// Comparing the texts alone leaves out element ids and kinds, so a round trip is judged by what
// the writer typed.
QStringList lines(const QuirewellDocumentModel& model)
{
    QStringList texts;
    for (const ScreenplayElement& element : model.elements)
        texts.append(element.text());
    return texts;
}

// Joins a real coordinator to the reference service over HTTP, with the account's files and the
// screenplays in separate temporary folders. Sign-in, key and Trash are supplied here, so a test
// can withhold the first two and see where the third put a file.
class CoordinatorMovesTest : public testing::Test {
protected:
    CoordinatorMovesTest()
    {
        // EXPECT and not ASSERT, as a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_EQ(service.enrollEncryption(account.token), 201);
        // The private home's data folder, where the Trash is made.
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME"));
        keys.token = account.token;
        (void)credentials->storeSessionToken(account.token);
        NativeCloudSyncCoordinator::Dependencies deps;
        deps.api = std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
        deps.credentials = credentials;
        deps.root = root.path();
        // Read again at each call, so a test that sets `locked` needs no new coordinator.
        deps.key = [this]() -> std::optional<CloudLibraryDecryption::Key> {
            if (locked)
                return std::nullopt;
            return keys.accountKey;
        };
        // Stays true even in the signed-out case, which is made by deleting the stored token
        // instead.
        deps.signedIn = [] { return true; };
        deps.documents = &documents;
        // The default throw-away, noting where each file landed.
        deps.trash = [this](const QString& path) -> std::expected<void, QString> {
            QString inTrash;
            if (!QFile::moveToTrash(path, &inTrash))
                return std::unexpected(u"refused"_s);
            trashed.append(inTrash);
            return {};
        };
        deps.newFilePath = [this](const QString& title,
                                  const std::optional<QString>& directory) -> std::optional<QString> {
            return QDir(directory.value_or(screenplays.path())).filePath(title + u".qwg"_s);
        };
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(std::move(deps));
        coordinator->setRecordsRecentFiles(false);
    }

    // A script file on this computer, open in a document.
    ScreenplayDocument* openFile()
    {
        // Each call writes the same path, and WriteOnly truncates it, so a second call in one test
        // starts again from the original script and id.
        const QString path = screenplays.filePath(u"Harbour.qwg"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*harbour().encoded({}));
        file.close();
        auto opened = run(documents.openDocument(path, false));
        EXPECT_TRUE(opened);
        // Null when opening failed, so callers assert on the result before using it.
        return opened ? opened->document : nullptr;
    }

    // The script as the service holds it now.
    QJsonObject row(const QString& documentId)
    {
        return service.sendJson("GET", "/api/documents/" + documentId.toUtf8(), {}, account.token).json();
    }

    // Fetches the sealed row afresh and opens it with the script's own sync engine and the account
    // key. The result is what another reader with that key would get, not what the open document
    // holds in memory.
    QuirewellDocumentModel atService(const QString& documentId)
    {
        NativeCloudSyncCalls calls(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
        const auto fetched = run(calls.cloudRow(documentId, account.token));
        // Two checks in one: the request succeeded, and the service has a row for this id.
        EXPECT_TRUE(fetched && *fetched);
        const auto sync = coordinator->sync(documentId);
        EXPECT_TRUE(sync);
        const auto model = run(sync->engine()->open(**fetched, keys.accountKey));
        EXPECT_TRUE(model);
        return model ? *model : QuirewellDocumentModel();
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"mover@example.test"_s);
    QTemporaryDir root, screenplays;
    CloudSyncTestContext keys{root.path()};
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    bool locked = false;
    QStringList trashed;
    ScreenplayDocumentController documents{ScreenplayDocumentServices{}};
    // Declared last, hence destroyed first: it holds pointers to the documents, network and log
    // above, and its callbacks read other members.
    std::unique_ptr<NativeCloudSyncCoordinator> coordinator;
};

} // namespace

TEST_F(CoordinatorMovesTest, AFileMovesToTheCloudAndBackToThisComputer)
{
    ScreenplayDocument* document = openFile();
    ASSERT_TRUE(document);
    // Kept before the move, which empties the document's path.
    const QString oldFile = document->filePath();

    const auto toCloud = finish(coordinator->moveToCloud(document));

    ASSERT_TRUE(toCloud) << "the move never ended";
    ASSERT_TRUE(*toCloud) << NativeSupportLog::name(toCloud->error()).toStdString();
    // Read after the move, because the move replaces the id; the service knows the script by the
    // new one.
    const QString id = document->model().id;
    EXPECT_NE(id, u"HARBOUR-1"_s) << "a script id the cloud cannot key by is replaced";
    EXPECT_EQ(document->storage(), NativeScriptStorage::Cloud);
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_FALSE(document->isEdited());
    EXPECT_FALSE(QFile::exists(oldFile)) << "the old file went to the Trash";
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_TRUE(QFile::exists(trashed[0]));
    // On a freedesktop system a trashed file lies in `Trash/files` under the data home that the
    // constructor created.
    EXPECT_TRUE(trashed[0].contains(u"/Trash/files/"_s)) << trashed[0].toStdString();
    EXPECT_EQ(lines(atService(id)), (QStringList{u"INT. HOUSE - DAY"_s, u"Rain."_s}));
    // The freeze must be lifted when the move ends, or the script would stay closed to editing.
    EXPECT_FALSE(document->freezes().isMovingStorage());

    const QString chosen = screenplays.filePath(u"Harbour here.qwg"_s);
    const auto here = finish(coordinator->moveToThisComputer(document, chosen, std::nullopt));

    ASSERT_TRUE(here) << "the move never ended";
    ASSERT_TRUE(*here);
    EXPECT_EQ(**here, chosen);
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(document->filePath(), chosen);
    EXPECT_NE(document->model().id, id) << "the file is a script of its own, apart from the archived one";
    EXPECT_FALSE(document->isEdited());
    EXPECT_FALSE(coordinator->syncs().contains(id));
    // Read back from disk, so the texts and the new id are shown to be in the file as well as in
    // the open document.
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(written.readAll());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(lines(decoded->model), (QStringList{u"INT. HOUSE - DAY"_s, u"Rain."_s}));
    EXPECT_EQ(decoded->model.id, document->model().id);
    const QJsonObject archived = row(id);
    // The flag is accepted at the top level of the answer or inside its `document` object.
    EXPECT_TRUE(archived.value(u"archived"_s).toBool() || archived.value(u"document"_s)[u"archived"_s].toBool())
        << "the service archived its copy: " << QJsonDocument(archived).toJson().toStdString();
    EXPECT_FALSE(coordinator->account()->store->record(id)) << "the record went with the archive";
}

TEST_F(CoordinatorMovesTest, EditsDuringASlowMoveAreNeitherTakenNorLost)
{
    ScreenplayDocument* document = openFile();
    ASSERT_TRUE(document);
    // Holds the upload at the service, which keeps the move half done for as long as the test
    // needs.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .hold = true});

    // The move is under way from here, before anything awaits it. The task is kept so that
    // finish() can take it over later.
    auto moving = coordinator->moveToCloud(document);
    // The service's wait for the upload is bounded: without it nothing may be released, or the move never ends.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    // The upload waits at the service: the script holds still, and the editor may not change it.
    EXPECT_TRUE(document->freezes().isMovingStorage());
    EXPECT_FALSE(document->accessPolicy().canEdit);
    // A change that still reaches the document (not through the editor) must not be dropped.
    QList<ScreenplayElement> typed = document->model().elements;
    typed.append(ScreenplayElement(3, u"action"_s, u"Thunder."_s));
    // Goes straight to the document, past the access policy that now says no. The held upload was
    // sealed with two elements, so "Thunder." can reach the service only through a later save.
    document->replaceElements(typed);
    // Must follow the edit: released earlier, the upload could finish first and there would be no
    // change during the move to test.
    EXPECT_EQ(service.release(), 1);
    const auto result = finish(std::move(moving));

    ASSERT_TRUE(result) << "the move never ended";
    ASSERT_TRUE(*result);
    const QString id = document->model().id;
    EXPECT_TRUE(document->accessPolicy().canEdit);
    EXPECT_EQ(document->storage(), NativeScriptStorage::Cloud);
    EXPECT_FALSE(document->isEdited()) << "unchanged only because everything it holds is in the cloud";
    // All three lines at the service, together with the unedited document above, show that the
    // late change was uploaded and not merely marked as saved.
    EXPECT_EQ(lines(atService(id)), (QStringList{u"INT. HOUSE - DAY"_s, u"Rain."_s, u"Thunder."_s}));
}

TEST_F(CoordinatorMovesTest, WithoutSignInOrKeyNothingMoves)
{
    struct Case {
        const char* name;
        bool signedOut;
        bool locked;
        QString text;
    };
    const Case cases[] = {
        {"signed out", true, false, u"Sign in to use AutoSave."_s},
        {"locked", false, true, u"Unlock your scripts on this computer to use AutoSave."_s},
    };
    // Both the token and the lock are set in each round, so the locked case does not inherit the
    // missing sign-in of the one before and meet the wrong message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedOut)
            (void)credentials->deleteSessionToken();
        else
            (void)credentials->storeSessionToken(account.token);
        locked = c.locked;
        ScreenplayDocument* document = openFile();
        ASSERT_TRUE(document);

        const auto moved = run(coordinator->moveToCloud(document));

        ASSERT_FALSE(moved);
        const auto* error = moved.error().as<NativeCloudScriptSyncError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorDescription(), c.text);
        // The reason shown beforehand and the error of a move that was tried must have the same
        // words.
        EXPECT_EQ(coordinator->unavailableReason(), c.text);
        EXPECT_FALSE(coordinator->canUseCloud());
        EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
        EXPECT_EQ(document->model().id, u"HARBOUR-1"_s) << "nothing changed, not even the id";
        // The next round writes and opens the same path, so this document is closed first.
        run(ScreenplayDocumentController::closeDocument(document));
    }
}

TEST_F(CoordinatorMovesTest, ACloudScriptOrAShareMovesNowhereAndAFileCannotComeHere)
{
    ScreenplayDocument* document = openFile();
    ASSERT_TRUE(document);

    const auto here = run(coordinator->moveToThisComputer(document, std::nullopt, std::nullopt));

    ASSERT_FALSE(here);
    ASSERT_TRUE(here.error().as<NativeCloudScriptSyncError>());
    EXPECT_EQ(here.error().as<NativeCloudScriptSyncError>()->errorDescription(),
              u"This script isn't in Quirewell Cloud."_s);
    // Swaps the storage by hand: nothing is uploaded and the id stays as it was.
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost()));
    EXPECT_TRUE(run(coordinator->moveToCloud(document))) << "a cloud script: nothing to do, no error";
    // A real move would have replaced this id, so keeping it proves the call returned before doing
    // any work.
    EXPECT_EQ(document->model().id, u"HARBOUR-1"_s);
}
