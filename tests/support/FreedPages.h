#pragma once

// Pages the C library's allocator holds free between live blocks, as a burst of work leaves them: made on
// a thread of its own (an arena of its own, as an engine's or a pool's thread has), with a small block kept
// after each freed one, so that no two freed blocks join and none lies at the arena's top, where freeing
// alone would give it back.

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Whether the C library's own allocator serves this program: under the address sanitizer its allocator
// takes malloc and free, holds freed blocks in quarantine and gives nothing back on a trim.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool freedPagesMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool freedPagesMeasurable = false;
#else
inline constexpr bool freedPagesMeasurable = true;
#endif
#else
inline constexpr bool freedPagesMeasurable = true;
#endif

// About `count` × 16 KiB freed between live blocks, written to first so that they are resident; the small
// blocks between them are freed with this object.
class FreedPages {
public:
    explicit FreedPages(int count)
    {
        m_kept.reserve(count);
        std::thread([this, count] {
            std::vector<void*> freed;
            freed.reserve(count);
            for (int i = 0; i < count; ++i) {
                void* block = std::malloc(16 * 1024);
                std::memset(block, 1, 16 * 1024);
                freed.push_back(block);
                m_kept.push_back(std::malloc(64));
            }
            for (void* block : freed)
                std::free(block);
        }).join();
    }
    ~FreedPages()
    {
        for (void* block : m_kept)
            std::free(block);
    }
    FreedPages(const FreedPages&) = delete;
    FreedPages& operator=(const FreedPages&) = delete;

    // Resident anonymous memory of this process, in KiB (smaps_rollup's "Anonymous").
    static qint64 anonymousKiB()
    {
        QFile file(QStringLiteral("/proc/self/smaps_rollup"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& row : file.readAll().split('\n')) {
            if (row.startsWith("Anonymous:"))
                return row.mid(10).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

private:
    std::vector<void*> m_kept;
};
