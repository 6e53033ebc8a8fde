#pragma once

#include <QList>

#include <algorithm>

// Puts `with` in place of `removed` entries of `list` from `at`, moving the entries after them once rather
// than copying the whole list: how the kept per-line tables follow an edit of a long script.
template<typename T> void spliceList(QList<T>& list, qsizetype at, qsizetype removed, QList<T>&& with)
{
    const qsizetype kept = std::min(removed, with.size());
    std::move(with.begin(), with.begin() + kept, list.begin() + at);
    if (removed > kept) {
        list.remove(at + kept, removed - kept);
    } else if (with.size() > kept) {
        list.insert(at + kept, with.size() - kept, T{});
        std::move(with.begin() + kept, with.end(), list.begin() + at + kept);
    }
}
