// A cloud script's storage as its document runs it: the seal timer and what a seal hands the sync object,
// the sync object it serves as host and lets go of, and the moves into and out of the cloud.
#include "support/DocumentTestSupport.h"

#include "FakeCloudBinding.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "document/ScriptMove.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QLocale>

namespace {

// The title of the script's first card, none without one.
std::optional<QString> firstCardTitle(const QuirewellDocumentModel& model)
{
    // A script may have no cards, and a card is a JSON value that need not be an object. Both
    // answer none, as does a title that is not text.
    if (model.beats.isEmpty() || !model.beats.first().is<JSONObject>())
        return std::nullopt;
    // QMap::value answers a copy: the text is read from it while it lives.
    const JSONValue title = model.beats.first().as<JSONObject>()->value(u"title"_s);
    const QString* text = title.as<QString>();
    return text ? std::optional(*text) : std::nullopt;
}

// Runs cloud storage against a fake sync object and a clock the tests move by hand. Seal times are
// noted in seconds since m_start, so a test can compare them with exact numbers.
class CloudScriptStorageTest : public DocumentTest {
protected:
    // An untitled script bound to a sync object whose seals succeed at once.
    ScreenplayDocument* cloudScript()
    {
        ScreenplayDocument* document = untitled(script({u"x"_s}));
        m_sync->sealSucceeds = true;
        // Reads m_start when the seal happens, so a test that resets m_start between cases gets
        // times counted from its own case.
        m_sync->onSeal = [this] { m_sealedAt.append(secondsSinceStart()); };
        CloudScriptStorage::moveIn(*document, m_sync);
        return document;
    }

    QList<ScreenplayElement> elementsIn(const QString& filePath)
    {
        auto model = readBack(filePath);
        EXPECT_TRUE(model.has_value());
        return model ? model->elements.toList() : QList<ScreenplayElement>();
    }

    double secondsSinceStart() const { return double(m_start.msecsTo(m_clock->now())) / 1000.0; }

    // Replaces the whole script with one element, so after several calls a seal holds only the
    // last text.
    void type(ScreenplayDocument* document, const QString& text) { document->replaceElements(elements({text})); }

    std::shared_ptr<FakeCloudBinding> m_sync = std::make_shared<FakeCloudBinding>();
    // Taken from the base class's clock, which exists before this class's members are built.
    QDateTime m_start = m_clock->now();
    QList<double> m_sealedAt;
};

// Two limits run together: each change moves the quiet limit to two seconds after itself, and the
// first unsealed change fixes the outer limit at five. With changes at 0, 1.5, 3 and 4.5 the quiet
// limit has moved to 6.5, so the outer one seals at 5. In the third case the change at 6 opens a
// new window, which ends at 11 although the change at 10.5 would allow 12.5.
TEST_F(CloudScriptStorageTest, SealsTwoSecondsAfterTheLastChangeAndAtMostFiveAfterTheFirst)
{
    const struct {
        const char* name;
        QList<double> changes;
        QList<double> seals;
    } cases[] = {
        {"a steady stream seals at five seconds", {0, 1.5, 3, 4.5}, {5}},
        {"a lone change seals after two quiet seconds", {0}, {2}},
        {"after a seal the next change opens a new window", {0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5}, {5, 11}},
        {"a pause of two seconds seals at once", {0, 1, 4}, {3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sealedAt.clear();
        // The clock is not turned back between cases, so the start moves up to it instead.
        m_start = m_clock->now();
        ScreenplayDocument* document = cloudScript();

        for (qsizetype i = 0; i < c.changes.size(); ++i) {
            // The table gives times from the start of the case, and the clock takes a step, so the
            // time already passed is taken off. Going from 1.5 to 3 advances 1.5.
            m_clock->advance(c.changes[i] - secondsSinceStart());
            type(document, u"Change %1."_s.arg(i));
        }
        // Far beyond both limits, so a seal too many would show up in the list as well as one too
        // few.
        m_clock->advance(20);

        EXPECT_EQ(m_sealedAt, c.seals);
        EXPECT_FALSE(document->isEdited());
        document->close();
    }
}

TEST_F(CloudScriptStorageTest, AChangeWhileASealIsInFlightKeepsTheScriptEditedForTheNextTimer)
{
    ScreenplayDocument* document = cloudScript();
    // Seals now wait in the fake until answer() is called, which leaves room to type while one is
    // under way.
    m_sync->answersAtOnce = false;
    type(document, u"First."_s);
    m_clock->advance(2);
    ASSERT_EQ(m_sync->waiting.size(), 1);

    type(document, u"Second."_s);
    // The copy that was sealed holds only the first text. Clearing the edited mark on this success
    // would leave the second change with nothing to seal it.
    m_sync->answer(true);

    EXPECT_TRUE(document->isEdited());
    // The change typed during the seal started its own quiet period, so two seconds later it is
    // sealed without another change.
    m_clock->advance(2);
    ASSERT_EQ(m_sync->submitted.size(), 2);
    EXPECT_EQ(m_sync->submitted[1].elements, elements({u"Second."_s}));
    m_sync->answer(true);
    EXPECT_FALSE(document->isEdited());
}

TEST_F(CloudScriptStorageTest, AFailedSealLeavesTheScriptEditedAndStillRunsTheContinuation)
{
    ScreenplayDocument* document = cloudScript();
    m_sync->sealSucceeds = false;
    type(document, u"Typed."_s);
    bool continued = false;

    // The continuation is called when the seal has ended, not only when it worked. A caller
    // waiting to go on would otherwise hang on a failed seal.
    document->scriptStorage().keepNow([&] { continued = true; });

    EXPECT_TRUE(continued);
    EXPECT_TRUE(document->isEdited());
    // The failure is not followed by another try on the spot.
    EXPECT_EQ(m_sync->submitted.size(), 1);
}

TEST_F(CloudScriptStorageTest, SealingKeepsAnAutosavedVersionAtMostEveryTenMinutes)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    // A name that differs from the script's title, to show which of the two the version takes. The
    // seal uses the title and sets the display name back to it.
    document->setDisplayName(u"Old name"_s);

    document->scriptStorage().keepNow();

    const auto versions = versionsOf(ScreenplayVersionKind::Autosaved);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].title, u"A Test Script"_s);
    EXPECT_TRUE(versions[0].filePath.isEmpty());
    // Ten minutes in seconds. The storage hands the limit on with every version it asks for; what
    // is checked is the request, not the spacing of stored versions.
    EXPECT_EQ(versions[0].unlessWithin, 600.0);
    EXPECT_EQ(document->displayName(), u"A Test Script"_s);
}

