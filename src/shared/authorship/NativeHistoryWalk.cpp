#include "shared/authorship/NativeHistoryWalk.h"

#include "shared/model/SharedAutomergeError.h"

#include <QSet>

#include <limits>
#include <queue>
#include <vector>

namespace {

SharedModelError unknownHeads()
{
    return SharedModelError(SharedAutomergeError::of(SharedAutomergeError::Kind::unknownHeads));
}

enum Reach : quint8 {
    fromDocument = 1, // an ancestor of (or one of) the document's heads
    fromHeads = 2,    // an ancestor of (or one of) the heads asked about
};

struct Queued {
    quint64 startOp = 0;
    AutomergeChangeHash hash;
};
struct EarlierStart {
    bool operator()(const Queued& a, const Queued& b) const { return a.startOp < b.startOp; }
};

} // namespace

NativeHistoryWalk::NativeHistoryWalk(AutomergeDocument& doc)
    : m_doc(doc)
{}

SharedResult<NativeHistoryWalk::Links> NativeHistoryWalk::links(const AutomergeChangeHash& hash)
{
    if (auto found = m_links.constFind(hash); found != m_links.cend())
        return *found;
    auto change = m_doc.changeMetadata(hash);
    if (!change)
        return std::unexpected(SharedModelError(change.error()));
    if (!*change)
        return std::unexpected(unknownHeads());
    Links read{(*change)->startOp, std::move((*change)->dependencies)};
    m_links.insert(hash, read);
    return read;
}

// Git's merge-base walk: changes come off the queue latest start first, each passing on how it was
// reached to its dependencies. A change starts after every change it depends on, or at the same op
// when one of them holds no operation; so a change whose reach grows after it left the queue goes back
// in, and the walk ends only once everything queued is in the history of `heads` and starts before
// every change found outside it: nothing queued can then lead to a change outside.
SharedResult<NativeHistoryWalk::Changes> NativeHistoryWalk::outside(const AutomergeHeads& heads)
{
    for (const auto& hash : heads) {
        if (auto known = links(hash); !known)
            return std::unexpected(known.error());
    }
    if (!m_heads) {
        auto read = m_doc.heads();
        if (!read)
            return std::unexpected(SharedModelError(read.error()));
        m_heads = std::move(*read);
    }

    QHash<AutomergeChangeHash, quint8> reach;
    QSet<AutomergeChangeHash> queued;
    std::priority_queue<Queued, std::vector<Queued>, EarlierStart> queue;
    qsizetype pendingOutside = 0; // queued changes not (yet) known to be in the history of `heads`
    const auto mark = [&](const AutomergeChangeHash& hash, quint8 how) -> SharedResult<void> {
        quint8& flags = reach[hash];
        const quint8 before = flags;
        flags |= how;
        if (flags == before)
            return {};
        if (queued.contains(hash)) {
            if (!(before & fromHeads) && (flags & fromHeads))
                --pendingOutside;
            return {};
        }
        auto known = links(hash);
        if (!known)
            return std::unexpected(known.error());
        queue.push({known->startOp, hash});
        queued.insert(hash);
        if (!(flags & fromHeads))
            ++pendingOutside;
        return {};
    };
    for (const auto& hash : *m_heads) {
        if (auto ok = mark(hash, fromDocument); !ok)
            return std::unexpected(ok.error());
    }
    for (const auto& hash : heads) {
        if (auto ok = mark(hash, fromHeads); !ok)
            return std::unexpected(ok.error());
    }

    quint64 earliestOutside = std::numeric_limits<quint64>::max();
    while (!queue.empty() && (pendingOutside > 0 || queue.top().startOp >= earliestOutside)) {
        const Queued next = queue.top();
        queue.pop();
        queued.remove(next.hash);
        const quint8 flags = reach.value(next.hash);
        if (!(flags & fromHeads)) {
            --pendingOutside;
            earliestOutside = std::min(earliestOutside, next.startOp);
        }
        auto known = links(next.hash);
        if (!known)
            return std::unexpected(known.error());
        for (const auto& dep : known->deps) {
            if (auto ok = mark(dep, flags); !ok)
                return std::unexpected(ok.error());
        }
    }

    Changes found;
    for (auto it = reach.cbegin(); it != reach.cend(); ++it) {
        if (it.value() == fromDocument)
            found.insert(it.key(), m_links.value(it.key()).deps);
    }
    return found;
}
