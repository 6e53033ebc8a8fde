/*
 * Builds the hooks through which the library window reaches the cloud sync coordinator. With no
 * coordinator, of() returns them all empty. With one, each hook it fills tests its weak pointer on
 * every call, so once the coordinator is destroyed the hooks quietly do nothing.
 */
#include "library/CloudLibraryCoordination.h"

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include <QPointer>

CloudLibraryCoordination CloudLibraryCoordination::of(NativeCloudSyncCoordinator* coordinator)
{
    CloudLibraryCoordination hooks;
    if (!coordinator)
        return hooks;
    // The window may outlive the coordinator at quit: every hook holds it weakly.
    QPointer<NativeCloudSyncCoordinator> weak(coordinator);
    // Once the coordinator is gone this gives the same hidden answer as availability() gives for
    // an empty hook, so callers need not tell the two cases apart.
    hooks.autoSaveAvailability = [weak] {
        return weak ? weak->autoSaveAvailability(NativeScriptStorage::ThisComputer)
                    : NativeAutoSaveAvailability::hidden();
    };
    hooks.createScript = [weak](const QString& title, const std::optional<QString>& folderId) {
        if (weak)
            weak->createScript(title, folderId, true);
    };
    hooks.moveCloudScriptToThisComputer = [weak](const QString& documentId) {
        if (weak)
            weak->moveCloudScript(documentId, NativeScriptStorage::ThisComputer);
    };
    hooks.moveFileToCloud = [weak](const QString& path) {
        if (weak)
            weak->moveFile(path, NativeScriptStorage::Cloud);
    };
    hooks.setLibraryShowsShared = [weak](bool shows) {
        // Called on a change only: the live channel starts or stops with it.
        if (!weak)
            return;
        weak->setLibraryShowsShared(shows);
        weak->updateLive();
    };
    hooks.replay = [weak] {
        if (weak)
            weak->replay();
    };
    return hooks;
}
