// Saving: snapshots taken while the writer keeps typing, the order of pending saves, what a save records,
// refusals, autosave for each kind of storage, and failures.
#include "support/DocumentTestSupport.h"

#include "document/ScriptSaveCommands.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

using Operation = ScreenplayDocument::SaveOperation;

// Sets the process's file-creation mask for one test.
class UmaskScope {
public:
    // umask returns the mask it replaces, so one call both sets the new mask and yields the one to
    // restore.
    explicit UmaskScope(mode_t mask)
        : m_previous(::umask(mask))
    {}
    // The mask belongs to the whole process, so it has to go back even when an ASSERT leaves the
    // test early; the destructor covers that way out too.
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

class DocumentSavingTest : public DocumentTest {
protected:
    // Reads a saved file back from disk, so a test compares what was really written and not what
    // the document holds in memory. An unreadable file is recorded as a failure but doesn't end
    // the test: the caller gets an empty list, which then also fails the comparison with the
    // expected text.
    QList<ScreenplayElement> elementsIn(const QString& filePath)
    {
        auto model = readBack(filePath);
        EXPECT_TRUE(model.has_value());
        return model ? model->elements.toList() : QList<ScreenplayElement>();
    }
};

TEST_F(DocumentSavingTest, SaveWritesAWholeFileWithTheWritersPermissionsAndRecordsIt)
{
    // Fixes the result of the permission check below on any machine: a file created with mode 0666
    // under mask 022 ends up as 0644, which is read and write for the owner and read for the group
    // and others.
    UmaskScope mask(022);
    ScreenplayDocument* document = untitled(script({u"INT. LAB - NIGHT"_s, u"Sparks."_s}));
    document->replaceElements(elements({u"INT. LAB - NIGHT"_s, u"Sparks fly."_s}));
    QSignalSpy refresh(&controller(), &ScreenplayDocumentController::localLibraryNeedsRefresh);
    // Moves the time away from the moment the script was created. The clock then stands still, so
    // the save time can be compared for equality.
    m_clock->advance(30);
    const QString target = path(u"Lab Draft.qwg"_s);

    auto saved = await(document->save(target, ScreenplayDocument::nativeTypeName(), Operation::SaveAs));

    // The error is read only when the check fails, because the macro skips the streamed part on
    // success. That matters, since a successful result holds no error to read.
    ASSERT_TRUE(saved.has_value()) << saved.error().detail.toStdString();
    EXPECT_EQ(elementsIn(target), document->model().elements);
    // Qt reports the rights of the file's owner and those of the current user as separate flags.
    // The test owns the file, so both pairs are expected.
    EXPECT_EQ(QFile::permissions(target),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(QDir(m_folder.path()).entryList({u"Lab Draft*"_s}, QDir::Files | QDir::Hidden),
              QStringList{u"Lab Draft.qwg"_s}); // no temporary file left beside it
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->filePath(), target);
    EXPECT_EQ(document->displayName(), u"Lab Draft.qwg"_s);
    EXPECT_EQ(document->lastSuccessfulSaveAt(), m_clock->now());
    EXPECT_EQ(m_recentFiles->paths, QStringList{target});
    EXPECT_EQ(controller().recentDocumentPaths(), QStringList{target});
    EXPECT_EQ(refresh.count(), 1);
    const auto versions = m_versions->requests();
    // Fatal on purpose: the checks below index the list, which must not happen when it is empty.
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].kind, ScreenplayVersionKind::Saved);
    // The version's title drops the file extension, while the display name above keeps it.
    EXPECT_EQ(versions[0].title, u"Lab Draft"_s);
    // A save the writer asks for sets no interval, so its version doesn't depend on how recent the
    // last one is. An autosave does set one, as the autosave test below checks.
    EXPECT_FALSE(versions[0].unlessWithin);
    // The recovery copy is dropped once the file holds the current text. If typing went on during
    // the save, the last call is "changed" instead, as a later test shows.
    EXPECT_EQ(m_recovery->calls.last(), u"discard"_s);
}

