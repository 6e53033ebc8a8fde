#pragma once

#include <QString>

// Unicode normalisation through ICU.
namespace TextNormalization {

enum class Form {
    NFC,
    NFD,
    NFKC,
    NFKD
};

// The text in the form; a text already in it comes back unchanged (the same shared string).
QString normalized(const QString& text, Form form);
// Whether the text is already in the form, code unit for code unit.
bool isNormalized(const QString& text, Form form);

} // namespace TextNormalization
