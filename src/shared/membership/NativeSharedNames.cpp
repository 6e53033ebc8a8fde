/*
 * Picks the name to show for a person, falling back from the display name to the start of the
 * e-mail address. questionName clears a name that resembles a link so that personName falls back,
 * then shortens the result by whole scalars, which keeps surrogate pairs together. initials works
 * on its text alone.
 */
#include "shared/membership/NativeSharedNames.h"

#include "platform/IcuRegex.h"
#include "platform/TextCase.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QStringList>

namespace NativeSharedNames {

namespace {

constexpr qsizetype QuestionScalars = 60;

bool isWhiteSpace(char32_t c)
{
    return NativeSharedMembership::isWhiteSpace(c);
}

QList<char32_t> scalars(const QString& text)
{
    QList<char32_t> out;
    for (const uint c : text.toUcs4())
        out.append(char32_t(c));
    return out;
}

// Not QString::fromUcs4, which takes a leading U+FEFF for a byte-order mark and drops it.
QString fromScalars(const QList<char32_t>& scalars, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += QStringView(QChar::fromUcs4(scalars[i]));
    return out;
}

QString trimmed(const QString& text)
{
    return NativeSharedMembership::trimmed(text);
}

bool looksLikeLink(const QString& name)
{
    // A dot between letters is enough: J.Smith matches, while J. Smith does not, since letters
    // must follow the dot directly.
    static const IcuRegex link = IcuRegex::builtIn(QStringLiteral("://|www\\.|[a-z0-9-]+\\.[a-z]{2,}(?![a-z0-9_])"),
                                                   IcuRegex::Option::CaseInsensitive);
    const auto found = link.hasMatch(name);
    // A name too costly to search is not shown inside a sentence either.
    return !found || *found;
}

} // namespace

QString personName(const QString& name, const QString& email)
{
    const QString shown = trimmed(name);
    if (!shown.isEmpty())
        return shown;
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // Without an "@" the whole address is shown.
    return at < 0 ? email : email.left(at);
}

QString questionName(const QString& name, const QString& email)
{
    QString kept = trimmed(name);
    if (looksLikeLink(kept))
        kept.clear();
    const QList<char32_t> all = scalars(personName(kept, email));
    if (all.size() <= QuestionScalars)
        return fromScalars(all, 0, all.size());
    // 59 scalars leave room for the ellipsis. White space before it is dropped, so a space as
    // scalar 59 gives 58 and the ellipsis.
    qsizetype end = QuestionScalars - 1;
    while (end > 0 && isWhiteSpace(all[end - 1]))
        --end;
    return fromScalars(all, 0, end) + QChar(0x2026);
}

QString initials(const QString& text)
{
    QString letters;
    int words = 0;
    bool inWord = false;
    for (const uint c : trimmed(text).toUcs4()) {
        if (isWhiteSpace(c)) {
            inWord = false;
            continue;
        }
        // Words after the second are passed over, so ada king lovelace gives AK.
        if (!inWord && words < 2) {
            letters += QStringView(QChar::fromUcs4(c));
            ++words;
        }
        inWord = true;
    }
    return letters.isEmpty() ? QStringLiteral("?") : TextCase::upper(letters);
}

} // namespace NativeSharedNames