TEST_F(DocumentSavingTest, SavingOverAFileKeepsItsPermissions)
{
    const QString target = writeScript(u"Mine.qwg"_s, script({u"x"_s}));
    // Mode 0640 differs from the 0644 that a new file gets under the common mask 022, so a save
    // that replaced the file without carrying its permissions over would show here.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ScreenplayDocument* document = open(target);
    document->replaceElements(elements({u"y"_s}));

    ASSERT_TRUE(await(document->save(target, document->fileType(), Operation::Save)).has_value());

    // The mask 0x0777 keeps the user, group and other flags and drops the owner flags, which sit
    // in 0x7000. The expected value can therefore leave the owner flags out.
    EXPECT_EQ(QFile::permissions(target) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    EXPECT_EQ(elementsIn(target), elements({u"y"_s}));
}

TEST_F(DocumentSavingTest, TypingDuringASaveStaysOutOfTheFileAndKeepsTheScriptEdited)
{
    const QString target = writeScript(u"Typing.qwg"_s, script({u"One."_s}));
    ScreenplayDocument* document = open(target);
    document->replaceElements(elements({u"One. Two."_s}));
    // Holds the save queue before the save is asked for, so the write can't run until release().
    // Without it the save might finish before the next edit, and the test would prove nothing.
    SaveQueueGate gate(*m_saveQueue);

    auto saving = document->save(target, document->fileType(), Operation::Save);
    EXPECT_EQ(document->pendingSaveCount(), 1);
    // This edit falls between the snapshot, taken when save() was called, and the write. The file
    // must get "One. Two." and the document must keep "One. Two. Three."
    document->replaceElements(elements({u"One. Two. Three."_s}));
    // Has to come before the await, which would otherwise wait for a write that the gate is
    // holding back.
    gate.release();
    auto saved = await(std::move(saving));

    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(elementsIn(target), elements({u"One. Two."_s}));
    EXPECT_EQ(document->pendingSaveCount(), 0);
    // The save succeeded, yet the script stays edited, because the text has moved on from the
    // snapshot that was written.
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->saveStatusText(), u"Edited"_s);
    EXPECT_EQ(m_recovery->calls.last(), u"changed"_s);
}

