#pragma once

#include <QString>

// Why the writer's create or open action failed, with the texts of its alert.
struct LocalLibraryError {
    enum class Kind {
        folder, // the screenplay folder could not be found or made
        write,  // the new script file could not be written
        open,   // the script could not be opened
    };

    Kind kind = Kind::open;
    QString path;   // the file or folder concerned
    QString reason; // the system's or the reader's description of the failure

    // The alert's first line, naming the file or folder.
    QString message() const;
    // What went wrong, for the alert's informative text.
    QString detail() const { return reason; }
};
