#pragma once

#include "service/CloudLibraryDocument.h"

#include <QString>

// One listed script as the library shows it: the record, and its title and counts or why they can't be
// shown.
struct CloudLibraryRow {
    struct Content {
        enum class Kind {
            readable,    // `title`, `pages` and `words` are what to show
            locked,      // sealed, and no account key is at hand
            unreadable,  // sealed, and its metadata does not open or read with the key at hand
            needsUpdate, // sealed in an envelope this build does not support; `title` the one last known here
        };
        Kind kind = Kind::readable;
        QString title;
        qint64 pages = 0;
        qint64 words = 0;

        static Content readable(QString title, qint64 pages, qint64 words)
        {
            return {Kind::readable, std::move(title), pages, words};
        }
        static Content locked() { return {Kind::locked, {}, 0, 0}; }
        static Content unreadable() { return {Kind::unreadable, {}, 0, 0}; }
        static Content needsUpdate() { return {Kind::needsUpdate, {}, 0, 0}; }
        bool isReadable() const { return kind == Kind::readable; }

        friend bool operator==(const Content&, const Content&) = default;
    };

    CloudLibraryDocument document;
    Content content;

    const QString& id() const { return document.id; }

    friend bool operator==(const CloudLibraryRow&, const CloudLibraryRow&) = default;
};
