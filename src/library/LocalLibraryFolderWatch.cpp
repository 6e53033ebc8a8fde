#include "library/LocalLibraryFolderWatch.h"

#include "library/LocalDocumentLibrary.h"

#include <QFileSystemWatcher>

LocalLibraryFolderWatch::LocalLibraryFolderWatch(LocalDocumentLibrary& library, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_watcher(new QFileSystemWatcher(this))
{
    // Each change rescans; refreshes that overlap publish only the newest.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (m_watching)
            m_library.refresh();
    });
    // The folder may be found (or made again) by a later refresh.
    connect(&m_library, &LocalDocumentLibrary::documentsChanged, this, &LocalLibraryFolderWatch::follow);
}

LocalLibraryFolderWatch::~LocalLibraryFolderWatch() = default;

void LocalLibraryFolderWatch::setWatching(bool watching)
{
    m_watching = watching;
    follow();
}

QString LocalLibraryFolderWatch::watchedFolder() const
{
    const QStringList folders = m_watcher->directories();
    return folders.isEmpty() ? QString() : folders.first();
}

void LocalLibraryFolderWatch::follow()
{
    const QString wanted = m_watching ? m_library.libraryPath().value_or(QString()) : QString();
    // A folder removed and made again is watched again: the watcher drops a path that went away.
    const QString watched = watchedFolder();
    if (watched == wanted)
        return;
    if (!watched.isEmpty())
        m_watcher->removePath(watched);
    if (!wanted.isEmpty())
        m_watcher->addPath(wanted);
}
