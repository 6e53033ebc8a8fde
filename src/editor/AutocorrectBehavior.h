#pragma once

#include "model/ScreenplayElementType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct AutocorrectReplacement;

// The pure rules of autocorrect: which word a typed character finishes, and what replaces it.
namespace AutocorrectBehavior {

// A stretch of text in UTF-16 units.
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;

    friend bool operator==(const Range&, const Range&) = default;
};

// The element types that hold prose: the only ones corrected.
bool corrects(ElementType type);

// The word that ends at `location` of `text`, when `insertedText` finishes it (it starts with white
// space or one of ".,!?;:)]"). The word runs back to the nearest white space, line break or
// punctuation, so only the part after an apostrophe or a hyphen is a word.
std::optional<Range> tokenRange(qsizetype location, QStringView text, QStringView insertedText);

// The first pair whose `replace` matches the word in any case decides; its `with` takes the word's
// capitalisation (all capitals, or a capital first letter). None when switched off, when no pair
// matches, or when the deciding pair replaces with nothing.
std::optional<QString> replacement(const QString& word, bool enabled,
                                   const QList<AutocorrectReplacement>& replacements);

} // namespace AutocorrectBehavior
