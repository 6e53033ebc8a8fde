/*
 * Chooses the text that stands for a member: the trimmed name, or the part of the e-mail before
 * the @ when no name is left. questionName() builds on personName() for use inside a sentence,
 * where link-like names are passed over and long ones cut. Lengths are counted in code points, so
 * a cut cannot split a surrogate pair.
 */
#include "shared/members/NativeSharedNames.h"

#include "platform/IcuRegex.h"

#include <QStringList>

namespace NativeSharedNames {

namespace {

constexpr qsizetype QuestionScalars = 60;

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QList<char32_t> scalars(const QString& text)
{
    QList<char32_t> out;
    for (const char32_t c : text.toUcs4())
        out.append(c);
    return out;
}

QString fromScalars(const QList<char32_t>& scalars, qsizetype from, qsizetype to)
{
    return QString::fromUcs4(scalars.constData() + from, to - from);
}

QString trimmed(const QString& text)
{
    const QList<char32_t> all = scalars(text);
    qsizetype start = 0;
    qsizetype end = all.size();
    while (start < end && isWhiteSpace(all[start]))
        ++start;
    while (end > start && isWhiteSpace(all[end - 1]))
        --end;
    return fromScalars(all, start, end);
}

bool looksLikeLink(const QString& name)
{
    // A dot between word characters is enough when two or more letters end the word: "anna.bell"
    // counts as a link, "J. Smith" does not.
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
    // One place is left for the ellipsis: of 61 code points the first 59 are kept, giving 60 in
    // all. Spaces before the cut go too, so the ellipsis follows a visible character.
    qsizetype end = QuestionScalars - 1;
    while (end > 0 && isWhiteSpace(all[end - 1]))
        --end;
    return fromScalars(all, 0, end) + QChar(0x2026);
}

} // namespace NativeSharedNames
