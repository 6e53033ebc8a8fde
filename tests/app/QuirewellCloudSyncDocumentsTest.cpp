#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocumentController.h"

#include <gtest/gtest.h>

// The cloud coordinator lives as long as the application's assembly; the documents controller goes when
// the application lets its scripts go, and is made afresh on next use. The coordinator must never reach
// a controller that is gone, and must reach the one made next.
TEST(QuirewellCloudSyncDocuments, TheCoordinatorFollowsEachDocumentsControllerTheApplicationMakes)
{
    QuirewellAssembly assembly;
    QuirewellDocuments& documents = assembly.documents();
    NativeCloudSyncCoordinator& coordinator = assembly.cloudSync().coordinator();
    ScreenplayDocumentController* first = &documents.controller();
    EXPECT_EQ(coordinator.dependencies().documents.data(), first);

    documents.release();
    EXPECT_EQ(coordinator.dependencies().documents.data(), nullptr);
    // What reads the open documents (a signed-in account resuming its shared windows) finds none.
    coordinator.sharedAccountSignedIn(QStringLiteral("ada"));
    EXPECT_TRUE(coordinator.sharedWindows().isEmpty());

    ScreenplayDocumentController* second = &documents.controller();
    EXPECT_EQ(coordinator.dependencies().documents.data(), second);
    coordinator.sharedAccountSignedIn(QStringLiteral("ada"));
    documents.release();
}

// Script windows ask the assembly about AutoSave: a computer with no coordinator yet hides it, and once the
// cloud sync has made its coordinator the windows ask that one.
TEST(QuirewellCloudSyncDocuments, TheWindowsAskTheCoordinatorOnceTheCloudSyncMadeIt)
{
    QuirewellAssembly assembly;
    EXPECT_EQ(assembly.autoSaveCoordinating().autoSaveAvailability(NativeScriptStorage::ThisComputer),
              NativeAutoSaveAvailability::hidden());

    NativeCloudSyncCoordinator& coordinator = assembly.cloudSync().coordinator();

    EXPECT_EQ(&assembly.autoSaveCoordinating(), &coordinator);
}
