/*
 * Scans the text once from left to right, trying the table's phrases in order at each position and
 * copying the untouched stretches between matches. Output goes to a separate string, so a
 * replacement is never scanned itself.
 */
#include "platform/PlatformWords.h"

#include <array>
#include <utility>

namespace {

struct PlatformWord {
    QLatin1StringView other;
    QLatin1StringView here;
};

// Longest phrase first, so that "this Mac" is taken before "Mac" can be.
constexpr std::array<PlatformWord, 7> platformWordTable{{
    {QLatin1StringView("macOS Keychain"), QLatin1StringView("system keyring")},
    {QLatin1StringView("this Mac"), QLatin1StringView("this computer")},
    {QLatin1StringView("This Mac"), QLatin1StringView("This Computer")},
    {QLatin1StringView("Finder"), QLatin1StringView("file manager")},
    {QLatin1StringView("Dock"), QLatin1StringView("taskbar")},
    {QLatin1StringView("Macs"), QLatin1StringView("computers")},
    {QLatin1StringView("Mac"), QLatin1StringView("computer")},
}};

// The underscore counts as part of a word, so "Mac_1" stays, while "Mac's" becomes "computer's".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Call only after the phrase has matched at `at`: that keeps `at + length` within the text, so the
// character read after it exists.
bool isWholeWordAt(const QString& text, qsizetype at, qsizetype length)
{
    const bool startsWord = at == 0 || !isWordCharacter(text.at(at - 1));
    const bool endsWord = at + length == text.size() || !isWordCharacter(text.at(at + length));
    return startsWord && endsWord;
}

} // namespace

QString withPlatformWords(const QString& text)
{
    QString result;
    // End of the source text already handled. In "Open this Mac" the match at 5 copies "Open ",
    // adds "this computer" and moves this to 13.
    qsizetype copiedUpTo = 0;
    for (qsizetype at = 0; at < text.size();) {
        const PlatformWord* match = nullptr;
        for (const PlatformWord& word : platformWordTable) {
            if (QStringView(text).sliced(at).startsWith(word.other) && isWholeWordAt(text, at, word.other.size())) {
                match = &word;
                break;
            }
        }
        if (!match) {
            ++at;
            continue;
        }
        result += QStringView(text).sliced(copiedUpTo, at - copiedUpTo);
        result += match->here;
        at += match->other.size();
        copiedUpTo = at;
    }
    // Table phrases are never empty, so zero means nothing matched.
    if (copiedUpTo == 0)
        return text;
    result += QStringView(text).sliced(copiedUpTo);
    return result;
}
