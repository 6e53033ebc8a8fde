// A cloud script's sync status label and its banners, over a real sync object.
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "document/ScreenplayDocument.h"
#include "model/ScreenplayElement.h"
#include "icons/SystemSymbol.h"
#include "support/ManualClock.h"
#include "support/TestPaths.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeCloudConflictBanner.h"
#include "window/NativeCloudSyncBanners.h"
#include "window/NativeCloudSyncStatusLabel.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Status = NativeCloudScriptSyncStatus;
using Content = NativeCloudSyncStatusLabel::Content;
using Tone = NativeCloudSyncStatusLabel::Tone;

// Moves a sync object through its states by hand and checks what the widgets following it show.
// Some tests ask the static content function directly for the expected words, symbol and tone; the
// others put real widgets on screen, change the sync object or the document, and read the result
// straight away. Time comes from a ManualClock, so nothing timed by it happens until a test
// advances it. The widgets refer to the sync object they are given, so each test makes that object
// first and lets it outlive them. This text is the saved tooltip, to which a last-saved sentence
// may be added.
const QString savedDetail = u"Every change is in Quirewell Cloud, encrypted so only you can read it."_s;

// A sync object over an empty store of its own; nothing here talks to the service.
std::shared_ptr<NativeCloudScriptSync> makeSync(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
{
    // Static so that the folder outlives the call: a local QTemporaryDir would delete it on
    // return, while the store still uses its path. Every call therefore gets a new store object
    // over the same path.
    static QTemporaryDir folder;
    NativeCloudSyncContext context;
    context.store = std::make_shared<NativeCloudScriptStore>(folder.filePath(u"Cloud/user"_s));
    return std::make_shared<NativeCloudScriptSync>(u"0b4e2a52-8f7c-4d1e-9a3b-5c6d7e8f9a0b"_s, context,
                                                   std::move(clock));
}

// Saving a picture does not create missing folders, so the folder is made first. mkpath also
// succeeds when it is already there, which lets each test call this freely.
QString artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    return folder + u"/"_s + name;
}

} // namespace

TEST(NativeCloudSyncStatusLabel, eachStateHasItsSymbolColourTitleAndTooltip)
{
    struct Case {
        const char* name;
        // A failed status carries its own reason. In the "failed" row, "The service answered 500."
        // goes in with the status and comes out as the tooltip, while the title stays fixed.
        Status status;
        // Given in the order symbol, title, tooltip, tone. The rows leave the update flag at its
        // default, as no change from elsewhere is passed in.
        Content content;
    };
    const Case cases[] = {
        {"saved",
         {Status::Kind::Saved, {}},
         {u"checkmark.icloud"_s, u"Saved to Quirewell Cloud"_s, savedDetail, Tone::Secondary}},
        {"saving",
         {Status::Kind::Saving, {}},
         {u"arrow.triangle.2.circlepath.icloud"_s, u"Saving…"_s,
          u"Your latest changes are on their way to Quirewell Cloud."_s, Tone::Secondary}},
        {"offline",
         {Status::Kind::Offline, {}},
         {u"icloud.slash"_s, u"Offline: changes will sync"_s,
          u"Your changes are kept safe on this computer, encrypted, and go to Quirewell Cloud when you're back "
          "online."_s,
          Tone::Secondary}},
        {"retrying",
         {Status::Kind::Retrying, {}},
         {u"exclamationmark.icloud"_s, u"Not saved yet: trying again"_s,
          u"Quirewell Cloud didn't take the last change. Your changes are kept safe on this computer, and "
          "Quirewell tries again shortly."_s,
          Tone::Orange}},
        {"signed-out",
         {Status::Kind::SignedOut, {}},
         {u"lock.icloud"_s, u"Sign in to sync"_s,
          u"Your changes are kept safe on this computer. Sign in to send them to Quirewell Cloud."_s, Tone::Orange}},
        {"locked",
         {Status::Kind::Locked, {}},
         {u"lock.icloud"_s, u"Unlock to sync"_s,
          u"Unlock your scripts on this computer to keep saving to Quirewell Cloud. Your changes are kept here "
          "meanwhile."_s,
          Tone::Orange}},
        {"needs-update",
         {Status::Kind::NeedsUpdate, {}},
         {u"arrow.down.circle"_s, u"Update Quirewell to sync"_s,
          u"This version of Quirewell can't save to Quirewell Cloud any more. Your changes are kept on this "
          "computer."_s,
          Tone::Orange}},
        {"failed",
         Status::failed(u"The service answered 500."_s),
         {u"exclamationmark.icloud"_s, u"Not saved to Quirewell Cloud"_s, u"The service answered 500."_s,
          Tone::Orange}},
        {"removed",
         {Status::Kind::Removed, {}},
         {u"exclamationmark.icloud"_s, u"Not in Quirewell Cloud"_s,
          u"This script was removed from Quirewell Cloud. It's still in this window."_s, Tone::Orange}},
    };
    for (const Case& c : cases) {
        // All rows are compared by the same statement, so the name tells which one failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NativeCloudSyncStatusLabel::content(c.status, std::nullopt, std::nullopt), c.content);
    }

    // Every symbol has an image.
    for (const Case& c : cases) {
        // Comparing names cannot show that an image exists: a misspelled symbol could match in
        // both the table and the label.
        EXPECT_TRUE(SystemSymbol::exists(c.content.symbol)) << c.content.symbol.toStdString();
    }
    // This symbol belongs to the update mark, which is not a status kind and so has no row above.
    EXPECT_TRUE(SystemSymbol::exists(u"icloud.and.arrow.down"_s));
}

