/*
 * Checks compiling, searching and replacing with ICU patterns on Qt strings. A pattern is compiled
 * once, with its options, and the resulting regex then serves the searches and replacements. Each
 * of these steps gives either a value or a typed error, so the tests look at the outer result
 * before reading what is in it. A search that finds nothing is a success with an empty answer, not
 * an error. Offsets count UTF-16 code units, and the time limit travels with the regex.
 */
#include "platform/IcuRegex.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// For patterns that are expected to compile. It returns the regex by value, so a test can call a
// search directly on the result.
IcuRegex compiled(const QString& pattern, IcuRegex::Options options = {})
{
    auto regex = IcuRegex::compile(pattern, options);
    // The streamed text is evaluated when the check fails, which matters because a good result
    // holds no error to read.
    EXPECT_TRUE(regex.has_value()) << pattern.toStdString() << ": " << regex.error().message.toStdString();
    return *regex;
}

// The anchors make it match a whole 36-character text, and the classes take lower-case letters,
// which the cases for upper case and for a prefix rely on.
const QString uuidPattern = QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");

} // namespace

TEST(IcuRegex, RefusesBadPatternsWithTypedError)
{
    // An offset points to where the parser gave up, which can be the end of the pattern: "ab(c"
    // gives 4, its length, as the closing parenthesis is still awaited there. In "a[z-a]" it is 5,
    // just past the reversed range.
    const struct {
        QString pattern;
        qsizetype offset;
    } cases[] = {
        {QStringLiteral("ab(c"), 4}, {QStringLiteral("a[z-a]"), 5},  {QStringLiteral("a{2,1}"), 6},
        {QStringLiteral("\\"), 1},   {QStringLiteral("x\nab(c"), 6}, // the offset counts from the start of the pattern, not of its line
    };
    for (const auto& c : cases) {
        const auto regex = IcuRegex::compile(c.pattern, IcuRegex::Option::Comments);

        ASSERT_FALSE(regex.has_value()) << c.pattern.toStdString();
        EXPECT_EQ(regex.error().kind, IcuRegexError::Kind::InvalidPattern);
        EXPECT_EQ(regex.error().patternOffset, c.offset) << c.pattern.toStdString();
        EXPECT_TRUE(regex.error().message.contains(c.pattern));
    }
}

TEST(IcuRegex, SearchesWithIcuSyntaxAndOptions)
{
    // Several cases differ from a neighbour in the options or the text alone, which pins the
    // outcome on that one change. "Dr. Jones" fails because the pattern wants two letters directly
    // after the dot, and a space stands there.
    const struct {
        QString pattern;
        IcuRegex::Options options;
        QString text;
        bool found;
    } cases[] = {
        {uuidPattern, {}, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), true},
        {uuidPattern, {}, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), false},
        {uuidPattern, {}, QStringLiteral("quirewell-0f8fad5b-d9cb-469f-a165-70867728950e"), false},
        // "$" is the end of the text, not of a line, unless Multiline is asked for.
        {QStringLiteral("^b$"), {}, QStringLiteral("a\nb\nc"), false},
        {QStringLiteral("^b$"), IcuRegex::Option::Multiline, QStringLiteral("a\nb\nc"), true},
        {QStringLiteral("a.c"), {}, QStringLiteral("a\nc"), false},
        {QStringLiteral("a.c"), IcuRegex::Option::DotAll, QStringLiteral("a\nc"), true},
        {QStringLiteral("a.c"), IcuRegex::Option::Literal, QStringLiteral("abc"), false},
        {QStringLiteral("a.c"), IcuRegex::Option::Literal, QStringLiteral("xa.c"), true},
        // \x{...} escapes and case-insensitive matching of a leading label.
        {QStringLiteral("^(?:draft\\s*date|date|revised|revision(?:\\s*date)?)\\s*[:\\-\\x{2013}\\x{2014}]\\s*"),
         IcuRegex::Option::CaseInsensitive, QStringLiteral("Draft Date \u2013 May 1"), true},
        {QStringLiteral("^(?:draft\\s*date|date|revised|revision(?:\\s*date)?)\\s*[:\\-\\x{2013}\\x{2014}]\\s*"),
         {},
         QStringLiteral("DRAFT DATE: May 1"),
         false},
        {QStringLiteral("://|www\\.|[a-z0-9-]+\\.[a-z]{2,}(?![a-z0-9_])"), IcuRegex::Option::CaseInsensitive,
         QStringLiteral("Visit Example.COM now"), true},
        {QStringLiteral("://|www\\.|[a-z0-9-]+\\.[a-z]{2,}(?![a-z0-9_])"), IcuRegex::Option::CaseInsensitive,
         QStringLiteral("Dr. Jones"), false},
        // "\s" takes Unicode white space: a no-break space and a line separator.
        {QStringLiteral("^a\\s+b$"), {}, QStringLiteral("a\u00A0\u2028b"), true},
    };
    for (const auto& c : cases) {
        const IcuRegex regex = compiled(c.pattern, c.options);

        const auto found = regex.hasMatch(c.text);

        // This asks whether the search ran at all; the answer itself is the bool inside. Testing
        // `found` alone would take "no match" for a hit.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.found) << c.pattern.toStdString() << " on " << c.text.toStdString();
    }
}

