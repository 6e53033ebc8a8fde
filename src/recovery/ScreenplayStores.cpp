/*
 * Builds both stores under one root folder, giving the launch id to the recovery store alone, as
 * the version store's constructor takes only its folder.
 */
#include "recovery/ScreenplayStores.h"

#include "platform/PrivateFiles.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"

QString ScreenplayStores::defaultDirectory()
{
    return applicationDataFolder();
}

ScreenplayStores ScreenplayStores::inFolder(const QString& root, const QUuid& launchID)
{
    return {std::make_shared<ScreenplayRecoveryStore>(root + QStringLiteral("/Recovery"), launchID),
            std::make_shared<ScreenplayVersionStore>(root + QStringLiteral("/Versions"))};
}
