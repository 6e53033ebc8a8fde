#pragma once

#include <QString>

// Why a file of another script format could not be read. `message()` is the text shown to the writer;
// `detail` says what was wrong and where, for the support log and for tests.
struct FormatError {
    enum class Kind {
        NotWellFormed,       // the XML parser refused the bytes (its own message is the detail)
        CorruptFile,         // well-formed, but not a file of the expected kind
        InapplicableEncoding // no supported text encoding decodes the bytes
    };

    Kind kind = Kind::CorruptFile;
    QString detail;

    static FormatError notWellFormed(const QString& detail);
    static FormatError corruptFile(const QString& detail = {});
    static FormatError inapplicableEncoding();

    QString message() const;
    // The kind and the detail in one line.
    QString describe() const;
};
