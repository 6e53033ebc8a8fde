#pragma once

#include <QObject>

class LocalDocumentLibrary;
class QFileSystemWatcher;

// Keeps the library's list of the screenplay folder fresh while the library window is on screen: a file
// copied into the folder, renamed or removed there, by this application or any other, rescans the
// library at once, without waiting for the application to become active again. It follows the folder
// the library's newest refresh found.
class LocalLibraryFolderWatch : public QObject {
    Q_OBJECT

public:
    explicit LocalLibraryFolderWatch(LocalDocumentLibrary& library, QObject* parent = nullptr);
    ~LocalLibraryFolderWatch() override;

    void setWatching(bool watching);
    bool isWatching() const { return m_watching; }
    // The folder watched now; empty while not watching or before the folder is known.
    QString watchedFolder() const;

private:
    void follow();

    LocalDocumentLibrary& m_library;
    QFileSystemWatcher* m_watcher = nullptr;
    bool m_watching = false;
};