TEST(NativeCloudSyncStatusLabel, theSavedTooltipNamesTheLastSaveAndAChangeFromElsewhereTakesOver)
{
    // The locale is fixed so that the time reads the same on any machine: 15:06:07 becomes "3:06
    // PM", without the seconds.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Built in the system's own zone, so the hour shown is the hour written here wherever the test
    // runs.
    const QDateTime syncedAt(QDate(2025, 3, 4), QTime(15, 6, 7), QTimeZone::systemTimeZone());
    const Status saved{Status::Kind::Saved, {}};

    const Content withTime = NativeCloudSyncStatusLabel::content(saved, syncedAt, std::nullopt, english);
    // The first time is the last save, the second the moment a change came in from elsewhere. With
    // both present the update wins, and its tooltip has no last-saved sentence.
    const Content update = NativeCloudSyncStatusLabel::content(saved, syncedAt, syncedAt, english);
    const Content offlineUpdate =
        NativeCloudSyncStatusLabel::content({Status::Kind::Offline, {}}, syncedAt, syncedAt, english);

    EXPECT_EQ(withTime.toolTip, savedDetail + u" Last saved at 3:06 PM."_s);
    EXPECT_EQ(update,
              (Content{u"icloud.and.arrow.down"_s, u"Updated from another device"_s,
                       u"Changes saved on another device just came in. Your place in the script is kept."_s,
                       Tone::Secondary, true}));
    // Only a saved script shows the change that came in.
    EXPECT_FALSE(offlineUpdate.showsUpdate);
    EXPECT_EQ(offlineUpdate.title, u"Offline: changes will sync"_s);
}

