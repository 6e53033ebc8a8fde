/*
 * Holds the run-wide sets of script ids for take-ins and follows, the notice texts, and the
 * construction of the sharing object.
 */
#include "cloud/sharing/NativeCloudSharing.h"

QSet<QString>& NativeStrandedImports::running()
{
    // Created on the first call and returned by reference, so callers all change the same set, and
    // it outlasts any one sharing object.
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
    return QStringLiteral(
        "Changes from before this script was shared are kept on this computer until you can edit it.");
}

QString NativeCloudSharing::keptForNow()
{
    return QStringLiteral("Some changes from before this script was shared are kept on this computer for now.");
}

QString NativeCloudSharing::bothVersions()
{
    return QStringLiteral("Some lines changed in two places, so both versions are kept for you to choose.");
}

QString NativeCloudSharing::takenIn()
{
    return QStringLiteral("Changes from before this script was shared are in it now.");
}

// Shares ownership of the host, which therefore lives at least as long as this object.
NativeCloudSharing::NativeCloudSharing(std::shared_ptr<CloudSharingHost> host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{}

NativeCloudSharing::~NativeCloudSharing() = default;
