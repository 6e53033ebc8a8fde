/*
 * Turns a sync status into its two texts, each chosen by its own switch over the kind. Only a
 * failure's longer text comes from the status itself; the others are fixed English, outside
 * translation. A new kind needs a case in both switches, or its text comes out empty.
 */
#include "document/NativeCloudScriptSyncStatus.h"

QString NativeCloudScriptSyncStatus::label() const
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a kind added without a label.
    switch (kind) {
    case Kind::Failed:
        return QStringLiteral("Not saved to Quirewell Cloud");
    case Kind::Saved:
        return QStringLiteral("Saved to Quirewell Cloud");
    case Kind::Saving:
        return QStringLiteral("Saving\u2026");
    case Kind::Offline:
        return QStringLiteral("Offline: changes will sync");
    case Kind::Retrying:
        return QStringLiteral("Not saved yet: trying again");
    case Kind::SignedOut:
        return QStringLiteral("Sign in to sync");
    case Kind::Locked:
        return QStringLiteral("Unlock to sync");
    case Kind::NeedsUpdate:
        return QStringLiteral("Update Quirewell to sync");
    case Kind::Removed:
        return QStringLiteral("Not in Quirewell Cloud");
    }
    // Reached only when `kind` holds none of the enumerators.
    return {};
}

QString NativeCloudScriptSyncStatus::detail() const
{
    switch (kind) {
    case Kind::Failed:
        // Passed on unchanged, so a failure made with an empty message has no explanation, while
        // label() still says that the script is not saved.
        return message;
    case Kind::Saved:
        return QStringLiteral("Every change is in Quirewell Cloud, encrypted so only you can read it.");
    case Kind::Saving:
        return QStringLiteral("Your latest changes are on their way to Quirewell Cloud.");
    case Kind::Offline:
        return QStringLiteral("Your changes are kept safe on this computer, encrypted, and go to Quirewell Cloud when "
                              "you're back online.");
    case Kind::Retrying:
        return QStringLiteral("Quirewell Cloud didn't take the last change. Your changes are kept safe on this "
                              "computer, and Quirewell tries again shortly.");
    case Kind::SignedOut:
        return QStringLiteral("Your changes are kept safe on this computer. Sign in to send them to Quirewell Cloud.");
    case Kind::Locked:
        return QStringLiteral("Unlock your scripts on this computer to keep saving to Quirewell Cloud. Your changes "
                              "are kept here meanwhile.");
    case Kind::NeedsUpdate:
        return QStringLiteral("This version of Quirewell can't save to Quirewell Cloud any more. Your changes are "
                              "kept on this computer.");
    case Kind::Removed:
        return QStringLiteral("This script was removed from Quirewell Cloud. It's still in this window.");
    }
    return {};
}
