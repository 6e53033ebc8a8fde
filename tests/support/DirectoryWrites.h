#pragma once

#include <QString>
#include <QStringList>

// The names of the files written into one folder since the watch began, in the order the kernel told
// them, however briefly each file stayed: a copy written and removed between two looks is still seen.
// A name counts once it is made, written whole or moved in (a write finished by a rename or a link).
class DirectoryWrites {
public:
    explicit DirectoryWrites(const QString& folder);
    ~DirectoryWrites();
    DirectoryWrites(const DirectoryWrites&) = delete;
    DirectoryWrites& operator=(const DirectoryWrites&) = delete;

    bool isWatching() const { return m_watch >= 0; }
    // Every name written so far (reads what the kernel has queued first).
    QStringList names();

private:
    int m_fd = -1;
    int m_watch = -1;
    QStringList m_names;
};
