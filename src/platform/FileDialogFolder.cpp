/*
 * Picks a starting folder from two paths shared by the whole process, testing them on each call,
 * so a folder that is missing now is passed over but not forgotten.
 */
#include "platform/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct Folders {
    QString last;
    QString screenplays;
};

Folders& folders()
{
    static Folders shared;
    return shared;
}

bool exists(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

namespace FileDialogFolder {

QString start()
{
    if (exists(folders().last))
        return folders().last;
    if (exists(folders().screenplays))
        return folders().screenplays;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return exists(documents) ? documents : QDir::homePath();
}

void remember(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    // A folder is kept itself, a file gives its parent. Made absolute, the path doesn't shift when
    // the working directory changes.
    folders().last = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
}

void setScreenplayFolder(const QString& folder)
{
    folders().screenplays = folder;
}

QString screenplayFolder()
{
    return exists(folders().screenplays) ? folders().screenplays : start();
}

void reset()
{
    folders() = {};
}

} // namespace FileDialogFolder
