/*
 * Drives the engine's sealing, enqueue and stranded-save calls against the fixture's store, copies
 * and coordinator. Sealing binds an envelope to a script id, a revision and the account key, so
 * the tests open each result at the right revision and at wrong ones. Enqueue reads the script's
 * record to choose the revision to seal for, then leaves an entry in the outbox and a local copy.
 * The tests move the record and the outbox by hand where an upload would have done so, because
 * nothing here talks to a service.
 */
#include "CloudEngineFixture.h"

#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "crypto/E2EEError.h"
#include "platform/JsonReader.h"
#include "recovery/ScreenplayVersionStore.h"
#include "errors/NativeCloudError.h"

using namespace Qt::StringLiterals;

namespace {

using SealingTest = CloudEngineFixture;

// The cast gives null when the error holds another type, so an unrelated failure compares as false
// and is never read as a kind.
bool isSyncError(const NativeAnyError& error, NativeCloudScriptSyncError::Kind kind)
{
    const auto* own = error.as<NativeCloudScriptSyncError>();
    return own && own->kind() == kind;
}

TEST_F(SealingTest, SealingTwiceGivesFreshEnvelopesThatOpenAsThisScript)
{
    auto engine = makeEngine();
    QuirewellDocumentModel model = script();
    // A foreign id goes in on purpose. The opened script carries documentId, which shows that the
    // engine seals its own id in place of the model's.
    model.id = u"some-other-id"_s;
    const auto first = run(engine->seal(model, 3, wrappedDek, coordinator.accountKey));
    const auto second = run(engine->seal(model, 3, wrappedDek, coordinator.accountKey));
    ASSERT_TRUE(first && second);
    // Model, revision and both keys are the same in the two calls, so differing ciphertexts show
    // that each sealing adds something fresh. The wrapped document key is passed through
    // unchanged.
    EXPECT_NE(first->contentCt, second->contentCt);
    EXPECT_NE(first->metaCt, second->metaCt);
    EXPECT_EQ(first->wrappedDek, wrappedDek);
    EXPECT_EQ(first->encVersion, 1);

    for (const auto& sealed : {*first, *second}) {
        const auto opened = run(engine->openSealed(sealed.wrappedDek, sealed.contentCt, 3, coordinator.accountKey));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->id, documentId);
        // Elements are compared instead of whole models, because the id was replaced during
        // sealing.
        EXPECT_EQ(opened->elements, model.elements);
    }
}

TEST_F(SealingTest, TheMetaOfAScriptWithoutLineageHoldsTitlePagesAndWords)
{
    auto engine = makeEngine();
    const auto sealed = run(engine->seal(script(), 2, wrappedDek, coordinator.accountKey));
    ASSERT_TRUE(sealed);
    // Opens the envelope directly, without the engine. Revision, account key, user id and document
    // id must all be the ones it was sealed with.
    const auto opened = sealed->open(2, *coordinator.accountKey.account, coordinator.accountKey.userId, documentId);
    ASSERT_TRUE(opened);
    const auto meta = JsonReader::read(opened->meta);
    ASSERT_TRUE(meta && meta->as<JSONObject>());
    // The whole key list is compared, in sorted order, so any further key in the meta of a script
    // without lineage fails here.
    EXPECT_EQ(meta->as<JSONObject>()->keys(), (QStringList{u"pages"_s, u"title"_s, u"words"_s}));
    EXPECT_EQ(*meta->as<JSONObject>()->value(u"title"_s).as<QString>(), u"Harbour"_s);
    // The content is the script's compact JSON with this script's id.
    const auto content = JsonReader::read(opened->content);
    ASSERT_TRUE(content && content->as<JSONObject>());
    EXPECT_EQ(*content->as<JSONObject>()->value(u"id"_s).as<QString>(), documentId);
    // JSON escapes a line break inside a string, so a raw newline could come only from indented
    // output.
    EXPECT_FALSE(opened->content.contains('\n'));
}

