#include "platform/Collator.h"

#include "platform/PlatformLog.h"

#include <QLocale>
#include <QString>

#include <unicode/ucol.h>

#include <cstdint>

Collator::Collator(Qt::CaseSensitivity caseSensitivity, const QByteArray& locale)
    : m_caseSensitivity(caseSensitivity)
{
    // Not ICU's own default: under LANG=C that is en_US_POSIX, whose ordering puts every capital
    // before every small letter even at secondary strength. Qt's "C" reaches ICU as the root locale.
    const QByteArray localeId = locale.isEmpty() ? QLocale().name().toLatin1() : locale;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeId.constData(), &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    // Secondary strength ignores case (and width) but not accents.
    ucol_setAttribute(collator, UCOL_STRENGTH, caseSensitivity == Qt::CaseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY,
                      &status);
    if (U_FAILURE(status)) {
        qCWarning(lcPlatform) << "no collator for" << localeId << ":" << u_errorName(status)
                              << "- comparing code units instead";
        ucol_close(collator);
        return;
    }
    m_collator.reset(collator, ucol_close);
}

int Collator::compare(QStringView a, QStringView b) const
{
    if (!m_collator || a.size() > INT32_MAX || b.size() > INT32_MAX)
        return a.compare(b, m_caseSensitivity);
    switch (ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                         reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    case UCOL_GREATER:
        return 1;
    }
    return 0;
}
