#pragma once

#include "cloud/library/CloudLibraryFolder.h"

#include <QString>

// One folder as the library shows it: the folder, and its name or why it can't be shown.
struct CloudLibraryFolderRow {
    struct Content {
        enum class Kind {
            readable,   // `name` is the name to show
            locked,     // sealed, and no account key is at hand
            unreadable, // sealed, and the key at hand does not open it
        };
        Kind kind = Kind::readable;
        QString name;

        static Content readable(QString name) { return {Kind::readable, std::move(name)}; }
        static Content locked() { return {Kind::locked, {}}; }
        static Content unreadable() { return {Kind::unreadable, {}}; }
        bool isReadable() const { return kind == Kind::readable; }

        friend bool operator==(const Content&, const Content&) = default;
    };

    CloudLibraryFolder folder;
    Content content;

    const QString& id() const { return folder.id; }

    friend bool operator==(const CloudLibraryFolderRow&, const CloudLibraryFolderRow&) = default;
};
