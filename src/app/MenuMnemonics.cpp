#include "app/MenuMnemonics.h"

#include <QSet>

namespace {

QList<QChar> candidates(const QString& title, std::optional<QChar> preferred)
{
    QList<QChar> letters;
    if (preferred)
        letters.append(preferred->toLower());
    bool wordStart = true;
    for (const QChar c : title) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                letters.append(c.toLower());
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    for (const QChar c : title)
        if (c.isLetterOrNumber())
            letters.append(c.toLower());
    return letters;
}

} // namespace

QHash<QString, QChar> MenuMnemonics::assign(const QList<std::pair<QString, QString>>& keysAndTitles,
                                            const QHash<QString, QChar>& preferred)
{
    QHash<QString, QChar> letters;
    QSet<QChar> taken;
    for (const auto& [key, title] : keysAndTitles) {
        const std::optional<QChar> wish = preferred.contains(key) ? std::optional(preferred.value(key)) : std::nullopt;
        for (const QChar c : candidates(title, wish)) {
            // A preferred letter the title does not hold marks nothing.
            if (!title.contains(c, Qt::CaseInsensitive) || taken.contains(c))
                continue;
            taken.insert(c);
            letters.insert(key, c);
            break;
        }
    }
    return letters;
}

QString MenuMnemonics::marked(const QString& title, QChar letter)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (letter.isNull())
        return escaped;
    // The letter where it starts a word ("Save &As…"), else where it first stands. A letter is never an
    // ampersand, so it never lies inside a doubled one.
    qsizetype at = -1;
    for (qsizetype i = 0; i < escaped.size() && at < 0; ++i) {
        if (escaped.at(i).toLower() == letter.toLower() && (i == 0 || !escaped.at(i - 1).isLetterOrNumber()))
            at = i;
    }
    if (at < 0)
        at = escaped.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0)
        return escaped;
    escaped.insert(at, QLatin1Char('&'));
    return escaped;
}

QString MenuMnemonics::plain(const QString& marked)
{
    // "&&" shows one ampersand; "&" before a letter only underlines it.
    QString text;
    text.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked.at(i) == QLatin1Char('&') && i + 1 < marked.size())
            ++i;
        text.append(marked.at(i));
    }
    return text;
}
