#pragma once

#include <QChar>
#include <QStringView>

// Automatic quote substitution: a straight quote typed after a space, a line start, an opening bracket,
// a dash or another opening quote opens (“ ‘); anywhere else it closes (” ’), so an apostrophe inside a
// word becomes ’.
namespace QuoteSubstitution {

// The character to insert for `typed` after `before` (the text before the caret); `typed` itself for any
// character that is not a straight quote.
QChar substitute(QChar typed, QStringView before);

} // namespace QuoteSubstitution
