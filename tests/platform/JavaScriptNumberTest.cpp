/*
 * Checks that javaScriptNumberText lays out doubles as JavaScript's own String(number) does. A
 * table of known texts covers the special values and the points where the layout changes, without
 * needing an engine. A second test builds several thousand doubles, has a script turn them into
 * text and compares that with the C++ result one by one. The doubles travel to the script as
 * hexadecimal bit patterns, so the comparison does not depend on how the host passes numbers.
 */
#include "JavaScriptTestHost.h"

#include "platform/JavaScriptNumber.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

TEST(JavaScriptNumberTest, TextFollowsTheLanguageLayout)
{
    // The layout switches at two thresholds: 1e20 is written out in full but 1e21 gets an
    // exponent, and 0.000001 stays plain while 1e-7 does not. The digits are the fewest that still
    // identify the double, so 0.1 stays short but 0.1 + 0.2 needs 0.30000000000000004. Negative
    // zero loses its sign.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {1, "1"},
        {-1, "-1"},
        {3, "3"},
        {1.5, "1.5"},
        {123, "123"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {100, "100"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1.5e300, "-1.5e+300"},
        {0.000001, "0.000001"},
        {0.0000012345, "0.0000012345"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {123e-20, "1.23e-18"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ(javaScriptNumberText(value).toStdString(), expected) << "for " << value;
}

// Doubles that exercise every branch of the layout: random bit patterns, integers up to and past 2^53,
// fractions, and powers of ten with their neighbours around the 1e-7 and 1e21 thresholds.
QList<double> numbersToCompare()
{
    QList<double> numbers = {0.0,
                             -0.0,
                             5e-324,
                             -5e-324,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::infinity()};
    // The fixed seed gives the same numbers on every run, so a mismatch can be reproduced.
    std::mt19937_64 random(20240601);
    // Random bits spread over all exponents and may also form NaNs, which both sides write as NaN.
    for (int i = 0; i < 2000; ++i)
        numbers.append(std::bit_cast<double>(random()));
    // Above 2^53 neighbouring doubles are 2 apart, so odd offsets round to an even neighbour: 2^53
    // + 1 becomes 9007199254740992.
    for (int64_t k = -40; k <= 40; ++k) {
        numbers.append(double((int64_t(1) << 53) + k));
        numbers.append(-double((int64_t(1) << 53) + k));
    }
    // Shifting by 0 to 63 bits varies the size of the integers from 64 bits down to a single one;
    // a shift by 64 would be undefined.
    for (int i = 0; i < 300; ++i)
        numbers.append(double(random() >> (i % 64)));
    for (int i = 1; i <= 200; ++i)
        numbers.append(double(random() % 100000) / double(i));
    // Runs past both ends of the double range on purpose: 10^-330 becomes 0 and 10^310 becomes
    // infinity, whose neighbour towards 0 is the largest finite double.
    for (int exponent = -330; exponent <= 310; ++exponent) {
        const double power = std::pow(10.0, exponent);
        numbers.append(power);
        numbers.append(std::nextafter(power, 0.0));
        numbers.append(std::nextafter(power, INFINITY));
        numbers.append(1.5 * power);
        numbers.append(-1.2345678901234567 * power);
    }
    return numbers;
}

// Only the comparison needs a host, so the table test above runs without this fixture.
class JavaScriptNumberEngineTest : public JavaScriptHostFixture {};

TEST_F(JavaScriptNumberEngineTest, TextMatchesTheEngineForThousandsOfDoubles)
{
    // The engine rebuilds each double from its bits, so nothing is lost on the way in.
    run(QStringLiteral("function numberTexts(patterns) {"
                       "  const view = new DataView(new ArrayBuffer(8));"
                       "  return patterns.map(hex => {"
                       "    view.setUint32(0, parseInt(hex.slice(0, 8), 16));"
                       "    view.setUint32(4, parseInt(hex.slice(8), 16));"
                       "    return String(view.getFloat64(0));"
                       "  });"
                       "}"));
    const QList<double> numbers = numbersToCompare();
    JSONArray patterns;
    // Padding to 16 digits keeps the script's split at the eighth digit right: 1.0 is
    // 3ff0000000000000, so 3ff00000 goes in at offset 0. DataView is big-endian by default, which
    // puts the high half first.
    for (double number : numbers)
        patterns.append(QStringLiteral("%1").arg(std::bit_cast<quint64>(number), 16, 16, QLatin1Char('0')));

    const auto texts = host->call(QStringLiteral("numberTexts"), {patterns});

    ASSERT_TRUE(succeeded(texts));
    const JSONArray& engine = *texts->as<JSONArray>();
    // The loop below indexes both lists together, so their sizes have to agree.
    ASSERT_EQ(engine.size(), numbers.size());
    int mismatches = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString ours = javaScriptNumberText(numbers[i]);
        // The counter rises only when the texts differ. All mismatches are counted, but only the
        // first ten are printed.
        if (ours != *engine[i].as<QString>() && ++mismatches <= 10)
            ADD_FAILURE() << patterns[i].as<QString>()->toStdString() << ": ours " << ours.toStdString() << ", engine "
                          << engine[i].as<QString>()->toStdString();
    }
    EXPECT_EQ(mismatches, 0) << "of " << numbers.size();
    // The list has 5874 entries, 3205 of them from the powers of ten; this guards against a change
    // that quietly empties most of it.
    EXPECT_GT(numbers.size(), 5000);
}

} // namespace
