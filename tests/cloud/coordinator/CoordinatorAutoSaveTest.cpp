// Where new scripts start, the AutoSave questions and opening a cloud script, on the fake service.
#include "cloud/coordinator/CoordinatorFixture.h"
#include "cloud/coordinator/NativeAutoSaveConfirmation.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "document/NativeCloudSyncPreferences.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds stored preferences to the shared fixture, whose own dependencies() leaves them unset.
class CoordinatorAutoSaveTest : public CoordinatorFixture {
protected:
    // Builds a new coordinator and destroys the one before, so a reference from an earlier call is
    // dead afterwards.
    NativeCloudSyncCoordinator& makeWithPreference(bool newScriptsInCloud)
    {
        preferences.setNewScriptsUseAutoSave(newScriptsInCloud);
        auto deps = dependencies();
        deps.preferences = &preferences;
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(std::move(deps));
        return *coordinator;
    }

    // Each of these three is built from the one above it, so their order matters.
    QTemporaryDir settingsFolder;
    Defaults defaults{settingsFolder.filePath(u"defaults.ini"_s)};
    NativeCloudSyncPreferences preferences{defaults};
};

} // namespace

TEST_F(CoordinatorAutoSaveTest, ANewScriptStartsInTheCloudOnlyWhenWantedAndPossible)
{
    struct Case {
        const char* name;
        bool preference;
        std::optional<QString> folder;
        bool asked;
        bool locked;
        bool token;
        bool inCloud;
    };
    // The preference, a cloud folder or an explicit request is enough by itself, as rows two to
    // four show. A locked account or a missing token overrules them: the last two rows have both
    // the preference and the request set and still expect no cloud script.
    const Case cases[] = {
        {"preference off", false, std::nullopt, false, false, true, false},
        {"preference on", true, std::nullopt, false, false, true, true},
        {"a cloud folder", false, u"folder-7"_s, false, false, true, true},
        {"asked for the cloud", false, std::nullopt, true, false, true, true},
        {"locked", true, std::nullopt, true, true, true, false},
        {"no sign-in stored", true, std::nullopt, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        locked = c.locked;
        if (c.token)
            credentials->setToken(u"test-token"_s);
        else
            (void)credentials->deleteSessionToken();
        NativeCloudSyncCoordinator& coordinator = makeWithPreference(c.preference);
        // The recorder is shared by all the cases, so without this the count of one event below
        // would include earlier ones.
        analytics.events.clear();

        ScreenplayDocument* document = coordinator.createScript(u"Untitled Screenplay"_s, c.folder, c.asked);

        // Where the cloud is not possible the answer is null, not a script stored elsewhere.
        EXPECT_EQ(document != nullptr, c.inCloud);
        if (!document)
            continue;
        EXPECT_EQ(document->storage(), NativeScriptStorage::Cloud);
        // store() makes a new store on the account's folder, so this reads what createScript()
        // saved and not the coordinator's own objects.
        const auto record = store()->record(document->model().id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->folderId, c.folder);
        // The wrapped key must use the URL-safe base64 alphabet without padding; these three
        // characters belong to the standard form.
        EXPECT_FALSE(record->wrappedDek.contains(u'+') || record->wrappedDek.contains(u'/')
                     || record->wrappedDek.contains(u'='));
        ASSERT_EQ(analytics.events.size(), 1);
        EXPECT_EQ(analytics.events[0].first, u"editor_opened"_s);
        EXPECT_EQ(analytics.events[0].second.value(u"source"_s).text, u"new"_s);
    }
}

TEST_F(CoordinatorAutoSaveTest, TheQuestionsComeFirstAndCancellingMovesNothing)
{
    NativeCloudSyncCoordinator& coordinator = makeWithPreference(false);
    ScreenplayDocument* local = documents->makeDocument();
    local->setInitialModel(script(u"local-script"_s));
    ScreenplayDocument* cloud = openCloudScript(script());
    // The presenter answers inside present(), so both refusals are complete when the calls return
    // and no waiting is needed.
    presenter.confirm = false;

    coordinator.turnOnAutoSave(*local);
    coordinator.turnOffAutoSave(*cloud);

    ASSERT_EQ(presenter.alerts.size(), 2);
    EXPECT_EQ(presenter.alerts[0], NativeAutoSaveConfirmation::turningOn(u"Harbour"_s, false));
    EXPECT_EQ(presenter.alerts[1], NativeAutoSaveConfirmation::turningOff(u"Harbour"_s));
    EXPECT_EQ(local->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(cloud->storage(), NativeScriptStorage::Cloud);

    // Confirming the turn-off but cancelling the save panel leaves the script in the cloud.
    presenter.confirm = true;
    // The presenter's save panel answers with no path, which is a cancel. That must not count as
    // an error, and this question brings the alerts to three.
    coordinator.turnOffAutoSave(*cloud);
    EXPECT_EQ(cloud->storage(), NativeScriptStorage::Cloud);
    EXPECT_TRUE(presenter.errors.isEmpty());

    // Signed out, the switch is hidden and nothing is asked.
    signedIn = false;
    coordinator.turnOnAutoSave(*local);
    // Still three: the signed-out call added none.
    EXPECT_EQ(presenter.alerts.size(), 3);
}

TEST_F(CoordinatorAutoSaveTest, OpeningAnOpenScriptOnlyBringsItForwardAndALockedOneFails)
{
    NativeCloudSyncCoordinator& coordinator = makeWithPreference(false);
    openCloudScript(script());

    const auto again = run(coordinator.open(documentId));

    EXPECT_TRUE(again);
    EXPECT_EQ(presenter.broughtForward, 1);
    // An `editor_opened` event would show that the script had been opened a second time.
    EXPECT_TRUE(analytics.events.isEmpty());
    locked = true;
    // A different id, one that is not open, so the call cannot end by bringing a window forward
    // and has to meet the missing key.
    const auto lockedOpen = run(coordinator.open(u"0c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5"_s));
    ASSERT_FALSE(lockedOpen);
    ASSERT_TRUE(lockedOpen.error().as<NativeCloudScriptSyncError>());
    EXPECT_EQ(lockedOpen.error().as<NativeCloudScriptSyncError>()->errorDescription(),
              u"Unlock your scripts on this computer to save to Quirewell Cloud."_s);
}
