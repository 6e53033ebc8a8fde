/*
 * Looks a text up under the lock, derives a missing name with the lock released, then locks again
 * to store it.
 */
#include "layout/scriptassist/CueNameMemo.h"

CueNameMemo::CueNameMemo(std::function<QString(const QString&)> work)
    : m_work(std::move(work))
{}

QString CueNameMemo::name(const QString& text)
{
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_names.constFind(text);
        if (found != m_names.cend())
            return *found;
    }
    const QString result = m_work(text);
    const QMutexLocker locker(&m_lock);
    // Checked before the insertion, so the map holds at most `capacity` entries afterwards.
    if (m_names.size() >= capacity)
        m_names.clear();
    m_names.insert(text, result);
    return result;
}

qsizetype CueNameMemo::count() const
{
    const QMutexLocker locker(&m_lock);
    return m_names.size();
}
