#pragma once

#include <QHashFunctions>
#include <QString>

// Which cloud scripts the library's list shows; a selection tag of the library window.
struct CloudLibraryFilter {
    enum class Kind {
        all,     // every script
        unfiled, // the scripts in no folder
        folder,  // the scripts filed in `folderId`
    };
    Kind kind = Kind::all;
    QString folderId; // only for `folder`

    static CloudLibraryFilter all() { return {}; }
    static CloudLibraryFilter unfiled() { return {Kind::unfiled, {}}; }
    static CloudLibraryFilter folder(QString id) { return {Kind::folder, std::move(id)}; }

    friend bool operator==(const CloudLibraryFilter&, const CloudLibraryFilter&) = default;
};

inline size_t qHash(const CloudLibraryFilter& filter, size_t seed = 0)
{
    return qHashMulti(seed, int(filter.kind), filter.folderId);
}
