#pragma once

#include <QString>

#include <optional>

// One row of the library window's sidebar, and the window's selection: the scripts on this computer,
// the whole cloud library, its unfiled scripts, one cloud folder, or the scripts shared with the writer.
struct LibrarySource {
    enum class Kind {
        local,
        cloud,
        unfiled,
        folder,
        sharedWithYou
    };

    Kind kind = Kind::local;
    QString folderId; // folder only

    static LibrarySource local() { return {}; }
    static LibrarySource cloud() { return {Kind::cloud, {}}; }
    static LibrarySource unfiled() { return {Kind::unfiled, {}}; }
    static LibrarySource folder(QString id) { return {Kind::folder, std::move(id)}; }
    static LibrarySource sharedWithYou() { return {Kind::sharedWithYou, {}}; }

    // "cloud", "unfiled" and "folder" show the cloud pane; the others do not.
    bool isCloud() const { return kind == Kind::cloud || kind == Kind::unfiled || kind == Kind::folder; }

    // The tag a sidebar row carries: "local", "cloud", "unfiled", "folder:<id>", "sharedWithYou".
    QString tag() const;
    static std::optional<LibrarySource> fromTag(const QString& tag);

    friend bool operator==(const LibrarySource& a, const LibrarySource& b)
    {
        return a.kind == b.kind && (a.kind != Kind::folder || a.folderId == b.folderId);
    }
};
