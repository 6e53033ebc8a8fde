/*
 * Replaces each unpaired surrogate in place, one unit for one, so the text keeps its length; text
 * that is valid already comes back untouched.
 */
#include "formats/LoneSurrogates.h"

QString withoutLoneSurrogates(QString text)
{
    if (text.isValidUtf16())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}