TEST_F(CloudScriptStorageTest, AFileScriptContinuesAtOnceAndSealsNothing)
{
    ScreenplayDocument* document = open(writeScript(u"Local.qwg"_s, script({u"x"_s})));
    // A sync object that kept the script before it was a file on this computer again reaches it no more.
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost(), m_sync));
    document->setStorage(nullptr);
    type(document, u"Typed."_s);
    bool continued = false;

    document->scriptStorage().keepNow([&] { continued = true; });
    // Ten seconds is past the five a change can wait at most, so a timer left from the cloud
    // storage would have fired by now.
    m_clock->advance(10);

    EXPECT_TRUE(continued);
    EXPECT_TRUE(m_sync->calls.isEmpty());
    EXPECT_TRUE(versionsOf(ScreenplayVersionKind::Autosaved).isEmpty());
    EXPECT_EQ(m_sync->localChanges(), 0);
}

TEST_F(CloudScriptStorageTest, AutosaveSealsItsChangesAndWritesNoFile)
{
    const QString target = writeScript(u"Cloud.qwg"_s, script({u"x"_s}));
    ScreenplayDocument* document = open(target);
    auto cloud = std::make_shared<FakeCloudBinding>();
    // The storage is set directly, not through moveIn, which would clear the file path. That way a
    // wrong write would have a file to go to.
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost(), cloud));
    document->replaceElements(elements({u"Sealed."_s}));

    EXPECT_TRUE(await(document->autosave()).has_value());

    EXPECT_EQ(cloud->calls, QStringList{u"submit"_s});
    // value(0) answers an empty model when nothing was submitted, so a missing seal fails the
    // comparison without reading past the end of the list.
    EXPECT_EQ(cloud->submitted.value(0).elements, elements({u"Sealed."_s}));
    // The file still holds the text it was opened with.
    EXPECT_EQ(elementsIn(target), elements({u"x"_s}));
}

