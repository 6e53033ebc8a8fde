/*
 * Binds scripts to a fake sync object and checks when edits are sealed, what a seal does to the
 * edited flag, and what becomes of the file path, undo steps and sync object as the cloud storage
 * comes and goes. Work flows out from the document, where typing starts a seal timer or keepNow()
 * and flush() skip it, and the fake notes what was submitted. It flows back through
 * m_sync->host(), by which the tests speak for the cloud. Time moves when a test advances the fake
 * clock, so sealing times can be compared exactly. The closing test needs no document and compares
 * status texts.
 */
#include "support/DocumentTestSupport.h"

#include "document/CloudScriptStorage.h"
#include "document/NativeCloudScriptSyncStatus.h"
#include "document/ScriptMove.h"

namespace {

using ChangeKind = ScreenplayDocument::ChangeKind;
using Kind = NativeCloudScriptSyncStatus::Kind;

class DocumentCloudBindingTest : public DocumentTest {
protected:
    // An untitled script bound to a sync object whose seals succeed at once.
    ScreenplayDocument* cloudScript()
    {
        ScreenplayDocument* document = untitled(script({u"x"_s}));
        m_sync->sealSucceeds = true;
        // The callback reads m_start when a seal happens, not when it is set, so a test that
        // resets m_start gets times counted from its own start.
        m_sync->onSeal = [this] { m_sealedAt.append(secondsSinceStart()); };
        CloudScriptStorage::moveIn(*document, m_sync);
        return document;
    }

    // Whole milliseconds divided by 1000, so 1500 ms reads as 1.5. Expected seals fall on whole
    // seconds, which a double holds exactly, so the lists can be compared with plain equality.
    double secondsSinceStart() const { return double(m_start.msecsTo(m_clock->now())) / 1000.0; }

    // Replaces the whole script with one element. The text has to differ from what is there, since
    // an identical list counts as no edit and would start no timer.
    void type(ScreenplayDocument* document, const QString& text)
    {
        document->replaceElements(elements({text}));
    }

    QList<ScreenplayVersionRecording::Request> versionsOf(ScreenplayVersionKind kind) const
    {
        QList<ScreenplayVersionRecording::Request> found;
        for (const auto& request : m_versions->requests())
            if (request.kind == kind)
                found.append(request);
        return found;
    }

    // Held by the fixture as well as by the storage, so a test can still ask the object for its
    // host after the document has let go of it.
    std::shared_ptr<FakeCloudBinding> m_sync = std::make_shared<FakeCloudBinding>();
    // m_clock comes from the base class, which is constructed first, so it can be read here.
    QDateTime m_start = m_clock->now();
    QList<double> m_sealedAt;
};

TEST_F(DocumentCloudBindingTest, SealsTwoSecondsAfterTheLastChangeAndAtMostFiveAfterTheFirst)
{
    // Two limits compete: two seconds after the latest change and five after the first unsealed
    // one. In the steady stream the last change at 4.5 would allow 6.5, but the first change at 0
    // forces 5. In the third case the change at 6 opens a new window, whose limit of 11 comes
    // before 10.5 + 2 = 12.5.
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
        // The clock runs on from case to case; the first leaves it 24.5 seconds further. Moving
        // the zero point here keeps the table's times relative to each case.
        m_start = m_clock->now();
        ScreenplayDocument* document = cloudScript();

        for (qsizetype i = 0; i < c.changes.size(); ++i) {
            // The table holds times since the start, so the clock moves by the difference: from
            // 1.5 to 3 it advances 1.5.
            m_clock->advance(c.changes[i] - secondsSinceStart());
            type(document, u"Change %1."_s.arg(i));
        }
        // Longer than both limits, so a pending seal comes due and a surplus one would show up in
        // the list.
        m_clock->advance(20);

        EXPECT_EQ(m_sealedAt, c.seals);
        EXPECT_FALSE(document->isEdited());
        // The cases share m_sync, so this document is closed before the next one is bound to it.
        document->close();
    }
}

