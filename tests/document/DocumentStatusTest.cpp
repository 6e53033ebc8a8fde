// What the writer may do with a script, the save-status text, the cloud sync statuses' texts, and the
// background recount of stats.
#include "support/DocumentTestSupport.h"

#include "document/NativeCloudScriptSyncStatus.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QLocale>

namespace {

class DocumentStatusTest : public DocumentTest {};

NativeDocumentAccessPolicy only(std::initializer_list<bool NativeDocumentAccessPolicy::*> flags)
{
    // Turns all ten flags off by position. A flag added to the policy needs another false here,
    // since a member left out takes its default value and not necessarily false.
    NativeDocumentAccessPolicy policy{false, false, false, false, false, false, false, false, false, false};
    for (bool NativeDocumentAccessPolicy::*flag : flags)
        policy.*flag = true;
    return policy;
}

TEST_F(DocumentStatusTest, AccessPolicyFollowsTheShareFreezeAndTheSharedSession)
{
    using P = NativeDocumentAccessPolicy;
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    // A default policy stands for full access, which is what a script on this computer has when
    // nothing is frozen.
    const P everything;
    // Seven of the ten flags. Editing a shared script adds two more at the end of this test, so
    // one flag stays off even for a shared script that can be edited.
    const P readOnly = only({&P::canCreate, &P::canExportEditable, &P::canExportPDF, &P::canNavigate, &P::canPrint,
                             &P::canRead, &P::canViewTitlePage});

    EXPECT_EQ(document->accessPolicy(), everything);
    document->freezes().setShareProgress(NativeShareProgress::sharing());
    P frozen = everything;
    // Sharing in progress takes away just the two editing rights; everything else, saving a copy
    // included, stays.
    frozen.canEdit = frozen.canEditTitlePage = false;
    EXPECT_EQ(document->accessPolicy(), frozen);
    EXPECT_TRUE(document->canSaveCopy());
    // Progress that carries a message is no longer the sharing state, so setting it lifts the
    // freeze without a separate call.
    document->freezes().setShareProgress(NativeShareProgress::withMessage(u"Shared with 2 people."_s));
    EXPECT_EQ(document->accessPolicy(), everything);

    auto shared = std::make_shared<FakeSharedWindow>();
    SharedScriptStorage::moveIn(*document, shared);
    // Blocking outweighs full edit access in the first row. The other two rows show that editing
    // needs both edit access and an editable session: with either one missing the script is
    // read-only, but a copy can still be saved.
    const struct {
        NativeSharedAccess access;
        bool editable;
        bool blocking;
        P policy;
        bool canSaveCopy;
    } cases[] = {
        {NativeSharedAccess::Edit, true, true, only({&P::canCreate, &P::canRead}), false},
        {NativeSharedAccess::Read, true, false, readOnly, true},
        {NativeSharedAccess::Edit, false, false, readOnly, true},
    };
    for (const auto& c : cases) {
        shared->reading.update(c.access, c.editable, c.blocking);
        EXPECT_EQ(document->accessPolicy(), c.policy);
        EXPECT_EQ(document->canSaveCopy(), c.canSaveCopy);
    }
    // The same access as the first case, with only blocking turned off, so the difference in
    // rights comes from that flag alone.
    shared->reading.update(NativeSharedAccess::Edit, true, false);
    P editing = readOnly;
    editing.canEdit = editing.canEditTitlePage = true;
    EXPECT_EQ(document->accessPolicy(), editing);
}

TEST_F(DocumentStatusTest, SaveStatusTextSaysWhereTheChangesStand)
{
    // The status text formats the time by the default locale, and "3:41 PM" needs the US form. The
    // locale is shared by the whole process, so the end of the test sets it back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Built from local time and then converted to UTC, so the text reads 15:41 as 3:41 PM in
    // whatever time zone the test runs.
    m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(15, 41), Qt::LocalTime).toUTC());
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    EXPECT_EQ(document->saveStatusText(), u"Not saved yet"_s);

    document->replaceElements(elements({u"y"_s}));
    EXPECT_EQ(document->saveStatusText(), u"Edited"_s);

    ASSERT_TRUE(await(document->save(path(u"Status.qwg"_s), {}, ScreenplayDocument::SaveOperation::SaveAs)));
    EXPECT_EQ(document->saveStatusText(), u"Saved 3:41 PM"_s);

    auto shared = std::make_shared<FakeSharedWindow>();
    shared->label = u"Up to date"_s;
    SharedScriptStorage::moveIn(*document, shared);
    // Once the script is shared, the shared window's label takes the place of the local text, even
    // though a save time has been recorded.
    EXPECT_EQ(document->saveStatusText(), u"Up to date"_s);
    QLocale::setDefault(QLocale::system());
}

