/*
 * Scans UTF-16 text for strongly right-to-left characters and, if one is found, runs ICU's inverse
 * reordering over the line. Every failure returns the input as it came.
 */
#include "platform/BidiText.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

namespace BidiText {

bool hasRightToLeft(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        UChar32 c = text[i].unicode();
        // An unpaired surrogate is looked up as it stands, and the bounds check keeps a trailing
        // high half from reading past the end.
        if (QChar::isHighSurrogate(char16_t(c)) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i; // the low half is read
        }
        const UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return true;
    }
    return false;
}

QString logicalFromVisual(const QString& visual)
{
    if (!hasRightToLeft(visual))
        return visual;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    if (!bidi)
        return visual;
    // The inverse of drawing: text stored in visual order read back as the logical order that draws so.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    // ICU keeps this pointer and makes no copy, so `visual` must stay alive and unchanged until
    // the reordered text is written.
    const auto* units = reinterpret_cast<const UChar*>(visual.utf16());
    ubidi_setPara(bidi.get(), units, int32_t(visual.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status))
        return visual;
    QString logical(visual.size(), Qt::Uninitialized);
    // Mirroring swaps paired characters in right-to-left runs, so "(" comes out as ")".
    const int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(logical.data()),
                                                int32_t(logical.size()), UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status))
        return visual;
    logical.resize(length);
    return logical;
}

} // namespace BidiText
