#include "recovery/ScreenplayStores.h"

#include "platform/PrivateFiles.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"

QString ScreenplayStores::defaultDirectory()
{
    return applicationDataFolder();
}

const ScreenplayStores& ScreenplayStores::shared()
{
    // Never released: the application flushes both stores before it quits, and their queues must outlive
    // every static that might still queue work.
    static const ScreenplayStores* const stores = new ScreenplayStores(inFolder(defaultDirectory()));
    return *stores;
}

ScreenplayStores ScreenplayStores::inFolder(const QString& root, const QUuid& launchID)
{
    return {std::make_shared<ScreenplayRecoveryStore>(root + QStringLiteral("/Recovery"), launchID),
            std::make_shared<ScreenplayVersionStore>(root + QStringLiteral("/Versions"))};
}
