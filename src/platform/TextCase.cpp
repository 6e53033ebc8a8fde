/*
 * Changes the case of a text by passing one of ICU's two string functions to a shared routine.
 * That routine guesses an output size, runs the mapping, runs it again if the guess was too small,
 * and gives back the input text when ICU fails.
 */
#include "platform/TextCase.h"

#include "platform/PlatformLog.h"

#include <unicode/ustring.h>

#include <cstdint>

namespace {

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

QString mapCase(const QString& text, const QByteArray& locale, CaseMapping mapping)
{
    if (text.isEmpty())
        return text;
    if (text.size() > INT32_MAX) {
        qCWarning(lcPlatform) << "case mapping skipped a text of" << text.size() << "code units";
        return text;
    }
    const auto* source = reinterpret_cast<const UChar*>(text.constData());
    const auto map = [&](QString& out, UErrorCode& status) {
        // ICU functions do nothing when the status already holds an error, so the overflow of the
        // first pass has to be cleared before the second.
        status = U_ZERO_ERROR;
        return mapping(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source, int32_t(text.size()),
                       locale.constData(), &status);
    };
    // Mappings rarely grow a text by much; a second pass takes the exact size when one does.
    QString out(qMin<qsizetype>(text.size() + 8, INT32_MAX), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = map(out, status);
    // On overflow ICU still returns the length it needs: 20 "ß" to upper case get 28 units, need
    // 40, and fit on the second pass.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        length = map(out, status);
    }
    if (U_FAILURE(status)) {
        qCWarning(lcPlatform) << "case mapping failed:" << u_errorName(status);
        return text;
    }
    out.resize(length);
    return out;
}

} // namespace

namespace TextCase {

QString upper(const QString& text, const QByteArray& locale)
{
    return mapCase(text, locale, u_strToUpper);
}

QString lower(const QString& text, const QByteArray& locale)
{
    return mapCase(text, locale, u_strToLower);
}

} // namespace TextCase
