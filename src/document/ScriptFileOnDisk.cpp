/*
 * Remembers the stamp of the file as the document last noted it and checks the disk against that.
 * changedElsewhere() compares the stat first and the bytes' digest after, and keeps a difference
 * in m_found, which overwriteChange() makes the noted stamp and askOnce() records as asked about.
 * m_lock guards the fields but is let go while the disk is looked at, so m_notes tells whether a
 * stamp was noted or forgotten meanwhile.
 */
#include "document/ScriptFileOnDisk.h"

#include "model/ScriptFileLimits.h"
#include "platform/BoundedFileRead.h"
#include "platform/MainThread.h"

void ScriptFileOnDisk::note(const QString& path, const ScriptFileStamp& stamp)
{
    QMutexLocker locker(&m_lock);
    m_path = path;
    m_known = stamp;
    m_found.reset();
    ++m_notes;
}

void ScriptFileOnDisk::forget()
{
    QMutexLocker locker(&m_lock);
    m_path.clear();
    m_known.reset();
    m_found.reset();
    // note() leaves m_asked alone, so a change already asked about stays so until the file is
    // forgotten.
    m_asked.reset();
    ++m_notes;
}

quint64 ScriptFileOnDisk::notes() const
{
    QMutexLocker locker(&m_lock);
    return m_notes;
}

std::optional<ScriptFileStamp> ScriptFileOnDisk::known() const
{
    QMutexLocker locker(&m_lock);
    return m_known;
}

bool ScriptFileOnDisk::changedElsewhere(const QString& path)
{
    expectOffMainThread("comparing a script file with what was saved");
    QMutexLocker locker(&m_lock);
    while (true) {
        if (!m_known || path != m_path)
            return false;
        const ScriptFileStamp known = *m_known;
        const quint64 notes = m_notes;
        // The file is read without the lock held: a long read must not hold up the main thread's checks.
        locker.unlock();
        std::optional<ScriptFileStamp> now = ScriptFileStamp::of(path);
        if (!now || now->sameStat(known))
            return false;
        if (auto bytes = readBoundedFile(path, maximumScriptFileBytes))
            now->digest = ScriptFileStamp::digestOf(*bytes);
        // Locked again before either way on: the next round reads m_known and m_path, and the
        // lines below write the stamps.
        locker.relock();
        if (m_notes != notes)
            continue; // noted meanwhile: compare with what is noted now
        // Taking the new stat lets the next check stop at the stat instead of reading the same
        // bytes again.
        if (now->sameBytes(known)) {
            m_known = *now;
            return false;
        }
        m_found = *now;
        return true;
    }
}

bool ScriptFileOnDisk::statMoved() const
{
    QMutexLocker locker(&m_lock);
    const std::optional<ScriptFileStamp> known = m_known;
    const QString path = m_path;
    locker.unlock();
    if (!known)
        return false;
    const std::optional<ScriptFileStamp> now = ScriptFileStamp::of(path);
    return now && !now->sameStat(*known);
}

void ScriptFileOnDisk::overwriteChange()
{
    QMutexLocker locker(&m_lock);
    // The exchange empties m_found, so a second call without a new find changes nothing.
    if (m_found)
        m_known = *std::exchange(m_found, std::nullopt);
}

void ScriptFileOnDisk::overwriteChange(const ScriptFileStamp& found)
{
    QMutexLocker locker(&m_lock);
    m_known = found;
    m_found.reset();
}

bool ScriptFileOnDisk::askOnce(const ScriptFileStamp& found)
{
    QMutexLocker locker(&m_lock);
    if (m_asked && m_asked->sameStat(found))
        return false;
    m_asked = found;
    return true;
}

bool ScriptFileOnDisk::askOnce()
{
    QMutexLocker locker(&m_lock);
    if (!m_found || (m_asked && m_asked->sameStat(*m_found)))
        return false;
    m_asked = m_found;
    return true;
}
