/*
 * Turns a library source into its text tag and back; both directions share folderPrefix, so a tag
 * written by one is understood by the other.
 */
#include "library/LibrarySource.h"

namespace {
const QString folderPrefix = QStringLiteral("folder:");
}

QString LibrarySource::tag() const
{
    switch (kind) {
    case Kind::local:
        return QStringLiteral("local");
    case Kind::cloud:
        return QStringLiteral("cloud");
    case Kind::unfiled:
        return QStringLiteral("unfiled");
    case Kind::folder:
        return folderPrefix + folderId;
    case Kind::sharedWithYou:
        return QStringLiteral("sharedWithYou");
    }
    return {};
}

std::optional<LibrarySource> LibrarySource::fromTag(const QString& tag)
{
    if (tag == QLatin1StringView("local"))
        return local();
    if (tag == QLatin1StringView("cloud"))
        return cloud();
    if (tag == QLatin1StringView("unfiled"))
        return unfiled();
    if (tag == QLatin1StringView("sharedWithYou"))
        return sharedWithYou();
    // "folder:12" becomes the folder with id "12"; a bare "folder:" becomes a folder with an empty
    // id. Unknown tags give no source.
    if (tag.startsWith(folderPrefix))
        return folder(tag.mid(folderPrefix.size()));
    return std::nullopt;
}
