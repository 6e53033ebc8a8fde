#pragma once

#include "document/ScriptFileStamp.h"

#include <QMutex>
#include <QString>

#include <optional>

// What one document knows of its file on disk, shared by the main thread and the save queue: the stamp of
// the bytes it last read there or wrote there, and the change another program (or another instance of
// this one) made since, once one was found. A save job asks changedElsewhere() just before it writes and
// notes what it wrote after; the window's checks look at statMoved() (one stat) before reading anything.
class ScriptFileOnDisk {
public:
    // The file at `path` holds what the document read or wrote there, as `stamp` says (with its digest, or
    // without one when only its stat is known).
    void note(const QString& path, const ScriptFileStamp& stamp);
    // The document has no file of its own any more.
    void forget();
    // How many times a stamp was noted: a check that read the file compares it before and after.
    quint64 notes() const;
    std::optional<ScriptFileStamp> known() const;

    // Whether the file at `path` now holds other bytes than those noted. False for a path other than the
    // noted one, when nothing is noted and when the file is gone (a save puts it back). A stat that moved
    // over the same bytes is noted as the file's stat. Reads the file when its stat moved: off the main
    // thread only.
    bool changedElsewhere(const QString& path);
    // One stat: whether the file may have changed since it was noted.
    bool statMoved() const;

    // The writer chose to write their version over the change found last (by changedElsewhere, or given):
    // the next save goes ahead, unless the file changes again.
    void overwriteChange();
    void overwriteChange(const ScriptFileStamp& found);
    // True the first time for the change `found`: the writer is asked once about each change when the window
    // comes forward, not again on every return to it (a save asks again).
    bool askOnce(const ScriptFileStamp& found);
    // The same for the change found last by changedElsewhere (a save's).
    bool askOnce();

private:
    mutable QMutex m_lock;
    QString m_path;
    std::optional<ScriptFileStamp> m_known;
    std::optional<ScriptFileStamp> m_found;
    std::optional<ScriptFileStamp> m_asked;
    quint64 m_notes = 0;
};
