/*
 * Converts texts to a Unicode normalization form and tests them for it, both through the ICU
 * normaliser that normalizer() picks. normalized() first tries a cheap scan that often spares the
 * work, then writes into a buffer with a little slack and repeats with the exact size on overflow.
 * When ICU cannot do the job, it returns the input text and isNormalized() answers false.
 */
#include "platform/TextNormalization.h"

#include "platform/PlatformLog.h"

#include <unicode/unorm2.h>

#include <cstdint>

namespace {

// The instances are singletons that ICU owns, so callers must not close them. Null means ICU could
// not supply one, and both callers check for it.
const UNormalizer2* normalizer(TextNormalization::Form form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* instance = nullptr;
    switch (form) {
    case TextNormalization::Form::NFC:
        instance = unorm2_getNFCInstance(&status);
        break;
    case TextNormalization::Form::NFD:
        instance = unorm2_getNFDInstance(&status);
        break;
    case TextNormalization::Form::NFKC:
        instance = unorm2_getNFKCInstance(&status);
        break;
    case TextNormalization::Form::NFKD:
        instance = unorm2_getNFKDInstance(&status);
        break;
    }
    if (U_FAILURE(status)) {
        qCWarning(lcPlatform) << "no Unicode normaliser:" << u_errorName(status);
        return nullptr;
    }
    return instance;
}

const UChar* icuChars(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.constData());
}

} // namespace

namespace TextNormalization {

QString normalized(const QString& text, Form form)
{
    const UNormalizer2* norm = normalizer(form);
    if (!norm || text.size() > INT32_MAX)
        return text;
    const auto length = int32_t(text.size());
    UErrorCode status = U_ZERO_ERROR;
    // Most texts are already normalised: check the cheap way first.
    const int32_t normalPrefix = unorm2_spanQuickCheckYes(norm, icuChars(text), length, &status);
    // The scan stops at the first character it cannot pass for certain, so a shorter prefix does
    // not prove the text unnormalised; the full pass below settles it. An empty text has prefix 0
    // and length 0 and returns here.
    if (U_SUCCESS(status) && normalPrefix == length)
        return text;

    const auto normalize = [&](QString& out) {
        status = U_ZERO_ERROR;
        return unorm2_normalize(norm, icuChars(text), length, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                &status);
    };
    QString out(qMin<qsizetype>(text.size() + 8, INT32_MAX), Qt::Uninitialized);
    int32_t outLength = normalize(out);
    // Ten precomposed "é" in NFD need 20 units but get 18, so the first pass only reports 20 and
    // the second one writes them.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(outLength);
        outLength = normalize(out);
    }
    if (U_FAILURE(status)) {
        qCWarning(lcPlatform) << "normalisation failed:" << u_errorName(status);
        return text;
    }
    out.resize(outLength);
    return out;
}

bool isNormalized(const QString& text, Form form)
{
    const UNormalizer2* norm = normalizer(form);
    if (!norm || text.size() > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool result = unorm2_isNormalized(norm, icuChars(text), int32_t(text.size()), &status);
    return U_SUCCESS(status) && result;
}

} // namespace TextNormalization
