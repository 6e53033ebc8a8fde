/*
 * Checks how NativeTypedKey spells numbers and builds keys, and how NativeTextDiff finds splices,
 * with fixed tables and seeded random input. Number text is compared with known strings and then
 * with what a JavaScript engine prints for the same bits. Each result of diff() is replayed by
 * applied() to see that it rebuilds the new text. Indexes count UTF-16 units, so the emoji cases
 * ask that no edit falls inside a surrogate pair.
 */
#include "model/NativeTypedKey.h"
#include "platform/JavaScriptHost.h"
#include "shared/model/SharedText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(SharedTypedKey, JavaScriptStringVectors)
{
    // JavaScript writes plain digits from 1e-6 up to, but not including, 1e21 and an exponent
    // outside that range, so 1e20 and 1e21 sit on either side of one switch, 1e-6 and 1e-7 of the
    // other. Negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9007199254740992.0, "9007199254740992"},
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.23e-18, "1.23e-18"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {1e16, "10000000000000000"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(NativeTypedKey::javaScriptString(value).toStdString(), expected) << value;
}

// The engine's own String(x) over random bit patterns and random decimal scales.
TEST(SharedTypedKey, JavaScriptStringMatchesTheEngine)
{
    auto host = JavaScriptHost::create(QStringLiteral("numbers"));
    ASSERT_TRUE(host.has_value());
    std::mt19937_64 random(7);
    JSONArray patterns;
    QList<double> numbers;
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds take raw 64-bit patterns, which can reach subnormals and extreme exponents;
        // even rounds scale an integer below 1000000007 by a power of ten from -30 to 29.
        double x = i % 2 ? std::bit_cast<double>(random())
                         : double(random() % 1000000007) * std::pow(10.0, int(random() % 60) - 30);
        // Raw patterns can be NaN or infinite; skipping them before either append keeps numbers
        // and patterns in step, so index i means the same double in both.
        if (!std::isfinite(x))
            continue;
        numbers.append(x);
        // Bits travel as text: a double that is not a number would not survive JSON.
        patterns.append(QString::number(std::bit_cast<quint64>(x), 16));
    }
    ASSERT_TRUE((*host)->evaluate<JSONValue>(QStringLiteral(
        "function printed(list) { const view = new DataView(new ArrayBuffer(8));"
        "  return list.map(h => { view.setBigUint64(0, BigInt('0x' + h)); return String(view.getFloat64(0)); }); }")));
    auto printed = (*host)->call<JSONValue>(QStringLiteral("printed"), {JSONValue(patterns)});
    ASSERT_TRUE(printed.has_value());
    const JSONArray& texts = *printed->as<JSONArray>();
    ASSERT_EQ(texts.size(), numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(NativeTypedKey::javaScriptString(numbers[i]), *texts[i].as<QString>()) << numbers[i];
}

TEST(SharedTypedKey, KeyedRepairsUnusableAndRepeatedIdsFromTheirOwnPosition)
{
    // The last id already holds repaired-2, so the repeated 3.0 at position 2 cannot take that
    // name and gets repaired-3. That pushes position 3 to repaired-4 and position 4 to repaired-5.
    // Ids later in the list thus count as taken, and the type prefix keeps 3 and "3" apart.
    const QList<std::optional<JSONValue>> ids{JSONValue(3.0),  JSONValue(QStringLiteral("3")),
                                              JSONValue(3.0),  std::nullopt,
                                              JSONValue(true), JSONValue(QStringLiteral("repaired-2"))};
    const auto keyed = NativeTypedKey::keyed(ids);
    const QList<std::pair<JSONValue, QString>> expected{
        {JSONValue(3.0), QStringLiteral("number:3")},
        {JSONValue(QStringLiteral("3")), QStringLiteral("string:3")},
        {JSONValue(QStringLiteral("repaired-3")), QStringLiteral("string:repaired-3")},
        {JSONValue(QStringLiteral("repaired-4")), QStringLiteral("string:repaired-4")},
        {JSONValue(QStringLiteral("repaired-5")), QStringLiteral("string:repaired-5")},
        {JSONValue(QStringLiteral("repaired-2")), QStringLiteral("string:repaired-2")},
    };
    EXPECT_EQ(keyed, expected);
    EXPECT_TRUE(NativeTypedKey::keyed({}).isEmpty());
    // Not a number, or not finite: no key, so replaced.
    const auto odd = NativeTypedKey::keyed({JSONValue(std::nan("")), JSONValue(QStringLiteral(" 7"))});
    EXPECT_EQ(odd[0].second, QStringLiteral("string:repaired-0"));
    EXPECT_EQ(odd[1].second, QStringLiteral("string: 7"));
}

TEST(SharedText, SpliceTable)
{
    struct Case {
        QString from, to;
        NativeSplice expected;
    };
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    const QString heart = QString::fromUtf8("\xF0\x9F\x98\x8D"); // U+1F60D: the same high surrogate
    // The common start is counted before the common end, so aaa to aa removes at 2, not at 0. In
    // the last row the texts share three leading units, but the third is only the high surrogate
    // of the next emoji, so the index steps back to 2.
    const Case cases[] = {
        {u"abc"_qs, u"abc"_qs, {3, 0, {}}},
        {{}, u"x"_qs, {0, 0, u"x"_qs}},
        {u"abc"_qs, {}, {0, 3, {}}},
        {u"aXc"_qs, u"aYc"_qs, {1, 1, u"Y"_qs}},
        {u"aaa"_qs, u"aa"_qs, {2, 1, {}}},
        {u"a"_qs + grin + u"b"_qs, u"a"_qs + heart + u"b"_qs, {1, 2, heart}},
        {grin + heart, grin + grin + heart, {2, 0, grin}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeTextDiff::splice(c.from, c.to), c.expected)
            << c.from.toStdString() << " -> " << c.to.toStdString();
}

// Splices applied from the last to the first give the new text.
QString applied(QString text, const QList<NativeSplice>& splices)
{
    // Indexes refer to the old text, so going backwards leaves the positions of the splices still
    // to be applied unmoved.
    for (auto it = splices.crbegin(); it != splices.crend(); ++it)
        text.replace(it->index, it->remove, it->insert);
    return text;
}

TEST(SharedText, DiffTable)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString from, to;
        QList<NativeSplice> expected;
    };
    // A short unchanged stretch between two edits is absorbed: cdef, four units, keeps the edits
    // apart, while cde, three units, is removed and inserted again within one splice.
    const Case cases[] = {
        {u"same"_qs, u"same"_qs, {}},
        {u"abcdefg"_qs, u"aXcdefY"_qs, {{1, 1, u"X"_qs}, {6, 1, u"Y"_qs}}},
        {u"abcdef"_qs, u"aXcdeY"_qs, {{1, 5, u"XcdeY"_qs}}},
        {u"hello world"_qs, u"hello big world"_qs, {{6, 0, u"big "_qs}}},
        {u"hello big world"_qs, u"hello world"_qs, {{6, 4, {}}}},
        {{}, u"new"_qs, {{0, 0, u"new"_qs}}},
        {u"old"_qs, {}, {{0, 3, {}}}},
        {u"x"_qs + grin + u"yyyyy"_qs + grin, u"x"_qs + grin + u"yyyyy"_qs, {{8, 2, {}}}},
        // Precomposed against decomposed: not the same text.
        {QString(QChar(0xE9)), u"e"_qs + QChar(0x301), {{0, 1, u"e"_qs + QChar(0x301)}}},
    };
    for (const Case& c : cases) {
        const auto splices = NativeTextDiff::diff(c.from, c.to);
        EXPECT_EQ(splices, c.expected) << c.from.toStdString() << " -> " << c.to.toStdString();
        EXPECT_EQ(applied(c.from, splices), c.to);
    }
}

