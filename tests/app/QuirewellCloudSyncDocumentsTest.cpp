#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocumentController.h"

#include <gtest/gtest.h>

// The cloud coordinator lives as long as the process; the application's documents controller goes when
// the application ends (each application of a test run makes its own). The coordinator must never reach
// a controller that is gone, and must reach the one made next.
TEST(QuirewellCloudSyncDocuments, TheCoordinatorFollowsEachDocumentsControllerTheApplicationMakes)
{
    QuirewellDocuments& documents = QuirewellDocuments::shared();
    NativeCloudSyncCoordinator& coordinator = QuirewellCloudSync::shared().coordinator();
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
