#pragma once

#include <QString>

// Why reading or writing JSON failed, with a sentence fit to show the user. Reader errors carry the
// byte offset in the input where the problem was found; writer errors carry no offset (-1).
class JsonError {
public:
    enum class Code {
        // reading
        UnexpectedEnd,
        UnexpectedCharacter,
        InvalidUtf8,
        InvalidEscape,
        LoneSurrogate,
        ControlCharacter,
        InvalidNumber,
        NumberOutOfRange,
        TooDeep,
        TrailingData,
        // writing
        NonFiniteNumber,
        DuplicateKey,
        NestingTooDeep,
        MisusedWriter,
    };

    static JsonError reading(Code code, qsizetype offset);
    static JsonError writing(Code code, const QString& detail = {});

    Code code() const { return m_code; }
    qsizetype offset() const { return m_offset; }
    QString text() const { return m_text; }

    friend bool operator==(const JsonError&, const JsonError&) = default;

private:
    JsonError(Code code, qsizetype offset, QString text);

    Code m_code;
    qsizetype m_offset;
    QString m_text;
};