TEST(NativeCloudSyncStatusLabel, followsTheSyncObjectAndLeavesAPicturePerState)
{
    // The test keeps hold of the clock it gives to the sync object, because advancing it is what
    // ends the update mark later on.
    auto clock = std::make_shared<ManualClock>();
    auto sync = makeSync(clock);
    QWidget frame;
    frame.resize(320, 32);
    // The frame owns the label and is destroyed before the sync object, so the label never
    // outlives what it refers to.
    auto* label = new NativeCloudSyncStatusLabel(*sync, &frame);
    label->move(8, 6);
    frame.show();

    const std::pair<const char*, Status> states[] = {
        {"saved", {Status::Kind::Saved, {}}},
        {"saving", {Status::Kind::Saving, {}}},
        {"offline", {Status::Kind::Offline, {}}},
        {"retrying", {Status::Kind::Retrying, {}}},
        {"signed-out", {Status::Kind::SignedOut, {}}},
        {"locked", {Status::Kind::Locked, {}}},
        {"needs-update", {Status::Kind::NeedsUpdate, {}}},
        {"failed", Status::failed(u"Refused."_s)},
        {"removed", {Status::Kind::Removed, {}}},
    };
    for (const auto& [name, status] : states) {
        // No event loop runs between this call and the checks, so the label has to follow within
        // the call itself.
        sync->setStatus(status);
        // No layout manages the label, so it must be refitted to each new title before its picture
        // is taken.
        label->adjustSize();
        EXPECT_EQ(label->shown().title, status.label()) << name;
        EXPECT_EQ(label->toolTip(), status.detail()) << name;
        EXPECT_TRUE(label->grab().save(artifact(u"cloud-sync-status-"_s + QString::fromLatin1(name) + u".png"_s)));
    }

    // The loop ends on Removed, and the update mark shows only over a saved script, so the status
    // goes back to Saved first.
    sync->setStatus({Status::Kind::Saved, {}});
    sync->setLastSyncedAt(clock->now());
    // Only the start is compared, leaving the wording of the time out of it.
    EXPECT_TRUE(label->toolTip().startsWith(savedDetail + u" Last saved at "_s));
    sync->noteUpdatedFromElsewhere();
    label->adjustSize();
    EXPECT_EQ(label->shown().title, u"Updated from another device"_s);
    EXPECT_EQ(label->accessibleName(), u"Updated from another device"_s);
    EXPECT_TRUE(label->grab().save(artifact(u"cloud-sync-status-updated.png"_s)));

    // Moving the manual clock is enough to end the mark, with no real waiting. The title then
    // falls back to the Saved status that was underneath all along.
    clock->advance(4);
    EXPECT_EQ(label->shown().title, u"Saved to Quirewell Cloud"_s) << "the mark clears and the label goes back";
}

TEST(NativeCloudSyncStatusLabel, standsInTheStatusBarOnceTheScriptIsBoundToItsSync)
{
    auto sync = makeSync();
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    // Made and shown before the document has a sync object, so the label has to be added later to
    // a widget already on screen.
    DocumentSaveStatus status(document, u"help"_s);
    status.show();
    EXPECT_FALSE(status.syncLabel());

    CloudScriptStorage::moveIn(document, sync);
    sync->setStatus({Status::Kind::Offline, {}});

    ASSERT_TRUE(status.syncLabel());
    // Qt keeps a child added to a visible parent hidden until it is shown, so a label that exists
    // is not yet proof that it can be seen.
    EXPECT_TRUE(status.syncLabel()->isVisible());
    EXPECT_EQ(status.text(), u"Offline: changes will sync"_s);
}