// A seal is one of the copies of the model the document takes: text held in place (a card being edited) is
// written into the script before it.
TEST_F(CloudScriptStorageTest, ASealRunsTheWritersOfHeldTextFirst)
{
    QuirewellDocumentModel model = script({u"INT. HALL - DAY"_s});
    model.beats = {JSONObject{{u"id"_s, u"a"_s}, {u"title"_s, u"Before"_s}, {u"note"_s, QString()}}};
    ScreenplayDocument* document = open(writeScript(u"Held.qwg"_s, model));
    QObject view;
    int runs = 0;
    // Stands for a card being edited: the new title reaches the script only when the writer runs.
    // If the seal copied the model first, it would submit the old title.
    document->heldEdits().setWriter(&view, [&] {
        ++runs;
        document->cards().updateBeat(u"string:a"_s, JSONObject{{u"title"_s, u"Typed"_s}});
    });
    auto cloud = std::make_shared<FakeCloudBinding>();
    CloudScriptStorage::moveIn(*document, cloud);

    document->scriptStorage().keepNow();

    EXPECT_EQ(cloud->submitted.size(), 1);
    // The number of runs is left open, since taking a copy more than once may run the writer
    // again.
    EXPECT_GT(runs, 0);
    EXPECT_EQ(firstCardTitle(document->model()), u"Typed"_s);
    EXPECT_EQ(firstCardTitle(cloud->submitted.value(0)), u"Typed"_s);
    // The writer refers to local variables of this test, so it has to go before they do, while the
    // document may live on.
    document->heldEdits().removeWriter(&view);
}

TEST_F(CloudScriptStorageTest, TheSaveStatusIsTheSyncObjectsOnceItHasOne)
{
    // The default locale is shared by the whole process. It is fixed so that the texts do not
    // depend on the machine, and set back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Has to come before the document is made, so that the document gets this clock.
    m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(15, 41), Qt::LocalTime).toUTC());
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    ASSERT_TRUE(await(document->save(path(u"Status.qwg"_s), {}, ScreenplayDocument::SaveOperation::SaveAs)));

    auto cloud = std::make_shared<FakeCloudBinding>();
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost(), cloud));
    document->replaceElements(elements({u"z"_s}));
    EXPECT_EQ(document->saveStatusText(), u"Edited"_s); // not yet bound to its sync
    cloud->label = u"Saving…"_s;
    EXPECT_EQ(document->saveStatusText(), u"Saving…"_s);

    // A shared script's status comes before the cloud's.
    auto shared = std::make_shared<FakeSharedWindow>();
    shared->label = u"Up to date"_s;
    SharedScriptStorage::moveIn(*document, shared);
    EXPECT_EQ(document->saveStatusText(), u"Up to date"_s);
    QLocale::setDefault(QLocale::system());
}

TEST_F(CloudScriptStorageTest, FlushSealsAndWaitsForTheSyncObjectToDrain)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);

    await(document->scriptStorage().flush());

    // The order matters: waiting for the sync object first would leave the newest change outside
    // what was waited for.
    EXPECT_EQ(m_sync->calls, (QStringList{u"submit"_s, u"drained"_s}));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(CloudScriptStorageTest, BecomingACloudScriptDropsTheFileAndKeepsAFileType)
{
    ScreenplayDocument* fromFile = open(writeScript(u"Draft.qwg"_s, script({u"x"_s})));
    // One document has a file type of its own and the other has none. The move keeps the first and
    // gives the second the default.
    fromFile->setFileType(u"Final Draft"_s);
    type(fromFile, u"Typed."_s);
    ScreenplayDocument* fresh = untitled(script({u"x"_s}));
    auto other = std::make_shared<FakeCloudBinding>();

    CloudScriptStorage::moveIn(*fromFile, m_sync);
    CloudScriptStorage::moveIn(*fresh, other);

    EXPECT_EQ(fromFile->storage(), NativeScriptStorage::Cloud);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*fromFile), m_sync.get());
    EXPECT_EQ(m_sync->hostDocument(), fromFile);
    EXPECT_TRUE(fromFile->filePath().isEmpty());
    EXPECT_EQ(fromFile->fileType(), u"Final Draft"_s);
    EXPECT_EQ(fromFile->displayName(), u"A Test Script"_s);
    // The script had an unsaved change, and the move clears its edited mark.
    EXPECT_FALSE(fromFile->isEdited());
    EXPECT_EQ(fresh->fileType(), u"Quirewell Screenplay"_s);
}