TEST_F(DocumentCloudBindingTest, AChangeWhileASealIsInFlightKeepsTheScriptEditedForTheNextTimer)
{
    ScreenplayDocument* document = cloudScript();
    // Answers now wait in the fake until answer() is called, which opens a gap between submitting
    // a seal and hearing of its success.
    m_sync->answersAtOnce = false;
    type(document, u"First."_s);
    m_clock->advance(2);
    ASSERT_EQ(m_sync->waiting.size(), 1);

    type(document, u"Second."_s);
    // This success covers "First." alone. Clearing the edited flag here would lose track of
    // "Second.", which was typed after the submission.
    m_sync->answer(true);

    EXPECT_TRUE(document->isEdited());
    m_clock->advance(2);
    ASSERT_EQ(m_sync->submitted.size(), 2);
    EXPECT_EQ(m_sync->submitted[1].elements, elements({u"Second."_s}));
    m_sync->answer(true);
    EXPECT_FALSE(document->isEdited());
}

TEST_F(DocumentCloudBindingTest, AFailedSealLeavesTheScriptEditedAndStillRunsTheContinuation)
{
    ScreenplayDocument* document = cloudScript();
    // Set after cloudScript(), which turns success on.
    m_sync->sealSucceeds = false;
    type(document, u"Typed."_s);
    bool continued = false;

    // The continuation means that the attempt is over, not that it worked. A caller that needs to
    // know whether the script was kept has to look at isEdited().
    document->scriptStorage().keepNow([&] { continued = true; });

    EXPECT_TRUE(continued);
    EXPECT_TRUE(document->isEdited());
    // The failure brings no second submission on the spot.
    EXPECT_EQ(m_sync->submitted.size(), 1);
}

TEST_F(DocumentCloudBindingTest, SealingKeepsAnAutosavedVersionAtMostEveryTenMinutes)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    // A name unlike the script's title, to show that sealing sets the display name back to the
    // title.
    document->setDisplayName(u"Old name"_s);

    document->scriptStorage().keepNow();

    const auto versions = versionsOf(ScreenplayVersionKind::Autosaved);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].title, u"A Test Script"_s);
    EXPECT_TRUE(versions[0].filePath.isEmpty());
    // The ten minutes travel with the request as 600 seconds. The recorder is handed the limit,
    // and what is checked here is that value, not the skipping of a version.
    EXPECT_EQ(versions[0].unlessWithin, 600.0);
    EXPECT_EQ(document->displayName(), u"A Test Script"_s);
}

TEST_F(DocumentCloudBindingTest, AFileScriptContinuesAtOnceAndSealsNothing)
{
    ScreenplayDocument* document = open(writeScript(u"Local.qwg"_s, script({u"x"_s})));
    // A sync object that kept the script before it was a file on this computer again reaches it no more.
    document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost(), m_sync));
    document->setStorage(nullptr);
    type(document, u"Typed."_s);
    bool continued = false;

    document->scriptStorage().keepNow([&] { continued = true; });
    // Ten seconds outlast both sealing limits, so a timer left over from the replaced storage
    // would have fired by now.
    m_clock->advance(10);

    EXPECT_TRUE(continued);
    EXPECT_TRUE(m_sync->calls.isEmpty());
    EXPECT_TRUE(versionsOf(ScreenplayVersionKind::Autosaved).isEmpty());
    EXPECT_EQ(m_sync->localChanges(), 0);
}

TEST_F(DocumentCloudBindingTest, FlushSealsAndWaitsForTheSyncObjectToDrain)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);

    await(document->scriptStorage().flush());

    // The order matters: waiting for the drain before submitting could end the flush with the
    // latest edit still unsent.
    EXPECT_EQ(m_sync->calls, (QStringList{u"submit"_s, u"drained"_s}));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(DocumentCloudBindingTest, BecomingACloudScriptDropsTheFileAndKeepsAFileType)
{
    ScreenplayDocument* fromFile = open(writeScript(u"Draft.qwg"_s, script({u"x"_s})));
    fromFile->setFileType(u"Final Draft"_s);
    type(fromFile, u"Typed."_s);
    ScreenplayDocument* fresh = untitled(script({u"x"_s}));
    // A sync object serves one document at a time, so the second script needs its own.
    auto other = std::make_shared<FakeCloudBinding>();

    CloudScriptStorage::moveIn(*fromFile, m_sync);
    CloudScriptStorage::moveIn(*fresh, other);

    EXPECT_EQ(fromFile->storage(), NativeScriptStorage::Cloud);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*fromFile), m_sync.get());
    EXPECT_EQ(m_sync->hostDocument(), fromFile);
    EXPECT_TRUE(fromFile->filePath().isEmpty());
    EXPECT_EQ(fromFile->fileType(), u"Final Draft"_s);
    // The name now comes from the script's title, no longer from Draft.qwg.
    EXPECT_EQ(fromFile->displayName(), u"A Test Script"_s);
    EXPECT_FALSE(fromFile->isEdited());
    EXPECT_EQ(fresh->fileType(), u"Quirewell Screenplay"_s);
}

