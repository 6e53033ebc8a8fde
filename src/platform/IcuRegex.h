#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

struct URegularExpression;

// Why a pattern could not be compiled or a search could not finish.
struct IcuRegexError {
    enum class Kind {
        InvalidPattern,     // the pattern does not compile
        InvalidReplacement, // a replacement template names a missing group or ends in a lone "\" or "$"
        TimedOut,           // the search ran past its time limit
        TooComplex,         // the search ran out of backtracking memory
        Failed,             // anything else ICU reports (a range outside the text, no memory)
    };

    Kind kind = Kind::Failed;
    QString message;
    // For InvalidPattern: the UTF-16 offset in the pattern where ICU gave up, or -1 when unknown.
    qsizetype patternOffset = -1;
};

// One match of an IcuRegex in a text. Group 0 is the whole match; offsets are UTF-16 code units of
// the searched text. A group that took no part in the match has start() and end() of -1.
class IcuRegexMatch {
public:
    IcuRegexMatch() = default;
    IcuRegexMatch(const QString& text, QList<qsizetype> bounds);

    qsizetype start(int group = 0) const;
    qsizetype end(int group = 0) const;
    qsizetype length(int group = 0) const { return end(group) - start(group); }
    // The text of the group; a null QString for a group that took no part.
    QString captured(int group = 0) const;
    // Groups besides group 0.
    int captureCount() const { return int(m_bounds.size() / 2) - 1; }

private:
    QString m_text;            // implicitly shared with the searched text
    QList<qsizetype> m_bounds; // start, end of each group in turn
};

// A compiled ICU regular expression (ICU syntax, run on QString's UTF-16 buffer without conversion).
//
// Compile once, for instance into a function-local static, and share it: every search runs on its
// own clone of the compiled pattern, so one IcuRegex may be used from several threads at once.
// Copies share the compiled pattern.
//
// Every search has a time limit, so that a pattern that backtracks badly on some user text fails
// with IcuRegexError::Kind::TimedOut instead of hanging. The limit is counted in ICU's own steps
// (about a quarter of a millisecond each on a current machine) and is shared by all the matches
// that one pass over the text finds.
class IcuRegex {
public:
    enum class Option {
        CaseInsensitive = 0x1,
        Multiline = 0x2, // "^" and "$" also at line ends
        DotAll = 0x4,    // "." also matches line ends
        Comments = 0x8,  // white space and #-comments in the pattern are ignored
        Literal = 0x10,  // the pattern is plain text
    };
    Q_DECLARE_FLAGS(Options, Option)

    static constexpr int defaultTimeLimit = 1000;

    static std::expected<IcuRegex, IcuRegexError> compile(const QString& pattern, Options options = {});
    // A pattern written into the program: one that does not compile is a programming error and stops it.
    static IcuRegex builtIn(const QString& pattern, Options options = {});

    QString pattern() const;
    Options options() const;
    int captureCount() const;
    int timeLimit() const { return m_timeLimit; }
    // The same pattern with another time limit in ICU steps; 0 means none (for trusted text only).
    IcuRegex withTimeLimit(int steps) const;

    // Whether a search finds the pattern anywhere in the text.
    std::expected<bool, IcuRegexError> hasMatch(const QString& text) const;
    // The first match within the UTF-16 range [from, to) of the text (to = -1: the end). "^" and "$"
    // stand for the ends of the range, and the search does not look outside it.
    std::expected<std::optional<IcuRegexMatch>, IcuRegexError> firstMatch(const QString& text, qsizetype from = 0,
                                                                          qsizetype to = -1) const;
    // Every match, left to right, none overlapping.
    std::expected<QList<IcuRegexMatch>, IcuRegexError> allMatches(const QString& text) const;
    // Every match replaced by the template, in which "$1" stands for group 1, "${name}" for a named
    // group and "\" quotes the next character. A bad template shows only once a match uses it.
    std::expected<QString, IcuRegexError> replaceAll(const QString& text, const QString& replacement) const;

private:
    struct Compiled;
    explicit IcuRegex(std::shared_ptr<const Compiled> compiled);

    std::shared_ptr<const Compiled> m_compiled;
    int m_timeLimit = defaultTimeLimit;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(IcuRegex::Options)
