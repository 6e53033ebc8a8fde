#pragma once

#include "document/NativeScriptStorage.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

class DocumentCloudBinding;

// A script's move between this computer and the cloud, as its document takes it up
// (ScreenplayDocument::moveStorage): where it lives next, the file it has there and how it stands.
struct ScriptMove {
    NativeScriptStorage place = NativeScriptStorage::ThisMac;
    // The sync object that keeps the script in the cloud; none on this computer.
    std::shared_ptr<DocumentCloudBinding> cloud;
    // The script's file from now on: one the mover has just written, or empty for none; unset keeps the
    // file it has.
    std::optional<QString> file;
    // Whether a file just written joins the recent files.
    bool recordingRecent = false;
    // Why the script is edited after the move, having nowhere it is kept yet; unedited without one.
    std::optional<QString> notice;

    // Kept in the cloud by `sync`: no file, named after its title, unedited.
    static ScriptMove toCloud(std::shared_ptr<DocumentCloudBinding> sync)
    {
        return {NativeScriptStorage::Cloud, std::move(sync), QString(), false, std::nullopt};
    }
    // Kept in `path` on this computer, just written by the mover: unedited, saved now, with a "saved"
    // version.
    static ScriptMove toFile(QString path, bool recordingRecent)
    {
        return {NativeScriptStorage::ThisMac, nullptr, std::move(path), recordingRecent, std::nullopt};
    }
    // Out of the cloud with nowhere else to be kept: it stays here as it is, edited, with `notice`.
    static ScriptMove stranded(QString notice)
    {
        return {NativeScriptStorage::ThisMac, nullptr, std::nullopt, false, std::move(notice)};
    }
};
