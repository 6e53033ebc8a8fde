#pragma once

#include <QString>
#include <QUuid>

#include <memory>

class ScreenplayRecoveryStore;
class ScreenplayVersionStore;

// The two stores of script copies, the recovery copies and the versions, of one launch: the application's
// are under the application folder ("Recovery" and "Versions"), and every other local store of the
// application makes its folder under `defaultDirectory()` too. A plain value: copies share the same stores.
struct ScreenplayStores {
    std::shared_ptr<ScreenplayRecoveryStore> recovery;
    std::shared_ptr<ScreenplayVersionStore> versions;

    // The application folder ("Quirewell" in the user's data folder). Only composes the path.
    static QString defaultDirectory();
    // The stores of the application, over `defaultDirectory()`, with a new launch id.
    static ScreenplayStores application() { return inFolder(defaultDirectory()); }
    // Stores under `root` ("Recovery" and "Versions" inside it), for one launch.
    static ScreenplayStores inFolder(const QString& root, const QUuid& launchID = QUuid::createUuid());
};
