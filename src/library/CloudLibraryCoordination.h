#pragma once

#include "document/NativeAutoSaveAvailability.h"

#include <QString>

#include <functional>
#include <optional>

class NativeCloudSyncCoordinator;

// What the library window asks of the cloud sync coordinator and of the application around it. Each
// hook is optional: an empty one does nothing (and availability reads as signed out), so a window
// without a coordinator still lists and opens what it can. Main thread only.
struct CloudLibraryCoordination {
    // AutoSave availability for scripts stored on this computer: decides whether a new cloud script or
    // folder may be made now, or the writer is sent to unlock or sign in first.
    std::function<NativeAutoSaveAvailability()> autoSaveAvailability;
    // Makes, seals and opens a new cloud script in the folder (none: Unfiled), asked for the cloud.
    std::function<void(const QString& title, const std::optional<QString>& folderId)> createScript;
    // Brings a cloud script to a file on this computer, with the coordinator's own confirmations.
    std::function<void(const QString& documentId)> moveCloudScriptToThisComputer;
    // Opens a script file and moves it to the cloud.
    std::function<void(const QString& path)> moveFileToCloud;
    // Whether the library window is on screen wanting shared scripts live; the coordinator starts or
    // stops its live updates on a change.
    std::function<void(bool)> setLibraryShowsShared;
    // Uploads the waiting saves of every cloud script.
    std::function<void()> replay;
    // The update controller: whether a check the writer asks for can start, and starting it.
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
    // Records a usage event whose one property is a member value.
    std::function<void(const QString& event, const QString& property, const QString& member)> capture;

    // The hooks over the application's coordinator (none: every hook empty); the update check and the
    // usage event are left for the caller to fill.
    static CloudLibraryCoordination of(NativeCloudSyncCoordinator* coordinator);

    NativeAutoSaveAvailability availability() const
    {
        return autoSaveAvailability ? autoSaveAvailability() : NativeAutoSaveAvailability::hidden();
    }
    // The check of a needs-update row and of "Check for Updates…": the event, then the check, only when
    // one can start.
    void checkForUpdatesAsked() const
    {
        if (!canCheckForUpdates || !checkForUpdates || !canCheckForUpdates())
            return;
        if (capture)
            capture(QStringLiteral("update_check_started"), QStringLiteral("source"), QStringLiteral("app_menu"));
        checkForUpdates();
    }
};