TEST(NativeCloudScriptSyncStatus, LabelsAndDetailsSayThisComputer)
{
    using Kind = NativeCloudScriptSyncStatus::Kind;
    // The label and detail are fixed texts for each kind listed. The last row differs: failed()
    // keeps a fixed label and passes the given message through as the detail.
    const struct {
        NativeCloudScriptSyncStatus status;
        QString label;
        QString detail;
    } cases[] = {
        {{Kind::Saved, {}},
         u"Saved to Quirewell Cloud"_s,
         u"Every change is in Quirewell Cloud, encrypted so only you can read it."_s},
        {{Kind::Saving, {}}, u"Saving\u2026"_s, u"Your latest changes are on their way to Quirewell Cloud."_s},
        {{Kind::Offline, {}},
         u"Offline: changes will sync"_s,
         u"Your changes are kept safe on this computer, encrypted, and go to Quirewell Cloud when you're back online."_s},
        {{Kind::Retrying, {}},
         u"Not saved yet: trying again"_s,
         u"Quirewell Cloud didn't take the last change. Your changes are kept safe on this computer, and Quirewell tries again shortly."_s},
        {{Kind::SignedOut, {}},
         u"Sign in to sync"_s,
         u"Your changes are kept safe on this computer. Sign in to send them to Quirewell Cloud."_s},
        {{Kind::Locked, {}},
         u"Unlock to sync"_s,
         u"Unlock your scripts on this computer to keep saving to Quirewell Cloud. Your changes are kept here meanwhile."_s},
        {{Kind::NeedsUpdate, {}},
         u"Update Quirewell to sync"_s,
         u"This version of Quirewell can't save to Quirewell Cloud any more. Your changes are kept on this computer."_s},
        {{Kind::Removed, {}},
         u"Not in Quirewell Cloud"_s,
         u"This script was removed from Quirewell Cloud. It's still in this window."_s},
        {NativeCloudScriptSyncStatus::failed(u"The disk is full."_s), u"Not saved to Quirewell Cloud"_s,
         u"The disk is full."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.label(), c.label);
        EXPECT_EQ(c.status.detail(), c.detail);
    }
}

class DocumentRecountTest : public DocumentTest {
protected:
    // Puts the counting measure in place before a test creates its first document. The tests
    // control and read it through m_counting.state.
    DocumentRecountTest() { m_measure = ScriptMeasure(m_counting); }

    // A script whose stored stats are stale, as after another writer's change.
    ScreenplayDocument* staleScript()
    {
        QuirewellDocumentModel model = script({u"INT. MILL - DAY"_s, u"Wheels turn and turn."_s});
        model.stats = {40, 1};
        return untitled(model);
    }

    void waitForHeldCount()
    {
        // Each success uses up one permit of the semaphore, so a second call waits for a second
        // count to start and can't be satisfied by the first. Trying without blocking lets
        // waitUntil check again and again.
        waitUntil([&] { return m_counting.state->entered.tryAcquire(); });
    }

    CountingMeasure m_counting;
};

TEST_F(DocumentRecountTest, RequestsDuringARecountLeadToExactlyOneMore)
{
    ScreenplayDocument* document = staleScript();
    // Creating the document may already have changed the counts, so the test compares with this
    // starting value and not with zero.
    const int measured = document->counts().changes();
    // Must be set before the request, or the first count could finish before the extra requests
    // arrive.
    m_counting.state->hold = true;

    document->counts().recountSoon();
    waitForHeldCount();
    // All five requests arrive while the first count is held, and together they must lead to one
    // further count.
    for (int i = 0; i < 5; ++i)
        document->counts().recountSoon();
    m_counting.state->proceed.release();
    // Returns only when a second count has started, which proves that the requests made during the
    // first weren't lost.
    waitForHeldCount();
    m_counting.state->proceed.release();
    waitUntil([&] { return !document->counts().isRecounting(); });

    // One count for the first request and one for the five that came during it: 2, not 6.
    EXPECT_EQ(m_counting.state->backgroundCounts, 2);
    EXPECT_EQ(document->counts().changes(), measured + 2);
    EXPECT_EQ(document->model().stats, ScreenplayMeasure::oneOffStats(document->model().elements));
    // New stats are not a change by the writer, so they neither mark the script as edited nor add
    // an undo step.
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->undoStack()->count(), 0);
}

TEST_F(DocumentRecountTest, EditDuringARecountKeepsTheEditsCounts)
{
    ScreenplayDocument* document = staleScript();
    m_counting.state->hold = true;

    document->counts().recountSoon();
    waitForHeldCount();
    const QList<ScreenplayElement> edited = elements({u"INT. MILL - DAY"_s, u"One."_s});
    // Replaces the text while the old text's count is held, so the result of that count is out of
    // date before it arrives.
    document->replaceElements(edited);
    // Read after the edit, because the edit updates the counts itself. From here on, a higher
    // number would mean that the late result had been taken over.
    const int measured = document->counts().changes();
    const QString updatedAt = document->model().updatedAt;
    m_counting.state->proceed.release();
    waitUntil([&] { return !document->counts().isRecounting(); });

    EXPECT_EQ(document->counts().changes(), measured);
    // The stats match the edited text and not the text the held count started from, so the late
    // result was dropped.
    EXPECT_EQ(document->model().stats, ScreenplayMeasure::oneOffStats(edited));
    EXPECT_EQ(document->model().updatedAt, updatedAt);
}

} // namespace
