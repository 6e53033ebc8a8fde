#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <expected>

// Why a text is not acceptable Base64.
struct Base64Error {
    enum class Reason {
        InvalidCharacter, // outside the alphabet: white space, line breaks and the other alphabet's "+/" or "-_"
        InvalidLength,    // a length that no byte string encodes to
        InvalidPadding,   // "=" missing, surplus, in the middle, or present where it is refused
        NonCanonical,     // the last character carries bits beyond the bytes, which must be zero
    };

    Reason reason = Reason::InvalidCharacter;
    qsizetype position = -1; // UTF-16 offset of the offending character, or -1 for the whole text
    QString message;
};

// Strict Base64 of RFC 4648: the standard alphabet (section 4) and the URL-safe one (section 5).
// Decoding refuses anything an encoder of ours would not have written: characters outside the
// alphabet (white space and line breaks included), wrong or missing padding, and non-zero bits
// after the last byte. So a text that decodes is the one canonical text for its bytes.
namespace Base64 {

enum class Padding {
    Omit,    // no "=" (the form byte values travel in: keys, ids, envelopes)
    Include, // "=" up to a multiple of four characters
};

enum class PaddingRule {
    Refuse,  // "=" makes the text invalid
    Require, // the length must be a multiple of four, filled with "="
    Accept,  // either no "=" at all, or exactly the padding an encoder writes
};

// Standard alphabet with padding, no line breaks.
QString encode(QByteArrayView bytes);
// Padding is required, as standard Base64 is always written with it.
std::expected<QByteArray, Base64Error> decode(QStringView text);

// URL-safe alphabet ("-" and "_" for "+" and "/").
QString encodeUrl(QByteArrayView bytes, Padding padding = Padding::Omit);
std::expected<QByteArray, Base64Error> decodeUrl(QStringView text, PaddingRule padding = PaddingRule::Accept);

} // namespace Base64