TEST_F(DocumentSavingTest, SavesBegunBeforeTheFirstWriteWriteTheirOwnSnapshotsInOrder)
{
    ScreenplayDocument* document = untitled(script({u"First."_s}));
    SaveQueueGate gate(*m_saveQueue);

    auto first = document->save(path(u"first.qwg"_s), {}, Operation::SaveAs);
    // Changes the text while the first save is still queued. Had the saves read the document at
    // write time, both files would hold "Second."
    document->replaceElements(elements({u"Second."_s}));
    auto second = document->save(path(u"second.qwg"_s), {}, Operation::SaveAs);
    EXPECT_EQ(document->pendingSaveCount(), 2);
    gate.release();

    EXPECT_TRUE(await(std::move(first)).has_value());
    EXPECT_TRUE(await(std::move(second)).has_value());
    EXPECT_EQ(elementsIn(path(u"first.qwg"_s)), elements({u"First."_s}));
    EXPECT_EQ(elementsIn(path(u"second.qwg"_s)), elements({u"Second."_s}));
    // The saves finish in the order they were asked for, so the later one decides the document's
    // file. Its snapshot is also the current text, which is why the script counts as unedited.
    EXPECT_EQ(document->filePath(), path(u"second.qwg"_s));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(DocumentSavingTest, SavingACopyLeavesTheScriptAsItWas)
{
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    document->replaceElements(elements({u"Copied."_s}));

    // SaveTo writes the current text but moves none of the document's own state: path, edited
    // flag, save time, versions and recent files are all checked to be untouched.
    auto saved = await(document->save(path(u"Copy.qwg"_s), {}, Operation::SaveTo));

    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(elementsIn(path(u"Copy.qwg"_s)), elements({u"Copied."_s}));
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_TRUE(document->isEdited());
    EXPECT_FALSE(document->lastSuccessfulSaveAt());
    EXPECT_TRUE(m_versions->requests().isEmpty());
    EXPECT_TRUE(m_recentFiles->paths.isEmpty());
}

TEST_F(DocumentSavingTest, AutosaveInPlaceSavesAnEditedScriptAsAnAutosavedVersion)
{
    const QString target = writeScript(u"Auto.qwg"_s, script({u"x"_s}));
    ScreenplayDocument* document = open(target);

    // Autosaving an unedited script is a success that does nothing, so callers needn't check
    // isEdited() first.
    EXPECT_TRUE(await(document->autosave()).has_value());
    EXPECT_EQ(m_versions->requests().size(), 1); // only the opened version: nothing to save

    document->replaceElements(elements({u"Autosaved."_s}));
    EXPECT_TRUE(await(document->autosave()).has_value());

    EXPECT_EQ(elementsIn(target), elements({u"Autosaved."_s}));
    EXPECT_FALSE(document->isEdited());
    const auto versions = m_versions->requests();
    ASSERT_EQ(versions.size(), 2);
    // Index 0 is the version recorded when the script was opened, so the autosave's request is at
    // index 1.
    EXPECT_EQ(versions[1].kind, ScreenplayVersionKind::Autosaved);
    EXPECT_EQ(versions[1].unlessWithin, 300.0);
}

TEST_F(DocumentSavingTest, AutosaveWithoutSavingInPlaceWritesOnlyARecoveryCopyOfAnEditedScript)
{
    m_autosavesInPlace = false;
    const QString target = writeScript(u"Manual.qwg"_s, script({u"x"_s}));
    ScreenplayDocument* document = open(target);

    EXPECT_TRUE(await(document->autosave()).has_value());
    // With no edits there is nothing to recover, so not even a recovery copy is written.
    EXPECT_FALSE(m_recovery->calls.contains(u"recordNow"_s));

    document->replaceElements(elements({u"Not in the file."_s}));
    EXPECT_TRUE(await(document->autosave()).has_value());

    EXPECT_EQ(m_recovery->calls.last(), u"recordNow"_s);
    // Success here means that the recovery copy was recorded. The file still holds "x" and the
    // script stays edited, so a real save is still due.
    EXPECT_EQ(elementsIn(target), elements({u"x"_s}));
    EXPECT_TRUE(document->isEdited());
}

TEST_F(DocumentSavingTest, SharedScriptSavesOnlyACopyWhileTheSessionAllowsIt)
{
    ScreenplayDocument* document = untitled(script({u"Shared."_s}));
    auto shared = std::make_shared<FakeSharedWindow>();
    // The test keeps its own pointer to the shared window, so it can change the session's state
    // between the cases after the document has moved to shared storage.
    SharedScriptStorage::moveIn(*document, shared);
    // Save, SaveAs and AutosaveInPlace are refused even when the session isn't blocking. SaveTo
    // follows the blocking flag, so the last two rows differ in nothing else.
    const struct {
        Operation operation;
        bool blocking;
        bool allowed;
    } cases[] = {
        {Operation::Save, false, false},  {Operation::SaveAs, false, false}, {Operation::AutosaveInPlace, false, false},
        {Operation::SaveTo, false, true}, {Operation::SaveTo, true, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The trace takes the index before index++ below raises it, so a failure in case 3 names
        // 3, the same number as in shared-3.qwg.
        SCOPED_TRACE(index);
        shared->reading.update(NativeSharedAccess::Edit, true, c.blocking);
        // A new path for each case, because a file left by an allowed save would spoil the
        // existence check of the next one.
        const QString target = path(u"shared-%1.qwg"_s.arg(index++));

        auto saved = await(document->save(target, {}, c.operation));

        EXPECT_EQ(saved.has_value(), c.allowed);
        EXPECT_EQ(QFile::exists(target), c.allowed);
        if (!saved) {
            EXPECT_EQ(saved.error().kind, ScreenplayDocumentError::Kind::NoPermission);
        }
    }

    // Reporting a change doesn't mark a shared script as edited. autosave() then succeeds,
    // although save() with AutosaveInPlace was refused above.
    document->updateChangeCount(ScreenplayDocument::ChangeKind::Done);
    EXPECT_FALSE(document->isEdited());
    EXPECT_TRUE(await(document->autosave()).has_value());
}

TEST_F(DocumentSavingTest, FailedWriteLeavesEverythingAsItWas)
{
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    document->replaceElements(elements({u"Unsaved."_s}));
    // The folder is never created, so the write fails whatever rights the test runs with. The
    // message names only the file, not the path.
    const QString target = path(u"no-such-folder/Script.qwg"_s);

    auto saved = await(document->save(target, {}, Operation::SaveAs));

    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, ScreenplayDocumentError::Kind::WriteFailed);
    EXPECT_EQ(saved.error().message, u"The file “Script.qwg” couldn’t be saved because its folder is gone."_s);
    // A failed save must also leave the pending count, or the document would seem to be saving for
    // ever.
    EXPECT_EQ(document->pendingSaveCount(), 0);
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_FALSE(document->lastSuccessfulSaveAt());
    EXPECT_TRUE(m_versions->requests().isEmpty());
    EXPECT_TRUE(m_recentFiles->paths.isEmpty());
}

TEST_F(DocumentSavingTest, FailuresNobodyIsShownGoToTheSupportLog)
{
    // A version the store could not keep.
    m_versions->answer = ScreenplayVersionOutcome{ScreenplayVersionOutcome::Kind::Failed, u"disk full"_s};
    // The folder has to exist for writeScript; it is removed again further down to make the
    // autosave fail. The store's answer is set before open(), since opening records a version.
    QDir().mkpath(path(u"gone"_s));
    ScreenplayDocument* document = open(writeScript(u"gone/Script.qwg"_s, script({u"x"_s})));
    // The store's failure doesn't stop the script from opening: the document is used as normal
    // below, and the log is where the failure shows.
    EXPECT_EQ(m_supportLog->recordedNames(), QStringList{u"document.version_record_failed"_s});

    // An autosave whose folder went away.
    QDir(path(u"gone"_s)).removeRecursively();
    // The edit is needed to reach the disk at all, as autosaving an unedited script succeeds
    // without writing.
    document->replaceElements(elements({u"Still here."_s}));
    auto autosaved = await(document->autosave());

    EXPECT_FALSE(autosaved.has_value());
    // The log keeps its earlier entry, so the full list also proves that the autosave added
    // exactly one.
    EXPECT_EQ(m_supportLog->recordedNames(),
              (QStringList{u"document.version_record_failed"_s, u"document.autosave_failed"_s}));
    EXPECT_TRUE(document->isEdited());
}

} // namespace

