/*
 * Compiles a pattern once into an ICU handle and runs each search on a clone of it. `compile` puts
 * the handle in a const `Compiled` that copies of an `IcuRegex` share, so copies differ at most in
 * their time limit. A search starts in `startSearch`, which clones the handle and gives it the
 * limit and the text; `currentMatch` then copies the bounds ICU found into an `IcuRegexMatch`. ICU
 * reports through status codes, which `searchError` turns into an `IcuRegexError`, except where
 * the pattern or the replacement is to blame.
 */
#include "platform/IcuRegex.h"

#include <unicode/uregex.h>

#include <cstdint>
#include <utility>

// Held through a shared_ptr, so the ICU handle is closed once, when the last `IcuRegex` sharing it
// goes.
struct IcuRegex::Compiled {
    QString pattern;
    Options options;
    URegularExpression* prototype = nullptr; // only ever cloned, never searched with
    int captureCount = 0;

    ~Compiled() { uregex_close(prototype); }
};

namespace {

using Matcher = icu::LocalURegularExpressionPointer;

// QString and ICU both hold UTF-16 in 16-bit units, so the buffer is lent without a copy. The
// pointer is good only while `text` lives unchanged, and callers pass the length separately.
const UChar* icuChars(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.constData());
}

// The `Option` bits are numbered differently from ICU's flags, so each is mapped by hand:
// CaseInsensitive | DotAll is 0x5 here but 2 | 32 for ICU.
uint32_t icuFlags(IcuRegex::Options options)
{
    uint32_t flags = 0;
    if (options & IcuRegex::Option::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & IcuRegex::Option::Multiline)
        flags |= UREGEX_MULTILINE;
    if (options & IcuRegex::Option::DotAll)
        flags |= UREGEX_DOTALL;
    if (options & IcuRegex::Option::Comments)
        flags |= UREGEX_COMMENTS;
    if (options & IcuRegex::Option::Literal)
        flags |= UREGEX_LITERAL;
    return flags;
}

// The offset is -1 throughout, as these failures point at no place in a pattern. Range and size
// checks made before ICU is called also come here, with `U_INDEX_OUTOFBOUNDS_ERROR`, and end as
// `Failed`.
IcuRegexError searchError(UErrorCode status)
{
    switch (status) {
    case U_REGEX_TIME_OUT:
        return {IcuRegexError::Kind::TimedOut, QStringLiteral("Searching the text took too long."), -1};
    case U_REGEX_STACK_OVERFLOW:
        return {IcuRegexError::Kind::TooComplex, QStringLiteral("The text is too complex to search."), -1};
    default:
        return {IcuRegexError::Kind::Failed,
                QStringLiteral("The text could not be searched (%1).").arg(QLatin1StringView(u_errorName(status))), -1};
    }
}

// ICU reports where compiling stopped as a line and a column; turn that into an offset.
qsizetype offsetInPattern(const QString& pattern, const UParseError& where)
{
    if (where.offset < 0)
        return -1;
    qsizetype lineStart = 0;
    for (int line = 1; line < where.line; ++line) {
        const qsizetype newline = pattern.indexOf(QLatin1Char('\n'), lineStart);
        if (newline < 0)
            break;
        lineStart = newline + 1;
    }
    // Capped at the pattern's length, so the result can serve as a cursor position.
    return qMin(lineStart + where.offset, pattern.size());
}

// A private clone of the compiled pattern, set on the text: ICU matchers hold state, so no two
// searches may share one.
std::expected<Matcher, IcuRegexError> startSearch(const URegularExpression* prototype, int timeLimit,
                                                  const QString& text)
{
    // ICU takes the length as an int32_t; a longer text has to be refused before the cast below
    // cuts it short.
    if (text.size() > INT32_MAX)
        return std::unexpected(searchError(U_INDEX_OUTOFBOUNDS_ERROR));
    UErrorCode status = U_ZERO_ERROR;
    // `Matcher` closes the clone on every way out. ICU calls do nothing once `status` holds a
    // failure, so the single check after `uregex_setText` covers the clone and the time limit too.
    Matcher matcher(uregex_clone(prototype, &status));
    if (timeLimit > 0)
        uregex_setTimeLimit(matcher.getAlias(), timeLimit, &status);
    // ICU keeps a pointer to the characters instead of copying them: `text` must outlive the
    // returned matcher and stay unchanged.
    uregex_setText(matcher.getAlias(), icuChars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return std::unexpected(searchError(status));
    return matcher;
}

// Call it right after a successful find, since ICU answers for its latest match. Group g lands at
// 2g and 2g + 1: "(a)|(b)" on "xb" gives 1, 2, -1, -1, 1, 2.
IcuRegexMatch currentMatch(URegularExpression* matcher, const QString& text, int captureCount)
{
    QList<qsizetype> bounds;
    bounds.reserve(2 * (captureCount + 1));
    for (int group = 0; group <= captureCount; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        bounds.append(uregex_start64(matcher, group, &status));
        bounds.append(uregex_end64(matcher, group, &status));
    }
    return IcuRegexMatch(text, std::move(bounds));
}

} // namespace

