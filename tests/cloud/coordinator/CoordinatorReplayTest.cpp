// The replay of the outbox, the archive pass, the recovery wraps, conflicted copies and orphaned scripts.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "service/encryption/NativeCloudCopyKeys.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The tests run the coordinator's passes directly and await them with run(), steering the service
// through answers queued on api.
class ReplayTest : public CoordinatorFixture {
protected:
    void queueSave(const QString& id)
    {
        // No revision in the record means the script has never been synced. The save then stays in
        // the outbox until a pass sends it.
        saveRecord(id, std::nullopt);
        const auto queued = run(coordinator->sync(id)->engine()->enqueue(script(id)));
        // enqueue must both succeed and return true. A failed ASSERT here leaves only this helper,
        // not the calling test, which then goes on without the queued save.
        ASSERT_TRUE(queued && *queued);
    }

    static NativeAnyError unreachable() { return NativeURLError{QNetworkReply::HostNotFoundError}; }
};

TEST_F(ReplayTest, TheArchivePassAsksTheServiceAboutEachMovedScript)
{
    // The result hangs on whether the recorded revision equals the one at the service. A script
    // with none recorded matches revision 0.
    struct Case {
        const char* name;
        std::optional<qint64> recorded;
        // The outer expected tells whether the service answered at all; the inner optional is
        // empty when it answered that it has no such script.
        std::expected<std::optional<qint64>, NativeAnyError> atService;
        bool archived;
        bool forgotten;
    };
    // Recorded 3 against 3 archives the script and forgets it here. 3 against 4, or against
    // nothing, only forgets it, so a newer revision from another device is not archived. Without
    // an answer nothing is decided: the record and the queued save stay and a retry waits.
    const QList<Case> cases = {
        {"never synced, service at 0", std::nullopt, std::optional<qint64>(0), true, true},
        {"same revision", 3, std::optional<qint64>(3), true, true},
        {"changed since on another device", 3, std::optional<qint64>(4), false, true},
        {"gone at the service", 3, std::optional<qint64>(), false, true},
        {"service out of reach", 3, std::unexpected(unreachable()), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        const QString id = QString::fromLatin1(c.name);
        // The third argument marks the script as moved, which sets it apart from "other" below.
        saveRecord(id, c.recorded, true);
        queueSave(u"other"_s);
        // Enqueued directly, because queueSave would call saveRecord for this id again without its
        // revision and its moved mark.
        ASSERT_TRUE(run(coordinator->sync(id)->engine()->enqueue(script(id))));
        // Setup calls are dropped so that the lists compared below hold only what the archive pass
        // asked.
        api->revisionCalls.clear();
        api->archiveCalls.clear();
        api->revisionAnswers = {c.atService};

        run(coordinator->archiveMovedScripts());
        EXPECT_EQ(api->revisionCalls, QStringList{id});
        EXPECT_EQ(api->archiveCalls, c.archived ? QStringList{id} : QStringList{});
        EXPECT_EQ(!store()->record(id), c.forgotten);
        // Forgetting a script takes its waiting saves along with its record; a script that is kept
        // keeps both.
        EXPECT_EQ(store()->queued(id).isEmpty(), c.forgotten);
        EXPECT_EQ(coordinator->retryWaits(), !c.forgotten);
        // Scripts not moved are left alone.
        EXPECT_TRUE(store()->record(u"other"_s));
        EXPECT_EQ(store()->queued(u"other"_s).size(), 1);
        // The store outlasts the coordinator, so each case removes its own records and saves;
        // otherwise they would still be there when the next case starts.
        coordinator.reset();
        for (const QString& left : {id, u"other"_s}) {
            store()->removeRecord(left);
            store()->removeQueued(left, std::numeric_limits<qint64>::max());
        }
    }
}

TEST_F(ReplayTest, AFailedArchiveCallLeavesTheScriptForALaterPass)
{
    make();
    saveRecord(u"moved"_s, 2, true);
    // The service's revision equals the recorded 2, so the pass gets as far as the archive call,
    // and that is the call that fails.
    api->revisionAnswers = {std::optional<qint64>(2)};
    api->archiveAnswers = {std::unexpected(unreachable())};
    run(coordinator->archiveMovedScripts());
    EXPECT_TRUE(store()->record(u"moved"_s));
    EXPECT_TRUE(coordinator->retryWaits());
}

TEST_F(ReplayTest, AWalkStopsAtAScriptThatFindsTheServiceOutOfReach)
{
    make();
    queueSave(u"a"_s);
    queueSave(u"b"_s);
    queueSave(u"c"_s);
    api->saves.clear();
    // The hook runs once a save is in api->saves but before its answer is taken. At size 2 the
    // failure therefore meets the save of "b", while "a" has already gone up.
    api->onSave = [this] {
        if (api->saves.size() == 2)
            api->saveAnswers.append(std::unexpected(unreachable()));
    };
    run(coordinator->replayNow());
    QStringList tried;
    for (const auto& save : api->saves)
        tried.append(save.id);
    EXPECT_EQ(tried, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(store()->queued(u"a"_s).isEmpty());
    EXPECT_EQ(store()->queued(u"c"_s).size(), 1);
    // "b" failed and "c" was never tried, so two scripts still wait.
    EXPECT_TRUE(waitUntil([&] { return coordinator->queueDepth() == 2; }));
}

TEST_F(ReplayTest, TheRecoveryWrapsAreWrittenOncePerUserAndOnlyTheirOwn)
{
    int asked = 0;
    QString wrapsUser = account.accountKey.userId;
    auto deps = dependencies();
    // The lambda reads wrapsUser by reference, so the test can change whose wraps come back
    // between calls.
    deps.recoveryWraps = [&]() -> QCoro::Task<std::optional<NativeCloudCopyKeys>> {
        ++asked;
        NativeCloudCopyKeys keys;
        keys.userId = wrapsUser;
        keys.amkCheck = u"check"_s;
        co_return keys;
    };
    coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);

    wrapsUser = u"someone-else"_s;
    run(coordinator->cacheRecoveryWraps());
    EXPECT_FALSE(coordinator->account()->copies->keys());

    wrapsUser = account.accountKey.userId;
    run(coordinator->cacheRecoveryWraps());
    run(coordinator->cacheRecoveryWraps());
    // The first call gets another user's wraps and keeps none, so the second asks again and keeps
    // them. The third finds them kept and does not ask, which makes two.
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(coordinator->account()->copies->keys());
    EXPECT_EQ(coordinator->account()->copies->keys()->userId, account.accountKey.userId);
}

TEST(ConflictedCopy, IsANewScriptTitledAsACopy)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Pilot"_s);
    model.id = u"original"_s;
    // An empty lineage rather than none, so that the check below shows the copy drops it.
    model.lineage = QList<QuirewellLineageEntry>{};
    model.updateTitlePageField(u"title"_s, u"Pilot"_s);
    model.elements = {ScreenplayElement(1, u"action"_s, u"Rain."_s)};
    const QDateTime now = QDateTime::fromString(u"2025-03-04T05:06:07Z"_s, Qt::ISODate);

    const QuirewellDocumentModel copy = NativeCloudSyncCoordinator::conflictedCopy(model, now);
    EXPECT_EQ(copy.meta.title, u"Pilot (conflicted copy)"_s);
    EXPECT_EQ(copy.titlePageFields().value(u"title"_s), u"Pilot (conflicted copy)"_s);
    EXPECT_EQ(copy.createdAt, u"2025-03-04T05:06:07Z"_s);
    // 36 characters is a UUID with its hyphens and without braces.
    EXPECT_EQ(copy.id.size(), 36);
    EXPECT_EQ(copy.id, copy.id.toLower());
    EXPECT_FALSE(QUuid::fromString(copy.id).isNull());
    EXPECT_FALSE(copy.lineage);
    EXPECT_EQ(copy.elements, model.elements);
    EXPECT_EQ(copy.updatedAt, model.updatedAt);

    // The suffix is added each time, even to a title that already ends with it.
    const QuirewellDocumentModel again = NativeCloudSyncCoordinator::conflictedCopy(copy, now);
    EXPECT_EQ(again.meta.title, u"Pilot (conflicted copy) (conflicted copy)"_s);
    const QuirewellDocumentModel twin = NativeCloudSyncCoordinator::conflictedCopy(model, now);
    EXPECT_NE(twin.id, copy.id);
    EXPECT_EQ(twin.meta.title, copy.meta.title);

    QuirewellDocumentModel untitled = model;
    // Only meta.title is cleared while the title page still says "Pilot", so the result shows that
    // the copy's title is built from meta.title.
    untitled.meta.title.clear();
    EXPECT_EQ(NativeCloudSyncCoordinator::conflictedCopy(untitled, now).meta.title, u" (conflicted copy)"_s);
}