TEST(IcuRegex, ReportsUtf16OffsetsAndGroups)
{
    // Groups are numbered by their opening parentheses: 1 is the first INT or EXT, 2 the optional
    // second part, 3 the word inside it, and 4 the place.
    const IcuRegex regex = compiled(QStringLiteral("(INT|EXT)\\.(/(INT|EXT)\\.)?\\s*(\\S+)"));
    // The emoji before the match is two UTF-16 code units.
    const QString text = QStringLiteral("\U0001F600 INT. HOUSE");

    const auto match = regex.firstMatch(text);

    // Two layers: the outer one is missing when the search failed, the inner one when nothing
    // matched.
    ASSERT_TRUE(match.has_value() && match->has_value());
    const IcuRegexMatch& m = **match;
    EXPECT_EQ(m.captureCount(), 4);
    // The emoji takes units 0 and 1 and the space unit 2, so INT starts at 3 and HOUSE at 8.
    // Counting characters instead would give 2 and 7.
    EXPECT_EQ(m.start(), 3);
    EXPECT_EQ(m.end(), text.size());
    EXPECT_EQ(m.captured(), QStringLiteral("INT. HOUSE"));
    EXPECT_EQ(m.captured(1), QStringLiteral("INT"));
    EXPECT_EQ(m.start(2), -1); // the optional group took no part
    // Null, not merely empty, tells a group that took no part from one that matched nothing.
    EXPECT_TRUE(m.captured(2).isNull());
    EXPECT_EQ(m.captured(4), QStringLiteral("HOUSE"));
    EXPECT_EQ(m.start(4), 8);
    EXPECT_EQ(m.start(9), -1); // no such group
}

TEST(IcuRegex, SearchesOnlyWithinARangeWhoseEndsAreAnchors)
{
    const QString text = QStringLiteral("abcabc");

    // "^" holds at 2, the start of the range, though the text begins earlier. On the next line "$"
    // likewise holds at 2, the end of its range, though the text goes on.
    const auto startAnchored = compiled(QStringLiteral("^c")).firstMatch(text, 2, 6);
    const auto endAnchored = compiled(QStringLiteral("ab$")).firstMatch(text, 0, 2);
    // The end is exclusive: the range covers "bc" at 1 and 2, and the "a" at 3 lies outside.
    const auto outside = compiled(QStringLiteral("a")).firstMatch(text, 1, 3);
    // A start beyond the end is reported as an error instead of as no match.
    const auto badRange = compiled(QStringLiteral("a")).firstMatch(text, 4, 2);

    ASSERT_TRUE(startAnchored && *startAnchored);
    EXPECT_EQ((*startAnchored)->start(), 2);
    ASSERT_TRUE(endAnchored && *endAnchored);
    EXPECT_EQ((*endAnchored)->start(), 0);
    ASSERT_TRUE(outside.has_value());
    EXPECT_FALSE(outside->has_value());
    ASSERT_FALSE(badRange.has_value());
    EXPECT_EQ(badRange.error().kind, IcuRegexError::Kind::Failed);
}

TEST(IcuRegex, FindsAllMatchesLeftToRight)
{
    // "[^)]*" stops at the first closing parenthesis, so the two remarks come out as two matches,
    // not one long one.
    const IcuRegex regex = compiled(QStringLiteral("\\([^)]*\\)"));

    const auto matches = regex.allMatches(QStringLiteral("ILKA (V.O.) (CONT\u2019D)"));

    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 2);
    EXPECT_EQ(matches->at(0).captured(), QStringLiteral("(V.O.)"));
    EXPECT_EQ(matches->at(0).start(), 5);
    EXPECT_EQ(matches->at(1).captured(), QStringLiteral("(CONT\u2019D)"));
    EXPECT_EQ(compiled(QStringLiteral("x")).allMatches(QStringLiteral("abc"))->size(), 0);
}

TEST(IcuRegex, ReplacesEveryMatchWithTemplate)
{
    // "$2" in a replacement inserts a group, and a backslash makes the dollar sign plain text, so
    // each "a" of "banana" becomes "$1". "x*" matches nothing at 0, 1 and 2 of "ab", which gives
    // "--a--b--" and shows that the search moves on after an empty match.
    const struct {
        QString pattern;
        QString text;
        QString replacement;
        QString expected;
    } cases[] = {
        {QStringLiteral("(?:\\s*\\([^)]*\\))+\\s*$"), QStringLiteral("ILKA (V.O.) (CONT'D)"), QString(),
         QStringLiteral("ILKA")},
        {QStringLiteral("(?:\\s*\\([^)]*\\))+\\s*$"), QStringLiteral("ILKA (V.O.) SMITH"), QString(),
         QStringLiteral("ILKA (V.O.) SMITH")},
        {QStringLiteral("\\s+"), QStringLiteral(" a \t b\n\nc "), QStringLiteral(" "), QStringLiteral(" a b c ")},
        {QStringLiteral("(\\w+)@(\\w+)"), QStringLiteral("ann@home, bo@work"), QStringLiteral("$2:$1"),
         QStringLiteral("home:ann, work:bo")},
        {QStringLiteral("a"), QStringLiteral("banana"), QStringLiteral("\\$1"), QStringLiteral("b$1n$1n$1")},
        // A replacement longer than the text, and matches of nothing.
        {QStringLiteral("x*"), QStringLiteral("ab"), QStringLiteral("--"), QStringLiteral("--a--b--")},
        {QStringLiteral("^-|-$"), QStringLiteral("-my-script-"), QString(), QStringLiteral("my-script")},
    };
    for (const auto& c : cases) {
        const auto replaced = compiled(c.pattern).replaceAll(c.text, c.replacement);

        ASSERT_TRUE(replaced.has_value()) << replaced.error().message.toStdString();
        EXPECT_EQ(*replaced, c.expected) << c.pattern.toStdString();
    }
}

