// The engine with a script open in a window: snapshots of the window, and remote versions merged into it.
#include "CloudEngineFixture.h"

#include "cloud/service/NativeCloudRow.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/SerialExecutor.h"
#include "support/ManualClock.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Runs the engine with a document bound to its sync object. A merge test calls open() to fill and
// bind the document, remoteAfter() to lay down the common base and a newer remote version, and
// then integrate() to merge that version into the window.
class WindowTest : public CloudEngineFixture {
protected:
    WindowTest()
    {
        // open() builds the document from these services, so they are filled in before a test body
        // runs.
        services.clock = std::make_shared<ManualClock>();
        services.saveQueue = std::make_shared<SerialExecutor>(u"test saves"_s);
        services.measure = ScriptMeasure{ScreenplayMeasure()};
    }

    // The fixture owns the document and deletes it while the members services and sync still
    // exist. Deleting null is harmless when a test opened nothing.
    ~WindowTest() override { delete document; }

    // The script open in a window showing `model`, bound to its sync object.
    void open(const QuirewellDocumentModel& model)
    {
        // The old pointer is overwritten, not deleted, so a test calls this at most once.
        document = new ScreenplayDocument(services);
        document->setInitialModel(model);
        CloudScriptStorage::moveIn(*document, sync);
    }

    // The record synced at `revision` with `model`, and the service's row of `remote` at `revision` + 1.
    NativeCloudRow remoteAfter(qint64 revision, const QuirewellDocumentModel& model,
                               const QuirewellDocumentModel& remote)
    {
        auto engine = sync->engine();
        // The base is saved under `revision` first, because integrate() opens this record to learn
        // what both sides started from. With revision 2, the record holds the base at 2 and the
        // returned row holds the remote text at 3.
        const auto base = run(engine->seal(model, revision, wrappedDek, coordinator.accountKey));
        NativeCloudScriptRecord record = saveRecord(revision);
        record.contentCt = base->contentCt;
        record.metaCt = base->metaCt;
        EXPECT_TRUE(store->save(record));
        const auto sealed = run(engine->seal(remote, revision + 1, wrappedDek, coordinator.accountKey));
        return NativeCloudRow{documentId, revision + 1, u"now"_s,
                              NativeCloudRow::Sealed{sealed->wrappedDek, sealed->contentCt, sealed->metaCt}};
    }

    // Integrates `row` as a check would: the row and the record opened as the engine opens them.
    bool integrate(const NativeCloudRow& row)
    {
        auto engine = sync->engine();
        const auto remote = run(engine->open(row, coordinator.accountKey));
        // The record is dereferenced unchecked, so remoteAfter() must have saved one before.
        const auto base = run(engine->baseModel(*store->record(documentId), coordinator.accountKey));
        EXPECT_TRUE(remote && base);
        // If either side fails to open, the chain stops at false before an empty result is
        // dereferenced.
        return remote && base && run(engine->integrate(row, *remote, *base, coordinator.accountKey));
    }

    ScreenplayDocumentServices services;
    // The initialiser reads members of the base class, which is constructed before this one.
    std::shared_ptr<NativeCloudScriptSync> sync =
        std::make_shared<NativeCloudScriptSync>(documentId, coordinator.make(store, nullptr, copies));
    ScreenplayDocument* document = nullptr;
};

TEST_F(WindowTest, ASnapshotNeedsAnOwnerAndAWindow)
{
    // An engine made on its own has no snapshot to give, and neither has the sync object's engine
    // until open() binds a document.
    EXPECT_FALSE(makeEngine()->hostSnapshot());
    EXPECT_FALSE(sync->engine()->hostSnapshot());
    open(script(u"Shown."_s));
    sync->countLocalChange();
    sync->countLocalChange();
    const auto snapshot = sync->engine()->hostSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->model.elements.last().text(), u"Shown."_s);
    // Opening the document adds nothing to the count, so two counted changes give exactly 2.
    EXPECT_EQ(snapshot->changes, 2);
}

TEST_F(WindowTest, ARemoteEditIsShownWhenNothingChangedHere)
{
    open(script(u"Base."_s));
    // The window still shows the base text, so the remote line is the sole change and is taken as
    // it stands. Nothing local is left to send, hence the empty queue, while the record and the
    // copy move from revision 2 to 3.
    const NativeCloudRow row = remoteAfter(2, script(u"Base."_s), script(u"Remote."_s));
    ASSERT_TRUE(integrate(row));
    EXPECT_EQ(document->model().elements.last().text(), u"Remote."_s);
    EXPECT_TRUE(sync->updatedFromElsewhereAt());
    EXPECT_TRUE(sync->lastSyncedAt());
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_EQ(copies->copy(documentId)->revision, 3);
    ASSERT_EQ(coordinator.analytics.events.size(), 1);
    EXPECT_EQ(coordinator.analytics.events[0].second.value(u"outcome"_s).text, u"merged"_s);
}

TEST_F(WindowTest, AnOverlapKeepsTheWindowsTextAndShowsTheNotice)
{
    QuirewellDocumentModel local = script(u"Local."_s);
    open(local);
    // The window says "Local." while the record's base says "Base.", so one line has changed on
    // both sides.
    const NativeCloudRow row = remoteAfter(2, script(u"Base."_s), script(u"Remote."_s));
    ASSERT_TRUE(integrate(row));
    EXPECT_EQ(document->model().elements.last().text(), u"Local."_s);
    ASSERT_TRUE(sync->conflictNotice());
    EXPECT_EQ(sync->conflictNotice()->copyTitle, u"Harbour (conflicted copy)"_s);
    EXPECT_FALSE(store->record(documentId)->conflictNoticePending);
    const QList<NativeQueuedSave> queued = store->queued(documentId);
    ASSERT_EQ(queued.size(), 1);
    // The kept local text still has to reach the service, so it is queued on top of revision 3,
    // the row just merged, and not on the old base 2.
    EXPECT_EQ(queued[0].baseRevision, 3);
}

TEST_F(WindowTest, AWriterWhoKeepsTypingGetsTheMergeShownAfterFiveTries)
{
    open(script(u"Base."_s));
    const NativeCloudRow row = remoteAfter(2, script(u"Base."_s), script(u"Remote."_s));
    // The writer types into the scene heading at every turn of the event loop, so that every conditional
    // showing is refused; the forced one merges the newest heading with the remote line.
    QTimer typing;
    // A zero interval fires whenever the event loop turns, which happens while integrate() is
    // waiting.
    typing.setInterval(0);
    int keys = 0;
    QObject::connect(&typing, &QTimer::timeout, [this, &keys] {
        // Starts from the document's current elements and changes the heading alone, so a remote
        // line already shown is not typed over.
        QList<ScreenplayElement> elements = document->model().elements;
        elements[0].setText(u"INT. HOUSE - DAY %1"_s.arg(++keys));
        document->replaceElements(elements);
    });
    typing.start();
    ASSERT_TRUE(integrate(row));
    typing.stop();
    // The number of turns is not fixed, so this is a lower bound. The next check uses the final
    // count to show that the last keystroke survived the merge.
    EXPECT_GE(keys, 5);
    EXPECT_EQ(document->model().elements.first().text(), u"INT. HOUSE - DAY %1"_s.arg(keys));
    EXPECT_EQ(document->model().elements.last().text(), u"Remote."_s);
    EXPECT_TRUE(sync->updatedFromElsewhereAt());
}

} // namespace
