/*
 * Turns the kind of a sync error into the sentence shown to the writer, using the stored message
 * alone for one kind and inside a fixed sentence for another.
 */
#include "cloud/sync/NativeCloudScriptSyncError.h"

QString NativeCloudScriptSyncError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unavailable:
        return m_message;
    case Kind::locked:
        return QStringLiteral("Unlock your scripts on this computer to save to Quirewell Cloud.");
    case Kind::notInCloud:
        return QStringLiteral("This script isn't in Quirewell Cloud.");
    case Kind::rolledBack:
        return QStringLiteral("Quirewell Cloud sent an older copy than this computer has. Your changes are kept here.");
    case Kind::damagedNotKept:
        return QStringLiteral("The copy in Quirewell Cloud is damaged and couldn't be kept on this computer, so it "
                              "wasn't saved over. %1 Your changes are kept here.")
            .arg(m_message);
    }
    // Reached only by a value outside the enum: without a default case, a compiler can warn when a
    // new kind has no text.
    return {};
}