TEST_F(SealingTest, ContentOpensOnlyAtTheRevisionItWasSealedFor)
{
    auto engine = makeEngine();
    const auto sealed = run(engine->seal(script(), 5, wrappedDek, coordinator.accountKey));
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(run(engine->openSealed(sealed->wrappedDek, sealed->contentCt, 5, coordinator.accountKey)));
    // The neighbours on both sides of 5 are tried with the correct keys, so the revision is the
    // sole difference. An older or newer number must fail as a decryption error, not give back
    // text.
    for (qint64 other : {4, 6}) {
        const auto opened =
            run(engine->openSealed(sealed->wrappedDek, sealed->contentCt, other, coordinator.accountKey));
        ASSERT_FALSE(opened) << other;
        EXPECT_TRUE(opened.error().as<E2EEError>()) << other;
    }
}

TEST_F(SealingTest, TextThatIsNotBase64URLIsAnInvalidResponse)
{
    auto engine = makeEngine();
    // The space and the exclamation mark lie outside the base64url alphabet, so decoding the
    // wrapped key fails before there is a key to use. That is reported as a bad response, not as
    // an E2EEError.
    const auto sealed = run(engine->seal(script(), 1, u"not base64!"_s, coordinator.accountKey));
    ASSERT_FALSE(sealed);
    ASSERT_TRUE(sealed.error().cloudError());
    EXPECT_EQ(sealed.error().cloudError()->kind(), NativeCloudError::Kind::invalidResponse);
    // Here the wrapped key is good and the content is the undecodable part, which must end in the
    // same kind of error.
    const auto opened = run(engine->openSealed(wrappedDek, u"%%%"_s, 1, coordinator.accountKey));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().cloudError()->kind(), NativeCloudError::Kind::invalidResponse);
}

TEST_F(SealingTest, AScriptSealedUnderAnotherIdIsRefused)
{
    // What another script's engine sealed, copied under this script's id, must not open as this script.
    auto other = std::make_shared<NativeCloudSyncEngine>(u"doc-2"_s, coordinator.make(store, nullptr, copies));
    // Key and content both belong to doc-2, and the revision and account key used for opening are
    // right. What differs is the id of the engine that opens them.
    const QString otherKey = coordinator.newWrappedDek(u"doc-2"_s);
    const auto sealed = run(other->seal(script(), 1, otherKey, coordinator.accountKey));
    ASSERT_TRUE(sealed);
    const auto opened = run(makeEngine()->openSealed(otherKey, sealed->contentCt, 1, coordinator.accountKey));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().as<E2EEError>());
}

TEST_F(SealingTest, ABaseNeedsContentAndRevision)
{
    auto engine = makeEngine();
    // The record has a revision but no synced content, which is not enough for a merge base.
    NativeCloudScriptRecord record = saveRecord(6);
    const auto opened = run(engine->baseModel(record, coordinator.accountKey));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(isSyncError(opened.error(), NativeCloudScriptSyncError::Kind::notInCloud));
    // An empty outbox is a success with an empty value inside, not an error. The outer check
    // therefore comes before the inner one.
    const auto waiting = run(engine->newestWaitingModel(coordinator.accountKey));
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(*waiting);
}

// Enqueue: what a version is sealed for and what travels with it.

TEST_F(SealingTest, AFirstSaveIsSealedForRevisionOneWithTheFolderThenTheNextBuildsOnIt)
{
    auto engine = makeEngine();
    // No revision means that the service has not yet accepted a save. The sealing revision is the
    // base plus one, with a missing base counted as 0, so this save is sealed for 1.
    saveRecord(std::nullopt, u"folder-7"_s);
    const auto first = run(engine->enqueue(script()));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->baseRevision, std::nullopt);
    EXPECT_EQ((*first)->folderId, u"folder-7"_s);
    EXPECT_TRUE(run(engine->openSealed((*first)->wrappedDek, (*first)->contentCt, 1, coordinator.accountKey)));
    // Enqueue also keeps a local copy under the revision it aims at, with the very ciphertext that
    // waits in the outbox.
    const auto copy = copies->copy(documentId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->revision, 1);
    EXPECT_EQ(copy->contentCt, (*first)->contentCt);

    // The save landed at 1.
    store->removeQueued(documentId, (*first)->sequence);
    saveRecord(1, u"folder-7"_s);
    const auto second = run(engine->enqueue(script(u"Snow."_s)));
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*second)->baseRevision, 1);
    // The record still names folder-7, but the folder travels with the first save alone. With base
    // 1 the envelope opens at 2.
    EXPECT_EQ((*second)->folderId, std::nullopt);
    EXPECT_TRUE(run(engine->openSealed((*second)->wrappedDek, (*second)->contentCt, 2, coordinator.accountKey)));
}