// The cloud storage a script already has stays when it moves into the cloud again (another sync object
// keeps it): it serves the new sync object, and the seal stays due as the first change not yet sealed set it.
TEST_F(CloudScriptStorageTest, ACloudScriptMadeACloudScriptAgainKeepsItsStorageAndASealAlreadyDue)
{
    ScreenplayDocument* document = cloudScript();
    // Kept only to compare addresses after the move.
    const ScriptStorage* storage = &document->scriptStorage();
    auto next = std::make_shared<FakeCloudBinding>();
    next->sealSucceeds = true;
    QList<double> sealedByNext;
    next->onSeal = [&] { sealedByNext.append(secondsSinceStart()); };
    type(document, u"Change 0."_s);
    m_clock->advance(1.5);
    type(document, u"Change 1."_s);
    // The move happens at 2 seconds, with changes at 0 and 1.5 still unsealed. The later changes
    // fall at 3 and 4.5, so the quiet limit never runs out before the outer limit of 5.
    m_clock->advance(0.5);

    CloudScriptStorage::moveIn(*document, next);
    m_clock->advance(1);
    type(document, u"Change 2."_s);
    m_clock->advance(1.5);
    type(document, u"Change 3."_s);
    m_clock->advance(10);

    EXPECT_EQ(&document->scriptStorage(), storage);
    EXPECT_EQ(next->hostDocument(), document);
    EXPECT_EQ(m_sync->host(), nullptr);
    // The first sync object is let go before the seal falls due, so what was typed under it goes
    // to the next one.
    EXPECT_TRUE(m_sync->submitted.isEmpty());
    // Five seconds after the first change not yet sealed, made before the move; a new storage would have
    // waited until two seconds after the last change.
    EXPECT_EQ(sealedByNext, QList<double>{5});
    ASSERT_EQ(next->submitted.size(), 1);
    EXPECT_EQ(next->submitted[0].elements, elements({u"Change 3."_s}));
    EXPECT_FALSE(document->isEdited());
}

// A shared script's storage stays through a move of its private copy beneath it: into the cloud and back to
// this computer, the script stays behind its session window, at the new place, and the storage the move
// brought goes.
TEST_F(CloudScriptStorageTest, ASharedScriptStaysSharedThroughAMoveBeneathIt)
{
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    auto shared = std::make_shared<FakeSharedWindow>();
    SharedScriptStorage::moveIn(*document, shared);
    const ScriptStorage* storage = &document->scriptStorage();

    CloudScriptStorage::moveIn(*document, m_sync);
    EXPECT_EQ(&document->scriptStorage(), storage);
    EXPECT_EQ(document->sharedWindow(), shared.get());
    EXPECT_EQ(document->storage(), NativeScriptStorage::Cloud);
    EXPECT_EQ(m_sync->host(), nullptr); // the cloud storage the move brought went
    // Whether copies are kept sealed follows the place of the private copy beneath the session, so
    // the answer turns false once that copy is back on this computer.
    EXPECT_TRUE(document->scriptStorage().keepsCopiesSealed());

    document->moveStorage(ScriptMove::stranded(u"Kept here."_s));
    EXPECT_EQ(&document->scriptStorage(), storage);
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_FALSE(document->scriptStorage().keepsCopiesSealed());
}

TEST_F(CloudScriptStorageTest, DetachingLeavesASyncObjectThatServesAnotherDocument)
{
    ScreenplayDocument* first = cloudScript();
    ScreenplayDocument* second = untitled(script({u"x"_s}));
    // The sync object now serves the second document, while the first still has its own cloud
    // storage.
    CloudScriptStorage::moveIn(*second, m_sync);
    type(first, u"Typed."_s);

    // Must not clear the host, which is the other document by now. Only a storage whose document
    // the sync object still serves may take it away, as the second detach does.
    first->scriptStorage().detach();
    m_clock->advance(10);

    EXPECT_EQ(m_sync->hostDocument(), second);
    EXPECT_TRUE(m_sync->submitted.isEmpty()); // the seal timer stopped
    second->scriptStorage().detach();
    EXPECT_EQ(m_sync->host(), nullptr);
}

