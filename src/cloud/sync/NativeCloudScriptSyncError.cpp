#include "cloud/sync/NativeCloudScriptSyncError.h"

#include "platform/PlatformWords.h"

QString NativeCloudScriptSyncError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unavailable: return m_message;
    case Kind::locked: return withPlatformWords(QStringLiteral("Unlock your scripts on this Mac to save to Quirewell Cloud."));
    case Kind::notInCloud: return QStringLiteral("This script isn't in Quirewell Cloud.");
    case Kind::rolledBack:
        return withPlatformWords(
            QStringLiteral("Quirewell Cloud sent an older copy than this Mac has. Your changes are kept here."));
    case Kind::damagedNotKept:
        return QStringLiteral("The copy in Quirewell Cloud is damaged and couldn't be kept on this computer, so it "
                              "wasn't saved over. %1 Your changes are kept here.")
            .arg(m_message);
    }
    return {};
}