TEST(IcuRegex, ReplaceWithoutMatchReturnsTheSameString)
{
    const QString text = QStringLiteral("nothing to do here");

    const auto replaced = compiled(QStringLiteral("\\d")).replaceAll(text, QStringLiteral("#"));

    ASSERT_TRUE(replaced.has_value());
    // Comparing the pointers, not the text, shows that the result shares the buffer of the input
    // and no copy was made.
    EXPECT_EQ(replaced->constData(), text.constData());
}

TEST(IcuRegex, RefusesReplacementNamingMissingGroup)
{
    const IcuRegex regex = compiled(QStringLiteral("(a)"));

    // The pattern has one group, so "$2" is out of range, "${name}" names no group, and a lone "$"
    // is followed by nothing. The text holds a match, so the replacement does get used.
    for (const QString& replacement : {QStringLiteral("$2"), QStringLiteral("${name}"), QStringLiteral("$")}) {
        const auto replaced = regex.replaceAll(QStringLiteral("abc"), replacement);

        ASSERT_FALSE(replaced.has_value()) << replacement.toStdString();
        EXPECT_EQ(replaced.error().kind, IcuRegexError::Kind::InvalidReplacement) << replacement.toStdString();
    }
}

TEST(IcuRegex, PathologicalSearchStopsWithTimeout)
{
    // Nested quantifiers backtrack exponentially when the final anchor cannot match.
    const IcuRegex regex = compiled(QStringLiteral("(a+)+$")).withTimeLimit(1);
    // A run of 40 letters can be split into groups in 2^39 ways, and the "b" makes "$" fail for
    // every one of them.
    const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('b');

    // Each entry point has to report the timeout itself. Running them in turn on one regex also
    // shows that a timeout doesn't stop the next call from starting.
    const auto found = regex.hasMatch(text);
    const auto all = regex.allMatches(text);
    const auto replaced = regex.replaceAll(text, QStringLiteral("x"));

    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error().kind, IcuRegexError::Kind::TimedOut);
    ASSERT_FALSE(all.has_value());
    EXPECT_EQ(all.error().kind, IcuRegexError::Kind::TimedOut);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().kind, IcuRegexError::Kind::TimedOut);
    EXPECT_EQ(regex.timeLimit(), 1);
}

TEST(IcuRegex, DefaultLimitLeavesOrdinaryWorkOnLongTextsAlone)
{
    const IcuRegex regex = compiled(QStringLiteral("\\s+"));
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("word \t ");

    const auto replaced = regex.replaceAll(text, QStringLiteral(" "));

    ASSERT_TRUE(replaced.has_value()) << replaced.error().message.toStdString();
    // Each "word \t " is 7 units, and its run of three white-space characters shrinks to one
    // space. That leaves 5 for each of the 20000 words, 100000 in all.
    EXPECT_EQ(replaced->size(), 20000 * 5);
    EXPECT_EQ(regex.timeLimit(), IcuRegex::defaultTimeLimit);
}

TEST(IcuRegex, OneCompiledPatternServesManyThreads)
{
    const IcuRegex regex = compiled(QStringLiteral("(\\d+)-(\\d+)"));
    // Threads count their failures here, and the test judges the total once they are done. It is
    // atomic because they may add to it at the same moment.
    std::atomic<int> wrong = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The regex and the counter are shared by reference, but `t` is copied, since the loop
        // changes it while the thread runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // For t = 2 and i = 7 the text is "2-7 and 7-2", so the second groups must be 7
                // and then 2. Texts differ between threads, so results mixed up between them would
                // show.
                const QString text = QStringLiteral("%1-%2 and %3-%4").arg(t).arg(i).arg(i).arg(t);
                const auto matches = regex.allMatches(text);
                // The order matters: the result and its size are checked before at() reads the
                // matches.
                if (!matches || matches->size() != 2 || matches->at(0).captured(2) != QString::number(i)
                    || matches->at(1).captured(2) != QString::number(t))
                    ++wrong;
            }
        });
    }
    // Joining comes before the count is read, and before the regex and counter the threads refer
    // to go away. Destroying a thread that is still joinable would end the program.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(wrong, 0);
}