TEST_F(DocumentCloudBindingTest, DetachingLeavesASyncObjectThatServesAnotherDocument)
{
    ScreenplayDocument* first = cloudScript();
    ScreenplayDocument* second = untitled(script({u"x"_s}));
    // Takes m_sync over from the first document, whose storage still refers to it.
    CloudScriptStorage::moveIn(*second, m_sync);
    type(first, u"Typed."_s);

    // Has to stop the first script's timer yet leave the host alone, because the host is now the
    // second document. Clearing it unconditionally would cut off a script that is still being
    // synced.
    first->scriptStorage().detach();
    m_clock->advance(10);

    EXPECT_EQ(m_sync->hostDocument(), second);
    EXPECT_TRUE(m_sync->submitted.isEmpty()); // the seal timer stopped
    second->scriptStorage().detach();
    EXPECT_EQ(m_sync->host(), nullptr);
}

TEST_F(DocumentCloudBindingTest, ASyncObjectStopsServingAScriptWhoseCloudStorageGoes)
{
    const struct {
        const char* name;
        std::function<void(ScreenplayDocument&)> leave;
    } cases[] = {
        {"the script is put on this computer",
         [](ScreenplayDocument& d) { d.setStorage(nullptr); }},
        {"the script becomes shared",
         [](ScreenplayDocument& d) { d.setSharedWindow(std::make_shared<FakeSharedWindow>()); }},
        {"another sync object keeps the script",
         [](ScreenplayDocument& d) { CloudScriptStorage::moveIn(d, std::make_shared<FakeCloudBinding>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, made before cloudScript() binds it, so an empty host cannot be
        // left over from the case before.
        m_sync = std::make_shared<FakeCloudBinding>();
        ScreenplayDocument* document = cloudScript();
        ASSERT_EQ(m_sync->hostDocument(), document);

        c.leave(*document);

        EXPECT_EQ(m_sync->host(), nullptr);
        EXPECT_EQ(m_sync->hostDocument(), nullptr);
        document->close();
    }
}

TEST_F(DocumentCloudBindingTest, BecomingLocalMakesASavedFileDocument)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    const QString file = writeScript(u"Moved.qwg"_s, document->model());

    // The file already holds the model, so the move counts as a save: the edited flag clears, and
    // the save time, recent files and a Saved version are recorded. The seal pending from the
    // typing is dropped.
    document->moveStorage(ScriptMove::toFile(file, true));
    m_clock->advance(10);

    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisMac);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_EQ(m_sync->host(), nullptr);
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
    // The version's title leaves out the extension that the display name keeps.
    EXPECT_EQ(saved[0].title, u"Moved"_s);
}

TEST_F(DocumentCloudBindingTest, ACloudModelReplacesTheScriptButNeverItsId)
{
    ScreenplayDocument* document = cloudScript();
    type(document, u"Typed."_s);
    const QString id = document->model().id;
    QuirewellDocumentModel sameButId = document->model();
    sameButId.id = u"another-id"_s;

    // Apart from the id nothing differs, so the undo step from typing survives.
    m_sync->host()->applyCloudModel(sameButId);
    EXPECT_EQ(document->undoStack()->count(), 1);

    QuirewellDocumentModel remote = sameButId;
    remote.meta.title = u"Remote Title"_s;
    remote.elements = elements({u"From the cloud."_s});
    m_sync->host()->applyCloudModel(remote);

    EXPECT_EQ(document->model().id, id);
    EXPECT_EQ(document->model().elements, remote.elements);
    // The old steps were made against the list just replaced, so they go with it.
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_EQ(document->displayName(), u"Remote Title"_s);
    EXPECT_TRUE(document->isEdited()); // applying is not a local change, nor a save
    // Both applications are counted, including the one that changed nothing.
    EXPECT_EQ(m_watchdog->operations.count(u"cloud_apply"_s), 2);
}

TEST_F(DocumentCloudBindingTest, ARemovedCloudCopyLeavesAnEditedScriptWithANotice)
{
    ScreenplayDocument* document = cloudScript();

    m_sync->host()->cloudCopyWasRemoved();

    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisMac);
    EXPECT_EQ(CloudScriptStorage::bindingOf(*document), nullptr);
    EXPECT_EQ(m_sync->host(), nullptr);
    // Nothing was typed, but with neither a cloud copy nor a file the script has to count as
    // unsaved.
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->notices().storageNotice(),
              u"This script is no longer in Quirewell Cloud. It's still here. Save it to keep it on this computer."_s);
}