TEST_F(CloudScriptStorageTest, ASyncObjectStopsServingAScriptWhoseCloudStorageGoes)
{
    // Each way of leaving replaces the cloud storage by a different route, and after each the sync
    // object must not keep pointing at a script it no longer serves.
    const struct {
        const char* name;
        std::function<void(ScreenplayDocument&)> leave;
    } cases[] = {
        {"the script is put on this computer", [](ScreenplayDocument& d) { d.setStorage(nullptr); }},
        {"the script becomes shared",
         [](ScreenplayDocument& d) { SharedScriptStorage::moveIn(d, std::make_shared<FakeSharedWindow>()); }},
        {"another sync object keeps the script",
         [](ScreenplayDocument& d) { CloudScriptStorage::moveIn(d, std::make_shared<FakeCloudBinding>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sync object for each case, so a host left over from the case before cannot affect
        // the check.
        m_sync = std::make_shared<FakeCloudBinding>();
        ScreenplayDocument* document = cloudScript();
        ASSERT_EQ(m_sync->hostDocument(), document);

        c.leave(*document);

        EXPECT_EQ(m_sync->host(), nullptr);
        EXPECT_EQ(m_sync->hostDocument(), nullptr);
        document->close();
    }
}

TEST_F(CloudScriptStorageTest, BecomingLocalMakesASavedFileDocument)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    // Written from the model as it stands, typed text included, so file and script already agree
    // when the move names the file.
    const QString file = writeScript(u"Moved.qwg"_s, document->model());

    document->moveStorage(ScriptMove::toFile(file, true));
    m_clock->advance(10);

    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_EQ(m_sync->host(), nullptr);
    // The change was still waiting for its seal at the move. Ten seconds later nothing has been
    // submitted, so the pending seal went with the cloud storage.
    EXPECT_TRUE(m_sync->submitted.isEmpty());
    EXPECT_EQ(document->filePath(), file);
    EXPECT_EQ(document->fileType(), u"Quirewell Screenplay"_s);
    EXPECT_EQ(document->displayName(), u"Moved.qwg"_s);
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(m_recentFiles->paths, QStringList{file});
    EXPECT_TRUE(document->lastSuccessfulSaveAt().has_value());
    const auto saved = versionsOf(ScreenplayVersionKind::Saved);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].filePath, file);
    // The version's title leaves out the file extension, while the display name keeps it.
    EXPECT_EQ(saved[0].title, u"Moved"_s);
}

TEST_F(CloudScriptStorageTest, ACloudModelReplacesTheScriptButNeverItsId)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    const QString id = document->model().id;
    QuirewellDocumentModel sameButId = document->model();
    sameButId.id = u"another-id"_s;

    m_sync->host()->applyCloudModel(sameButId);
    // A model that differs only in its id changes nothing, so the undo step from the typing
    // survives.
    EXPECT_EQ(document->undoStack()->count(), 1);

    QuirewellDocumentModel remote = sameButId;
    remote.meta.title = u"Remote Title"_s;
    remote.elements = elements({u"From the cloud."_s});
    m_sync->host()->applyCloudModel(remote);

    EXPECT_EQ(document->model().id, id);
    EXPECT_EQ(document->model().elements, remote.elements);
    // Once the content is replaced, the earlier step no longer fits the script, so the stack is
    // emptied.
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_EQ(document->displayName(), u"Remote Title"_s);
    EXPECT_TRUE(document->isEdited()); // applying is not a local change, nor a save
    // Both applications are watched, including the one that changed nothing.
    EXPECT_EQ(m_watchdog->operations.count(u"cloud_apply"_s), 2);
}

TEST_F(CloudScriptStorageTest, ARemovedCloudCopyLeavesAnEditedScriptWithANotice)
{
    ScreenplayDocument* document = cloudScript();

    m_sync->host()->cloudCopyWasRemoved();

    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_EQ(m_sync->host(), nullptr);
    // Nothing was typed, yet the script counts as edited: it has neither a cloud copy nor a file
    // now, so what is open has not been saved anywhere the document knows of.
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->notices().storageNotice(),
              u"This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this computer."_s);
}

TEST_F(CloudScriptStorageTest, ANewIdentityMovesWhatTheStoresKeep)
{
    ScreenplayDocument* document = cloudScript();
    const QString oldID = document->model().id;

    // Adopting the id the script already has does nothing; a move from an id to itself would
    // otherwise reach the version store.
    document->identity().adoptNewIdentity(oldID);
    EXPECT_TRUE(m_versions->moves.isEmpty());
    document->identity().adoptNewIdentity(u"0f0f0f0f-1111-4222-8333-944455556666"_s);

    EXPECT_EQ(document->model().id, u"0f0f0f0f-1111-4222-8333-944455556666"_s);
    EXPECT_EQ(m_versions->moves,
              (QList<std::pair<QString, QString>>{{oldID, u"0f0f0f0f-1111-4222-8333-944455556666"_s}}));
    // The identity is not part of what the user wrote, so changing it leaves the script unedited.
    EXPECT_FALSE(document->isEdited());
}

} // namespace