IcuRegexMatch::IcuRegexMatch(const QString& text, QList<qsizetype> bounds)
    : m_text(text)
    , m_bounds(std::move(bounds))
{}

qsizetype IcuRegexMatch::start(int group) const
{
    // The bounds check covers a group number the pattern lacks and a default-constructed match,
    // whose list is empty; both read as -1, like a group that took no part.
    return group >= 0 && 2 * group < m_bounds.size() ? m_bounds[2 * group] : -1;
}

qsizetype IcuRegexMatch::end(int group) const
{
    return group >= 0 && 2 * group < m_bounds.size() ? m_bounds[2 * group + 1] : -1;
}

QString IcuRegexMatch::captured(int group) const
{
    const qsizetype from = start(group);
    // The test comes first because `sliced` needs a position inside the text.
    return from < 0 ? QString() : m_text.sliced(from, end(group) - from);
}

IcuRegex::IcuRegex(std::shared_ptr<const Compiled> compiled)
    : m_compiled(std::move(compiled))
{}

std::expected<IcuRegex, IcuRegexError> IcuRegex::compile(const QString& pattern, Options options)
{
    if (pattern.size() > INT32_MAX)
        return std::unexpected(
            IcuRegexError{IcuRegexError::Kind::InvalidPattern, QStringLiteral("The pattern is too long."), -1});
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    URegularExpression* prototype =
        uregex_open(icuChars(pattern), int32_t(pattern.size()), icuFlags(options), &where, &status);
    if (U_FAILURE(status)) {
        // No `Compiled` owns the handle yet, so it is closed by hand here.
        uregex_close(prototype);
        return std::unexpected(IcuRegexError{IcuRegexError::Kind::InvalidPattern,
                                             QStringLiteral("\u201C%1\u201D is not a valid regular expression (%2).")
                                                 .arg(pattern, QLatin1StringView(u_errorName(status))),
                                             offsetInPattern(pattern, where)});
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = pattern;
    compiled->options = options;
    // From here on `compiled` owns the handle and its destructor closes it.
    compiled->prototype = prototype;
    compiled->captureCount = uregex_groupCount(prototype, &status);
    return IcuRegex(std::move(compiled));
}

QString IcuRegex::pattern() const
{
    return m_compiled->pattern;
}

IcuRegex::Options IcuRegex::options() const
{
    return m_compiled->options;
}

int IcuRegex::captureCount() const
{
    return m_compiled->captureCount;
}

IcuRegex IcuRegex::withTimeLimit(int steps) const
{
    IcuRegex copy = *this;
    // A negative count becomes 0, which `startSearch` takes as no limit.
    copy.m_timeLimit = qMax(0, steps);
    return copy;
}

std::expected<bool, IcuRegexError> IcuRegex::hasMatch(const QString& text) const
{
    const auto match = firstMatch(text);
    if (!match)
        return std::unexpected(match.error());
    // The outer layer says whether the search ran to its end, the inner one whether it found
    // anything.
    return match->has_value();
}

std::expected<std::optional<IcuRegexMatch>, IcuRegexError> IcuRegex::firstMatch(const QString& text, qsizetype from,
                                                                                qsizetype to) const
{
    if (to < 0)
        to = text.size();
    // `from == to` is allowed: an empty range can still hold an empty match.
    if (from < 0 || from > to || to > text.size())
        return std::unexpected(searchError(U_INDEX_OUTOFBOUNDS_ERROR));
    auto matcher = startSearch(m_compiled->prototype, m_timeLimit, text);
    if (!matcher)
        return std::unexpected(matcher.error());
    UErrorCode status = U_ZERO_ERROR;
    // Must follow `uregex_setText`, which resets the region to the whole text. Offsets still count
    // from the start of the text: "a" in "abab" from 2 is found at 2, not 0.
    uregex_setRegion64(matcher->getAlias(), from, to, &status);
    const bool found = uregex_findNext(matcher->getAlias(), &status);
    if (U_FAILURE(status))
        return std::unexpected(searchError(status));
    if (!found)
        return std::optional<IcuRegexMatch>();
    return currentMatch(matcher->getAlias(), text, m_compiled->captureCount);
}

std::expected<QList<IcuRegexMatch>, IcuRegexError> IcuRegex::allMatches(const QString& text) const
{
    auto matcher = startSearch(m_compiled->prototype, m_timeLimit, text);
    if (!matcher)
        return std::unexpected(matcher.error());
    QList<IcuRegexMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    // One matcher goes through the whole text: each find resumes after the last match, and ICU
    // steps past an empty one, so the loop ends. It also stops on an error, hence the check below,
    // which drops the matches found so far.
    while (uregex_findNext(matcher->getAlias(), &status))
        matches.append(currentMatch(matcher->getAlias(), text, m_compiled->captureCount));
    if (U_FAILURE(status))
        return std::unexpected(searchError(status));
    return matches;
}

std::expected<QString, IcuRegexError> IcuRegex::replaceAll(const QString& text, const QString& replacement) const
{
    if (replacement.size() > INT32_MAX)
        return std::unexpected(searchError(U_INDEX_OUTOFBOUNDS_ERROR));
    auto matcher = startSearch(m_compiled->prototype, m_timeLimit, text);
    if (!matcher)
        return std::unexpected(matcher.error());
    URegularExpression* re = matcher->getAlias();
    UErrorCode status = U_ZERO_ERROR;
    // Most texts hold no match: hand the same (shared) string back without copying it.
    const bool found = uregex_findNext(re, &status);
    if (U_FAILURE(status))
        return std::unexpected(searchError(status));
    if (!found)
        return text;

    // `uregex_replaceAll` starts over from the beginning of the text, so the find above loses no
    // match and a second run is possible. `status` is cleared because an overflow left from the
    // first run would make ICU skip the second.
    const auto replace = [&](QString& out) {
        status = U_ZERO_ERROR;
        return uregex_replaceAll(re, icuChars(replacement), int32_t(replacement.size()),
                                 reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    };
    // A first guess with room for about one replacement. With a text of 100 units and a
    // replacement of 5 it is 121; if all 100 units are matches, the result needs 500 and the code
    // below runs again.
    QString out(qMin<qsizetype>(text.size() + replacement.size() + 16, INT32_MAX), Qt::Uninitialized);
    int32_t needed = replace(out);
    // On overflow ICU still returns the full length, so a second run with exactly that size is
    // enough.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(needed);
        needed = replace(out);
    }
    // ICU warns so when the result fills the buffer with no room for a closing NUL, as after the
    // second run. QString keeps its own terminator.
    if (status == U_STRING_NOT_TERMINATED_WARNING)
        status = U_ZERO_ERROR;
    if (U_FAILURE(status)) {
        // These codes blame the template; the rest, such as a timeout, concern the search itself.
        if (status == U_INDEX_OUTOFBOUNDS_ERROR || status == U_REGEX_INVALID_CAPTURE_GROUP_NAME
            || status == U_REGEX_BAD_ESCAPE_SEQUENCE || status == U_REGEX_PROPERTY_SYNTAX)
            return std::unexpected(IcuRegexError{IcuRegexError::Kind::InvalidReplacement,
                                                 QStringLiteral("\u201C%1\u201D is not a valid replacement (%2).")
                                                     .arg(replacement, QLatin1StringView(u_errorName(status))),
                                                 -1});
        return std::unexpected(searchError(status));
    }
    // Cuts off the unused, uninitialized end of the first guess.
    out.resize(needed);
    return out;
}

IcuRegex IcuRegex::builtIn(const QString& pattern, Options options)
{
    auto compiled = compile(pattern, options);
    // `qFatal` does not return, so the result below holds a value.
    if (!compiled)
        qFatal("built-in pattern does not compile: %s", qPrintable(compiled.error().message));
    return *std::move(compiled);
}