TEST(SharedText, DiffPastTheBudgetIsTheBaseSplice)
{
    QString from, to;
    for (int i = 0; i < 250; ++i) {
        from += u"ab"_qs;
        to += u"ba"_qs;
    }
    from = u"<"_qs + from + u"ab"_qs.repeated(3) + u">"_qs;
    to = u"<"_qs + QString(u"xy"_qs).repeated(260) + u">"_qs;
    // The two texts share just the angle brackets, so one splice at index 1 removes 506 units and
    // inserts 520.
    const auto splices = NativeTextDiff::diff(from, to);
    ASSERT_EQ(splices.size(), 1);
    EXPECT_EQ(splices[0], NativeTextDiff::splice(from, to));
    EXPECT_EQ(applied(from, splices), to);
}

TEST(SharedText, DiffNeverSplitsASurrogatePairOverRandomEdits)
{
    const QStringList pieces{u"a"_qs, u"b"_qs, QString::fromUtf8("\xF0\x9F\x98\x80"),
                             QString::fromUtf8("\xF0\x9F\x98\x8D"), u" "_qs};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        QStringList parts;
        for (int i = 0; i < 12; ++i)
            parts.append(pieces[random() % pieces.size()]);
        const QString from = parts.join(QString());
        const qsizetype cut = random() % 13;
        // cut is 0 to 12 and resume lies between cut and 12, so the edit drops the parts from cut
        // up to resume, possibly none, and puts up to five random pieces in their place.
        const qsizetype resume = cut + random() % (13 - cut);
        QString to = parts.mid(0, cut).join(QString());
        for (int i = 0, n = random() % 6; i < n; ++i)
            to += pieces[random() % pieces.size()];
        to += parts.mid(resume).join(QString());
        const auto splices = NativeTextDiff::diff(from, to);
        EXPECT_EQ(applied(from, splices), to);
        for (const NativeSplice& s : splices) {
            // A splice may not begin right after a high surrogate nor end right before a low one.
            // The bounds checks cover splices at the very start or end of the old text.
            EXPECT_FALSE(s.index > 0 && from[s.index - 1].isHighSurrogate());
            EXPECT_FALSE(s.index + s.remove < from.size() && from[s.index + s.remove].isLowSurrogate());
        }
    }
}

} // namespace