TEST_F(SealingTest, AModelAlreadyInTheCloudIsQueuedOnlyWhileSomethingWaits)
{
    auto engine = makeEngine();
    saveRecord(4);
    const auto first = run(engine->enqueue(script()));
    const auto again = run(engine->enqueue(script()));
    ASSERT_TRUE(first && *first && again && *again);
    // The same text is queued again because a save is still waiting, and it gets its own mutation
    // id.
    EXPECT_NE((*first)->mutationId, (*again)->mutationId);
    EXPECT_EQ(store->queued(documentId).size(), 1); // the outbox folded the first into the second

    store->removeQueued(documentId, (*again)->sequence); // landed
    // Between the second and third call the test changes nothing but the outbox. The answer is now
    // a success without a save: there is nothing to send.
    const auto landed = run(engine->enqueue(script()));
    ASSERT_TRUE(landed);
    EXPECT_EQ(*landed, std::nullopt);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

TEST_F(SealingTest, NothingIsQueuedWithoutAKeyOrARecord)
{
    auto engine = makeEngine();
    const auto noRecord = run(engine->enqueue(script()));
    ASSERT_FALSE(noRecord);
    EXPECT_TRUE(isSyncError(noRecord.error(), NativeCloudScriptSyncError::Kind::notInCloud));

    saveRecord(2);
    // The record exists now, so the locked account is what stops the enqueue. A failed enqueue
    // leaves neither an outbox entry nor a local copy.
    coordinator.locked = true;
    const auto locked = run(engine->enqueue(script()));
    ASSERT_FALSE(locked);
    EXPECT_TRUE(isSyncError(locked.error(), NativeCloudScriptSyncError::Kind::locked));
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_FALSE(copies->copy(documentId));
}

// Stranded saves of a script that became shared.

TEST_F(SealingTest, TheStrandedCopyIsTheNewestSaveAndLettingGoKeepsWhatCameLater)
{
    auto engine = makeEngine();
    saveRecord(3);
    QList<qint64> sequences;
    for (const QString& action : {u"One."_s, u"Two."_s, u"Three."_s}) {
        const auto save = run(engine->enqueue(script(action)));
        ASSERT_TRUE(save && *save);
        NativeQueuedSave attempted = **save;
        attempted.attempted = true; // sent once each, so none supersedes another
        ASSERT_TRUE(store->replace(attempted));
        sequences.append(attempted.sequence);
    }

    const auto stranded = run(engine->strandedCopy());
    ASSERT_TRUE(stranded && *stranded);
    // The sequence returned with the copy is the upper bound to pass to letGoOfStranded, so saves
    // queued after the copy was taken are not dropped with it.
    EXPECT_EQ((*stranded)->through, sequences.last());
    EXPECT_EQ((*stranded)->save.elements.last().text(), u"Three."_s);
    EXPECT_FALSE((*stranded)->base); // the record holds no synced content

    // Dropping through the second sequence removes the first two saves. The third still waits, so
    // the record and the local copy have to stay.
    run(engine->letGoOfStranded(sequences[1]));
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_TRUE(store->record(documentId));
    EXPECT_TRUE(copies->copy(documentId));

    // With the last save gone nothing depends on the script here any more, and its record and copy
    // go as well.
    run(engine->letGoOfStranded(sequences[2]));
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_FALSE(store->record(documentId));
    EXPECT_FALSE(copies->copy(documentId));
}

TEST_F(SealingTest, NoStrandedCopyWithAnEmptyOutboxEvenWhileLocked)
{
    auto engine = makeEngine();
    // Nothing waits, so there is nothing to open, and the missing key must not turn the empty
    // answer into a failure.
    coordinator.locked = true;
    const auto stranded = run(engine->strandedCopy());
    ASSERT_TRUE(stranded);
    EXPECT_FALSE(*stranded);
}

} // namespace
