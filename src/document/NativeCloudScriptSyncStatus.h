#pragma once

#include <QString>

// The published status of a cloud script's sync object, with the short label and the longer explanation
// that the window shows for it.
struct NativeCloudScriptSyncStatus {
    enum class Kind {
        Failed,
        Saved,
        Saving,
        Offline,
        Retrying,
        SignedOut,
        Locked,
        NeedsUpdate,
        Removed
    };

    Kind kind = Kind::Saved;
    QString message; // what failed, for `Failed`

    static NativeCloudScriptSyncStatus failed(QString message) { return {Kind::Failed, std::move(message)}; }

    QString label() const;
    QString detail() const;

    friend bool operator==(const NativeCloudScriptSyncStatus&, const NativeCloudScriptSyncStatus&) = default;
};
