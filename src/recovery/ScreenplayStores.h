#pragma once

#include <QString>
#include <QUuid>

#include <memory>

class ScreenplayRecoveryStore;
class ScreenplayVersionStore;

// The application's two stores of script copies, the recovery copies and the versions, under the
// application folder ("Recovery" and "Versions"); every other local store of the application makes its
// folder under `defaultDirectory()` too. A plain value: copies share the same stores.
struct ScreenplayStores {
    std::shared_ptr<ScreenplayRecoveryStore> recovery;
    std::shared_ptr<ScreenplayVersionStore> versions;

    // The application folder ("Quirewell" in the user's data folder). Only composes the path.
    static QString defaultDirectory();
    // The stores of the whole application, over `defaultDirectory()`, made on first use with a new launch id.
    static const ScreenplayStores& shared();
    // Stores under `root` ("Recovery" and "Versions" inside it), for one launch.
    static ScreenplayStores inFolder(const QString& root, const QUuid& launchID = QUuid::createUuid());
};
