#pragma once

// A change log in memory that several engines share, for tests of members working at once, and a member's
// way to it that the test can cut or hold back.

#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedTransport.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// One change log that every member posts to; each member reaches it through a transport of its own, which
// posts as that member. A batch id posted again is answered with its first number.
class SharedChangeRelay {
public:
    class Member final : public NativeSharedTransport {
    public:
        Member(SharedChangeRelay& relay, QString userId)
            : m_relay(relay)
            , m_userId(std::move(userId))
        {}

        Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            co_return std::optional<NativeSharedSnapshotRow>(m_relay.m_snapshot);
        }
        Task<NativeSharedChangesPage> changes(QString, qint64 after) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            NativeSharedChangesPage page;
            page.lastSeq = m_relay.m_rows.size();
            page.snapshotRevision = 1;
            for (qsizetype n = after; n < m_relay.m_rows.size() && page.changes.size() < 50; ++n)
                page.changes.append(m_relay.m_rows[n]);
            co_return page;
        }
        Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload upload) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            if (const auto seq = m_relay.m_batches.value(upload.batchId))
                co_return NativePostedChange{seq, true};
            const qint64 seq = m_relay.m_rows.size() + 1;
            m_relay.m_rows.append({seq, m_userId, upload.generation, upload.ct});
            m_relay.m_batches.insert(upload.batchId, seq);
            co_return NativePostedChange{seq, false};
        }
        Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
        {
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        }
        Task<void> rotate(QString, NativeRotationUpload) const override
        {
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        }

    private:
        SharedChangeRelay& m_relay;
        QString m_userId;
    };

    explicit SharedChangeRelay(NativeSharedSnapshotRow snapshot)
        : m_snapshot(std::move(snapshot))
    {}

    QList<NativeSharedChangeRow> rows() const
    {
        std::lock_guard lock(m_lock);
        return m_rows;
    }

private:
    mutable std::mutex m_lock;
    NativeSharedSnapshotRow m_snapshot;
    QList<NativeSharedChangeRow> m_rows;
    QHash<QString, qint64> m_batches;
};

// The relay as one writer reaches it: cut (every call answers 503), or showing only the first rows.
class CutRelayMember final : public NativeSharedTransport {
public:
    CutRelayMember(SharedChangeRelay& relay, const QString& userId)
        : m_member(relay, userId)
    {}

    std::atomic<bool> cut = false;
    // Rows past this number are not yet delivered to this writer; none: every row is.
    std::atomic<qint64> reach = -1;

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString id) const override
    {
        if (cut)
            co_return unavailable();
        auto asking = m_member.snapshot(id);
        auto answer = co_await asking;
        co_return answer;
    }
    Task<NativeSharedChangesPage> changes(QString id, qint64 after) const override
    {
        if (cut)
            co_return unavailable();
        auto asking = m_member.changes(id, after);
        auto page = co_await asking;
        if (page && reach >= 0) {
            page->lastSeq = std::min<qint64>(page->lastSeq, std::max<qint64>(reach, after));
            page->changes.erase(std::remove_if(page->changes.begin(), page->changes.end(),
                                               [this](const NativeSharedChangeRow& row) { return row.seq > reach; }),
                                page->changes.end());
        }
        co_return page;
    }
    Task<NativePostedChange> postChange(QString id, NativeSharedChangeUpload upload) const override
    {
        if (cut)
            co_return unavailable();
        auto posting = m_member.postChange(id, upload);
        auto posted = co_await posting;
        co_return posted;
    }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override { co_return unavailable(); }
    Task<void> rotate(QString, NativeRotationUpload) const override { co_return unavailable(); }

private:
    static std::unexpected<NativeAnyError> unavailable()
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::server(503)));
    }
    SharedChangeRelay::Member m_member;
};

} // namespace
