/*
 * Checks the conversion between doubles and JSON number text in both directions: fixed examples
 * for the layout, random values written and read back through the JSON reader, and the limits
 * where a text leaves the range of a double. Integers have a separate writer that appends to a
 * buffer.
 */
#include "platform/JsonNumber.h"
#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

std::string textOf(double value)
{
    return JsonNumber::text(value).toStdString();
}

} // namespace

TEST(JsonNumber, writesTheShortestTextInTheFixedLayout)
{
    // The plain layout runs from 0.000001 to just below 1e21, with an exponent outside it: 1e20 is
    // written out in full, 1e21 is not. Minus zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {2.0, "2"},
        {12.0, "12"},
        {12.5, "12.5"},
        {0.5, "0.5"},
        {-1.5, "-1.5"},
        {100000.0, "100000"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {-1.25e22, "-1.25e+22"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-2.5e-8, "-2.5e-8"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"}, // 2^53 + 1 is not a double; its nearest is 2^53
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.value), c.text) << "for " << c.value;
}

TEST(JsonNumber, everyTextReadsBackAsTheSameDouble)
{
    // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261216);
    // Draws with i % 8 equal to 4 are divided by 8, so 5 becomes 0.625; those with 0 stay whole.
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach every exponent; every fourth draw is a small whole number.
        const double value = i % 4 == 0 ? double(int64_t(random() % 2000001) - 1000000) / (i % 8 == 0 ? 1 : 8)
                                        : std::bit_cast<double>(random());
        // Random bits also produce infinities and not-a-number, which JSON can't express.
        if (!std::isfinite(value))
            continue;
        const QByteArray text = JsonNumber::text(value);

        const auto read = JsonReader::read(text);

        ASSERT_TRUE(read.has_value()) << text.toStdString();
        ASSERT_TRUE(read->is<double>());
        // Minus zero passes, since it compares equal to the 0 read back.
        ASSERT_EQ(*read->as<double>(), value) << text.toStdString();
        ASSERT_EQ(text.contains('.') || text.contains('e'), value != std::trunc(value) || std::abs(value) >= 1e21)
            << text.toStdString();
    }
}

TEST(JsonNumber, readsOverflowAsNothingAndUnderflowAsSignedZero)
{
    // 1.7976931348623158e308 still rounds down to the largest double; a 9 as last digit rounds
    // past it. An exponent too long for any integer type must not wrap around.
    EXPECT_FALSE(JsonNumber::fromText("1e400"));
    EXPECT_FALSE(JsonNumber::fromText("-1e400"));
    EXPECT_FALSE(JsonNumber::fromText("1.7976931348623159e308"));
    EXPECT_FALSE(JsonNumber::fromText("0.001e99999999999999999999"));
    EXPECT_EQ(JsonNumber::fromText("1.7976931348623158e308"), std::numeric_limits<double>::max());

    const auto tiny = JsonNumber::fromText("1e-400");
    const auto negativeTiny = JsonNumber::fromText("-2e-324");
    const auto vanishing = JsonNumber::fromText("1000e-99999999999999999999");

    ASSERT_TRUE(tiny && negativeTiny && vanishing);
    EXPECT_EQ(*tiny, 0.0);
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(*tiny));
    EXPECT_EQ(*negativeTiny, 0.0);
    EXPECT_TRUE(std::signbit(*negativeTiny));
    EXPECT_EQ(*vanishing, 0.0);
    EXPECT_EQ(JsonNumber::fromText("0e999999"), 0.0);
    EXPECT_EQ(JsonNumber::fromText("123456789012345678901234567890"), 1.2345678901234568e29);
}

TEST(JsonNumber, writesIntegersAsPlainDecimals)
{
    QByteArray out;

    // The two extremes show that signed and unsigned values both keep their full range, and that
    // the text is added behind what the buffer holds.
    JsonNumber::appendInteger(out, std::numeric_limits<qint64>::min());
    out.append(' ');
    JsonNumber::appendInteger(out, std::numeric_limits<quint64>::max());

    EXPECT_EQ(out.toStdString(), "-9223372036854775808 18446744073709551615");
}