TEST_F(DocumentSavingTest, SaveCommandsAskWhereOnlyWhenTheyNeedANewFile)
{
    const QString original = writeScript(u"Original.qwg"_s, script({u"First."_s}));
    ScreenplayDocument* document = open(original);
    document->replaceElements(elements({u"Second."_s}));

    // Save writes the script's own file without a question.
    EXPECT_TRUE(await(document->saveCommands().save(Operation::Save)));
    // No save location has been set for the prompts at this point, so the text can only have
    // reached the script's own path.
    EXPECT_EQ(elementsIn(original), elements({u"Second."_s}));

    // Save To writes a copy where the writer says; the script keeps its file.
    document->replaceElements(elements({u"Third."_s}));
    // The answer that the fake save panel gives from now on; it stays until the test sets another.
    m_prompts->saveLocation = path(u"Copy.qwg"_s);
    EXPECT_TRUE(await(document->saveCommands().save(Operation::SaveTo)));
    EXPECT_EQ(elementsIn(path(u"Copy.qwg"_s)), elements({u"Third."_s}));
    EXPECT_EQ(document->filePath(), original);
    EXPECT_TRUE(document->isEdited());

    // Save As moves the script to the new file.
    m_prompts->saveLocation = path(u"Moved.qwg"_s);
    EXPECT_TRUE(await(document->saveCommands().save(Operation::SaveAs)));
    EXPECT_EQ(document->filePath(), path(u"Moved.qwg"_s));
    EXPECT_FALSE(document->isEdited());
    // "Third." went to the copy and to the moved file, but never back to the original, which keeps
    // the text of its last Save.
    EXPECT_EQ(elementsIn(original), elements({u"Second."_s}));
    EXPECT_TRUE(m_prompts->errors.isEmpty());
}

TEST_F(DocumentSavingTest, SavingAnUntitledScriptAsksWhereAndCancellingWritesNothing)
{
    ScreenplayDocument* document = untitled(script({u"New."_s}));
    document->replaceElements(elements({u"Newer."_s}));

    // An empty answer stands for a cancelled panel. The command then returns false and the script
    // stays untitled and edited, ready for the second attempt below.
    m_prompts->saveLocation = std::nullopt; // the writer cancels the panel
    EXPECT_FALSE(await(document->saveCommands().save(Operation::Save)));
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_TRUE(document->isEdited());

    m_prompts->saveLocation = path(u"Named.qwg"_s);
    EXPECT_TRUE(await(document->saveCommands().save(Operation::Save)));
    EXPECT_EQ(document->filePath(), path(u"Named.qwg"_s));
    // The script had no file, so this is the type it took on when it was saved under its new name.
    EXPECT_EQ(document->fileType(), ScreenplayDocument::nativeTypeName());
    EXPECT_EQ(elementsIn(path(u"Named.qwg"_s)), elements({u"Newer."_s}));
}

TEST_F(DocumentSavingTest, AFailedSaveCommandIsShownToTheWriter)
{
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    m_prompts->saveLocation = path(u"no-such-folder/Script.qwg"_s);

    EXPECT_FALSE(await(document->saveCommands().save(Operation::SaveAs)));

    // Comparing the whole list proves that the writer sees the message once, and that it is the
    // same text that document->save() returns for a missing folder.
    EXPECT_EQ(m_prompts->errors, QStringList{u"The file “Script.qwg” couldn’t be saved because its folder is gone."_s});
    EXPECT_TRUE(document->filePath().isEmpty());
}
