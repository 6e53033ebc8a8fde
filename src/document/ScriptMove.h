#pragma once

#include "document/ScriptStorage.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

// A script's move between this computer and the cloud, as its document takes it up
// (ScreenplayDocument::moveStorage): the storage it lives in next, the file it has there and how it stands.
// The mover makes the next storage on the document's storage host; the document only puts it in place.
struct ScriptMove {
    // The storage the script lives in from now on, whose place is where the script lives; none for a file on
    // this computer.
    std::unique_ptr<ScriptStorage> storage;
    // Whether the script keeps the storage it has, which the mover readied for the move (a cloud script made
    // a cloud script again keeps a seal already due); `storage` is then none.
    bool keepsStorage = false;
    // The script's file from now on: one the mover has just written, or empty for none; unset keeps the
    // file it has.
    std::optional<QString> file;
    // Whether a file just written joins the recent files.
    bool recordingRecent = false;
    // Why the script is edited after the move, having nowhere it is kept yet; unedited without one.
    std::optional<QString> notice;

    // Kept by `storage`, without a file of its own: named after its title, unedited.
    static ScriptMove toStorage(std::unique_ptr<ScriptStorage> storage)
    {
        return {std::move(storage), false, QString(), false, std::nullopt};
    }
    // Kept by the storage it has, readied by the mover, without a file of its own: named after its title,
    // unedited.
    static ScriptMove keepingStorage() { return {nullptr, true, QString(), false, std::nullopt}; }
    // Kept in `path` on this computer, just written by the mover: unedited, saved now, with a "saved"
    // version.
    static ScriptMove toFile(QString path, bool recordingRecent)
    {
        return {nullptr, false, std::move(path), recordingRecent, std::nullopt};
    }
    // Out of the cloud with nowhere else to be kept: it stays here as it is, edited, with `notice`.
    static ScriptMove stranded(QString notice) { return {nullptr, false, std::nullopt, false, std::move(notice)}; }
};
