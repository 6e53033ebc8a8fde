#pragma once

#include <QSet>
#include <QString>

#include <mutex>

// A set of document ids the main thread replaces whole while background tasks test it, so they always
// see the newest listing.
class NativeLockedIds {
public:
    void replace(QSet<QString> ids)
    {
        std::lock_guard guard(m_lock);
        m_ids = std::move(ids);
    }
    QSet<QString> ids() const
    {
        std::lock_guard guard(m_lock);
        return m_ids;
    }
    bool contains(const QString& id) const
    {
        std::lock_guard guard(m_lock);
        return m_ids.contains(id);
    }

private:
    mutable std::mutex m_lock;
    QSet<QString> m_ids;
};
