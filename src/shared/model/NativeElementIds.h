#pragma once

#include <QHash>
#include <QtGlobal>

#include <functional>
#include <optional>

// The whole-number "id" of every entry of a document's element list, hidden lines too, counted by id:
// what drawing a fresh id for a new line needs. Kept beside the document by whoever follows its changes,
// so that an edit that adds lines need not read every line to learn which ids are taken.
struct NativeElementIds {
    QHash<qint64, qint32> count;
    // How many entries the list had when the ids were counted: an edit takes the ids only for a list
    // of that length.
    qint64 entries = 0;

    bool holds(qint64 id) const { return count.contains(id); }

    void add(std::optional<qint64> id)
    {
        if (id)
            ++count[*id];
    }

    void drop(std::optional<qint64> id)
    {
        if (!id)
            return;
        if (auto found = count.find(*id); found != count.end() && --*found <= 0)
            count.erase(found);
    }

    friend bool operator==(const NativeElementIds&, const NativeElementIds&) = default;
};

// The counted ids of a list, asked for only when an edit adds a line: none when the keeper has none.
using NativeElementIdsSource = std::function<const NativeElementIds*()>;
