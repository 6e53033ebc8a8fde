#pragma once

#include "library/ScreenplayFileFormat.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// One script file as the library lists it.
struct LocalDocumentItem {
    enum class Source {
        library,  // found in the screenplay folder
        external, // opened recently from elsewhere, and not found by the folder listing
    };

    ScreenplayFileFormat format = ScreenplayFileFormat::quirewell;
    // The file's standardized path (absolute, with "." and ".." resolved); it identifies the item.
    QString path;
    // The file's content modification time; distantPast() when the file system gave none.
    QDateTime modifiedAt;
    Source source = Source::library;
    // The file name without its last extension: "Pilot.rev.fdx" is titled "Pilot.rev".
    QString title;

    QUrl url() const { return QUrl::fromLocalFile(path); }

    // A path made absolute (against the working folder) with "." and ".." resolved; symbolic links
    // are kept as they are. Files are compared by this form.
    static QString standardizedPath(const QString& path);
    // The file a path leads to, through any symbolic links on the way (QFileInfo::canonicalFilePath), so that
    // one file is one row whatever path names it; a path that leads to no file, or to one without a script
    // format's extension, standardized as it is. Asks the file system.
    static QString fileLedTo(const QString& path);

    // The time that stands for "no modification time": 1 January of year 1, UTC.
    static QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

    friend bool operator==(const LocalDocumentItem&, const LocalDocumentItem&) = default;
};