TEST_F(DocumentCloudBindingTest, ANewIdentityMovesWhatTheStoresKeep)
{
    ScreenplayDocument* document = cloudScript();
    const QString oldID = document->model().id;

    // Adopting the id it already has must not ask the stores to move anything.
    document->identity().adoptNewIdentity(oldID);
    EXPECT_TRUE(m_versions->moves.isEmpty());
    document->identity().adoptNewIdentity(u"0f0f0f0f-1111-4222-8333-944455556666"_s);

    EXPECT_EQ(document->model().id, u"0f0f0f0f-1111-4222-8333-944455556666"_s);
    EXPECT_EQ(m_versions->moves,
              (QList<std::pair<QString, QString>>{{oldID, u"0f0f0f0f-1111-4222-8333-944455556666"_s}}));
    EXPECT_FALSE(document->isEdited());
}

TEST(NativeCloudScriptSyncStatus, LabelsAndDetailsSayThisComputer)
{
    // Kinds with a fixed text leave the second member empty. A failure carries its own message,
    // which becomes the detail while the label stays general.
    const struct {
        NativeCloudScriptSyncStatus status;
        QString label;
        QString detail;
    } cases[] = {
        {{Kind::Saved, {}}, u"Saved to Quirewell Cloud"_s,
         u"Every change is in Quirewell Cloud, encrypted so only you can read it."_s},
        {{Kind::Saving, {}}, u"Saving\u2026"_s, u"Your latest changes are on their way to Quirewell Cloud."_s},
        {{Kind::Offline, {}}, u"Offline: changes will sync"_s,
         u"Your changes are kept safe on this computer, encrypted, and go to Quirewell Cloud when you're back online."_s},
        {{Kind::Retrying, {}}, u"Not saved yet: trying again"_s,
         u"Quirewell Cloud didn't take the last change. Your changes are kept safe on this computer, and Quirewell tries again shortly."_s},
        {{Kind::SignedOut, {}}, u"Sign in to sync"_s,
         u"Your changes are kept safe on this computer. Sign in to send them to Quirewell Cloud."_s},
        {{Kind::Locked, {}}, u"Unlock to sync"_s,
         u"Unlock your scripts on this computer to keep saving to Quirewell Cloud. Your changes are kept here meanwhile."_s},
        {{Kind::NeedsUpdate, {}}, u"Update Quirewell to sync"_s,
         u"This version of Quirewell can't save to Quirewell Cloud any more. Your changes are kept on this computer."_s},
        {{Kind::Removed, {}}, u"Not in Quirewell Cloud"_s,
         u"This script was removed from Quirewell Cloud. It's still in this window."_s},
        {NativeCloudScriptSyncStatus::failed(u"The disk is full."_s), u"Not saved to Quirewell Cloud"_s,
         u"The disk is full."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.label(), c.label);
        EXPECT_EQ(c.status.detail(), c.detail);
    }
}

} // namespace
