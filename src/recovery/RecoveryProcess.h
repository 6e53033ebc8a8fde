#pragma once

#include <QString>

#include <optional>

// Who wrote a recovery copy: the process id with what makes it unique on this machine, the program it ran
// and the moment it started (both from /proc) and the boot it ran in. A process id alone is not enough:
// ids are reused, and a reused id must never make a crashed launch look alive, which would hide its work.
struct RecoveryProcess {
    qint32 processID = 0;
    QString executable; // the program's path, as /proc/<pid>/exe links to it
    QString startTime;  // clock ticks after boot at which the process started (/proc/<pid>/stat, field 22)
    QString bootID;     // /proc/sys/kernel/random/boot_id

    // The running process.
    static RecoveryProcess current();
    // What /proc says of the process with this id now, or nothing when it is gone or cannot be read.
    static std::optional<RecoveryProcess> find(qint32 processID);

    // Whether `recorded` is another process of this program that still runs: the same id, program, start
    // and boot. Unknown counts as not running, and so does this very process.
    static bool isQuirewellRunning(const RecoveryProcess& recorded);

    friend bool operator==(const RecoveryProcess&, const RecoveryProcess&) = default;
};
