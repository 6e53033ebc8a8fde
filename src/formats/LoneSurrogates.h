#pragma once

#include <QString>

// The text with every unpaired surrogate replaced by U+FFFD. Neither UTF-8 nor XML can hold half of a
// surrogate pair, so readers and writers of other formats keep such text as it would be shown.
QString withoutLoneSurrogates(QString text);
