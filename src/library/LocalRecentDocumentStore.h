#pragma once

#include <QString>
#include <QStringList>

class Defaults;

// The script files the writer opened recently, newest first, kept in the defaults as a list of
// paths. Safe from any thread (the defaults are).
namespace LocalRecentDocumentStore {

inline constexpr auto key = "quirewell.localLibrary.recentDocumentPaths.v1";
inline constexpr int maximumCount = 60;

// The stored paths, standardized, in stored order; neither filtered nor checked for existence. A
// missing or unreadable value is an empty list.
QStringList paths(const Defaults& defaults);

// Puts a script file first in the stored list, without repeating it, and keeps the newest 60: the file the
// path leads to (through symbolic links; LocalDocumentItem::fileLedTo), so that a file opened through a link
// is the same row as the file itself. A file whose extension is not a script format's (a PDF or Word file)
// is not recorded. Paths stored before, links among them, stay as they are: the library's listing takes
// each to its file.
void record(const QString& path, Defaults& defaults);

} // namespace LocalRecentDocumentStore
