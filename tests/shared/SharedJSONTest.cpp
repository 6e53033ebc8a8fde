/*
 * Pins what a strict JSON reader refuses, what it accepts and which values result, then checks the
 * string writer. Lone surrogates get their own tests because parse lets their escapes through and
 * leaves it to isWellFormed to detect them. Output of quoted is fed back to parse, so the two must
 * agree on escapes.
 */
#include "crypto/shared/SharedJSON.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SharedJSON;

namespace {

// Builds arrays inside one another to probe the depth limit: nested(2, "1") gives [[1]].
QByteArray nested(int levels, const QByteArray& inner = {})
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

} // namespace

TEST(SharedJSON, RefusedInputs)
{
    // The byte order mark literal is split before its 1 because a hex escape swallows each hex
    // digit that follows, which would turn \xbf1 into a single escape.
    const QList<QByteArray> refused{
        "",
        " \t\r\n",
        "\xef\xbb\xbf\xef\xbb\xbf"
        "1", // a second byte order mark
        "[1,]",
        "{\"a\":1,}",
        "01",
        "1.",
        "1e",
        "1e+",
        ".5",
        "+1",
        "-",
        "True",
        "nul",
        "\"a\tb\"",
        "\"\\x41\"",
        "\"\\u12\"",
        "\"abc",
        "\"\\",
        QByteArray("\"\xc0\x80\"", 4), // overlong NUL
        "\"\xed\xa0\x80\"",            // an encoded surrogate
        "\"\xf4\x90\x80\x80\"",        // above U+10FFFF
        "\"\x80\"",
        "\"\xe2\x82\"",
        "1 2",
        "{}x",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        nested(66),
        nested(65, "1"),
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(parse(bytes)) << bytes.toStdString();
}

TEST(SharedJSON, AcceptedInputs)
{
    // 65 levels is the deepest accepted nesting. A number inside the 65th array would sit on level
    // 66 and is refused, so scalars count towards depth.
    EXPECT_TRUE(parse(nested(65)));
    EXPECT_EQ(parse("\xef\xbb\xbf"
                    "true"),
              Value{true});
    EXPECT_EQ(parse(" null \n"), Value{Null{}});
    EXPECT_EQ(parse("\"a\\tb\""), Value{QStringLiteral("a\tb")});
    EXPECT_EQ(parse("1E+2"), Value{100.0});

    // Since -0.0 == 0.0, the equality check cannot see the sign; signbit is what proves it was
    // kept.
    const auto minusZero = parse("-0");
    ASSERT_TRUE(minusZero && minusZero->isNumber());
    EXPECT_EQ(minusZero->number(), 0.0);
    EXPECT_TRUE(std::signbit(minusZero->number()));
    EXPECT_EQ(parse("-0E+2")->number(), -0.0);

    const auto repeated = parse("{\"k\":1,\"\\u006b\":2}");
    ASSERT_TRUE(repeated && repeated->isObject());
    EXPECT_EQ(repeated->object().size(), 1);
    EXPECT_EQ(repeated->object().value(QStringLiteral("k")), Value{2.0});

    const auto slash = parse("[\"\\/\\\"\\\\\\b\\f\\n\\r\\t\"]");
    EXPECT_EQ(slash->array().first().string(), QStringLiteral("/\"\\\b\f\n\r\t"));

    // Four UTF-8 bytes become a surrogate pair, hence a QString size of 2 for one character.
    const auto emoji = parse("\"\xf0\x9f\x98\x80\"");
    EXPECT_EQ(emoji->string(), QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(emoji->string().size(), 2);
}

TEST(SharedJSON, SurrogateEscapes)
{
    // An escaped lone surrogate is accepted and kept as one code unit, although the same surrogate
    // encoded as raw bytes is refused.
    const auto lone = parse("\"\\uD800\"");
    ASSERT_TRUE(lone);
    ASSERT_EQ(lone->string().size(), 1);
    EXPECT_EQ(lone->string()[0].unicode(), 0xD800);
    EXPECT_FALSE(isWellFormed(lone->string()));

    const auto pair = parse("\"\\ud83d\\uDE00\"");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->string().size(), 2);
    EXPECT_TRUE(isWellFormed(pair->string()));

    EXPECT_TRUE(isWellFormed(u""));
    EXPECT_FALSE(isWellFormed(QString(QChar(0xDC00))));
    EXPECT_FALSE(isWellFormed(QString(QString(QChar(0xD800)) + u"a")));
}

TEST(SharedJSON, Quoted)
{
    EXPECT_EQ(quoted(QStringLiteral("\"\\\n") + QChar(1)), QStringLiteral("\"\\\"\\\\\\n\\u0001\""));
    // Accented letters, the slash and 0x7f are written unescaped.
    EXPECT_EQ(quoted(QString::fromUtf8("é/\x7f")), QString::fromUtf8("\"é/\x7f\""));
    EXPECT_EQ(quoted(QStringLiteral("\b\t\f\r") + QChar(0x1f)), QStringLiteral("\"\\b\\t\\f\\r\\u001f\""));
    // What quoted writes reads back as the same text.
    const QString text = QString::fromUtf8("a\"b\\c\nd\x01 é \xf0\x9f\x98\x80");
    EXPECT_EQ(parse(quoted(text).toUtf8())->string(), text);
}