TEST(NativeCloudSyncStatusLabel, readsSavingWhileTheWritersChangesWaitToBeSealed)
{
    auto sync = makeSync();
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    // Here the document is bound before the status widget is made, the reverse of the test above,
    // so the label must be there from construction.
    CloudScriptStorage::moveIn(document, sync);
    QWidget frame;
    frame.resize(320, 32);
    auto* status = new DocumentSaveStatus(document, u"help"_s, &frame);
    status->move(8, 6);
    frame.show();
    ASSERT_TRUE(status->syncLabel());
    EXPECT_EQ(status->text(), u"Saved to Quirewell Cloud"_s);

    // The writer types: nothing of it is in the cloud until the seal timer hands it on.
    document.replaceElements({ScreenplayElement(1, u"action"_s, u"The mill wakes."_s)});
    // The edited flag is what turns the label to "Saving…": the test has not called setStatus, so
    // the words do not come from a Saving status.
    ASSERT_TRUE(document.isEdited());
    status->adjustSize();
    EXPECT_EQ(status->text(), u"Saving\u2026"_s);
    EXPECT_EQ(status->syncLabel()->shown().symbol, u"arrow.triangle.2.circlepath.icloud"_s);
    EXPECT_EQ(status->syncLabel()->toolTip(), u"Your latest changes are on their way to Quirewell Cloud."_s);
    EXPECT_EQ(status->syncLabel()->shown().tone, Tone::Secondary);
    // Read after the title has changed, so it is the room the new title needs.
    const QSize needed = status->syncLabel()->sizeHint();
    EXPECT_GE(status->syncLabel()->width(), needed.width()) << "the title is not clipped";
    EXPECT_TRUE(frame.grab().save(artifact(u"cloud-sync-status-changes-waiting.png"_s)));

    // A status that is not "saved" says more than "Saving…" would, and stays.
    sync->setStatus({Status::Kind::Offline, {}});
    EXPECT_EQ(status->text(), u"Offline: changes will sync"_s);
    // With the document still edited, a Saved status reads as "Saving…" again, whereas Offline was
    // shown as it is.
    sync->setStatus({Status::Kind::Saved, {}});
    EXPECT_EQ(status->text(), u"Saving\u2026"_s);

    // Once the changes are sealed the document is no longer edited and the label says saved again.
    document.updateChangeCount(ScreenplayDocument::ChangeKind::Cleared);
    // The sync status was not touched in between; clearing the edit alone brings the saved title
    // back.
    EXPECT_EQ(status->text(), u"Saved to Quirewell Cloud"_s);
}

TEST(NativeCloudSyncBanners, showTheConflictNoticeAndClearItOnEitherButton)
{
    auto sync = makeSync();
    int compared = 0;
    QWidget window;
    auto& banners = *new NativeCloudSyncBanners(
        *sync,
        [&] {
            // Runs inside the button's click, so it sees whether the notice was cleared before the
            // callback or only after it.
            EXPECT_FALSE(sync->conflictNotice()) << "the notice is cleared before Earlier Versions opens";
            ++compared;
        },
        &window);
    banners.resize(720, 60);
    window.resize(720, 60);
    window.show();
    // The window is already on show, so the banners are out of sight because they hide themselves.
    EXPECT_FALSE(banners.isVisible()) << "nothing to show, no room taken";

    // The first round presses the compare button, the second Dismiss. The second round also shows
    // that a banner can come back after an earlier one was cleared.
    for (const bool compare : {true, false}) {
        sync->setConflictNotice(
            NativeCloudScriptSync::ConflictNotice{QDateTime::currentDateTimeUtc(), u"Pilot (conflicted copy)"_s});
        ASSERT_TRUE(banners.conflictBanner());
        EXPECT_TRUE(banners.isVisible());
        EXPECT_EQ(banners.conflictBanner()->text(),
                  u"This script was also changed on another device, in some of the same places. Your version is "
                  "here. The other one is saved as “Pilot (conflicted copy)” and is in Earlier Versions."_s);
        if (compare)
            EXPECT_TRUE(banners.grab().save(artifact(u"cloud-conflict-banner.png"_s)));
        // The buttons are told apart by position alone: index 0 compares and index 1 dismisses.
        // Changing their order in the banner would swap the two rounds.
        const auto buttons = banners.conflictBanner()->findChildren<QPushButton*>();
        // Stops the test before either index is used if the banner has any other number of
        // buttons.
        ASSERT_EQ(buttons.size(), 2);
        (compare ? buttons[0] : buttons[1])->click();

        // Either button must leave the notice, the banner and the room it took all gone by the
        // time click returns.
        EXPECT_FALSE(sync->conflictNotice());
        EXPECT_FALSE(banners.conflictBanner());
        EXPECT_FALSE(banners.isVisible());
    }
    // The compare round raises the count from 0 to 1 and the Dismiss round must leave it there.
    EXPECT_EQ(compared, 1) << "Dismiss only clears the notice";
}