TEST_F(ReplayTest, AConflictedCopyIsRecordedQueuedAndSent)
{
    make();
    QSignalSpy listed(coordinator.get(), &NativeCloudSyncCoordinator::cloudLibraryNeedsRefresh);
    const auto title = run(coordinator->saveConflictedCopy(script()));
    ASSERT_EQ(title, u"Harbour (conflicted copy)"_s);
    EXPECT_EQ(listed.count(), 1);
    const auto records = store()->records();
    ASSERT_EQ(records.size(), 1);
    const QString copyId = records.first().documentId;
    EXPECT_NE(copyId, documentId);
    // The service has not seen the copy yet, so it has no revision, but its wrapped key is already
    // recorded.
    EXPECT_FALSE(records.first().revision);
    EXPECT_FALSE(records.first().wrappedDek.isEmpty());
    // Its first save goes up on its own.
    EXPECT_TRUE(waitUntil([&] { return api->rows.contains(copyId); }));

    // While locked, the call returns no title and adds no record, so the first copy's stays the
    // only one.
    locked = true;
    EXPECT_FALSE(run(coordinator->saveConflictedCopy(script())));
    EXPECT_EQ(store()->records().size(), 1);
}

TEST_F(ReplayTest, AnOrphanThatCannotBeWrittenKeepsItsSavesAndTheWriterIsTold)
{
    // The folder for orphans is a file: nothing can be written there.
    QFile blocker(dir.filePath(u"Blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make().setOrphanDirectory(dir.filePath(u"Blocked/Inside"_s));

    // The script's cloud copy is gone and no window shows it.
    saveRecord(documentId, 1);
    ASSERT_TRUE(run(coordinator->sync(documentId)->engine()->enqueue(script(documentId, u"Only here."_s))));
    run(coordinator->replayNow());
    // The second pass fails in the same way, yet the list below holds one message: the writer is
    // told once, not at every replay.
    run(coordinator->replayNow());

    EXPECT_EQ(presenter.errors,
              QStringList{u"“Harbour” is no longer in Quirewell Cloud, and it couldn’t be saved on this computer. "
                          u"Its changes are kept here and will be saved again later."_s});
    EXPECT_EQ(store()->queued(documentId).size(), 1);

    // Once a file can be written, the script is kept and its saves go.
    coordinator->setOrphanDirectory(orphans);
    QSignalSpy local(coordinator.get(), &NativeCloudSyncCoordinator::localLibraryNeedsRefresh);
    run(coordinator->replayNow());
    ASSERT_EQ(local.count(), 1);
    // The signal's first argument is the path of the file just written.
    const QString written = local.first().first().toString();
    EXPECT_EQ(written, QDir(orphans).filePath(u"Harbour.qwg"_s));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Only here."));
    EXPECT_TRUE(store()->queued(documentId).isEmpty());
    EXPECT_TRUE(documents->recentDocumentPaths().contains(written));
}

} // namespace
