#pragma once

#include <QString>

// Why a script, or one record of it, could not be read or written. `message()` is the text shown to the
// writer; `detail` says what was wrong and where, for the support log and for tests.
struct ScriptFileError {
    enum class Kind {
        InvalidJSON,      // the bytes are not one JSON object (the JSON reader's error)
        MissingKey,       // a required key is absent
        WrongType,        // a known key holds a value of the wrong kind or range
        CorruptFile,      // another program's file, or a format version this program does not read
        UnwritableNumber, // a number that is infinite or not a number cannot be written
        WriteFailed,      // the JSON writer refused the model for another reason
    };

    Kind kind = Kind::InvalidJSON;
    QString path;   // where in the file, such as "elements[3].omitted"; empty for the whole file
    QString detail; // what was wrong, in the reader's words

    static ScriptFileError missingKey(const QString& path);
    static ScriptFileError wrongType(const QString& path, const QString& expected);
    static ScriptFileError corruptFile();

    // The error with `prefix` put before its path, for a record read inside a larger one.
    ScriptFileError inside(const QString& prefix) const;

    QString message() const;
    // The kind, the path and the detail in one line.
    QString describe() const;
};
