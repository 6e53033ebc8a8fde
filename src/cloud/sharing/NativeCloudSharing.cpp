#include "cloud/sharing/NativeCloudSharing.h"

#include "platform/PlatformWords.h"

QSet<QString>& NativeStrandedImports::running()
{
    static QSet<QString> ids;
    return ids;
}

QSet<QString>& NativeSharedFollows::running()
{
    static QSet<QString> ids;
    return ids;
}

QSet<QString>& NativeSharedFollows::waiting()
{
    static QSet<QString> ids;
    return ids;
}

QString NativeCloudSharing::keptUntilEditable()
{
    return withPlatformWords(
        QStringLiteral("Changes from before this script was shared are kept on this Mac until you can edit it."));
}

QString NativeCloudSharing::keptForNow()
{
    return withPlatformWords(
        QStringLiteral("Some changes from before this script was shared are kept on this Mac for now."));
}

QString NativeCloudSharing::bothVersions()
{
    return QStringLiteral("Some lines changed in two places, so both versions are kept for you to choose.");
}

QString NativeCloudSharing::takenIn()
{
    return QStringLiteral("Changes from before this script was shared are in it now.");
}

NativeCloudSharing::NativeCloudSharing(std::shared_ptr<CloudSharingHost> host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
}

NativeCloudSharing::~NativeCloudSharing() = default;
