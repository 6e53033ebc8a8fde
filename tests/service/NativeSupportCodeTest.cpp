/*
 * Checks which strings count as a support code and where one is looked for. The first test gives
 * validated() exact and near-miss strings and expects the same string back or nothing. The second
 * gives from() optional headers and an optional body: a valid X-Request-Id header wins, otherwise
 * the supportCode of a JSON object body is used, otherwise the result is empty.
 */
#include "reporting/support/NativeSupportCode.h"

#include "platform/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString validCode = QStringLiteral("7K2M9-XQ4TZ");

} // namespace

TEST(NativeSupportCode, acceptsOnlyTheExactCrockfordForm)
{
    EXPECT_EQ(NativeSupportCode::validated(validCode), validCode);
    EXPECT_EQ(NativeSupportCode::validated(QStringLiteral("00000-ZZZZZ")), QStringLiteral("00000-ZZZZZ"));

    // Each entry breaks the form in one way. The U+00DA entry still has eleven units with the
    // hyphen in place, so a length check would let it through, as would a Unicode-wide letter
    // test.
    const QStringList invalid = {
        QStringLiteral("7k2m9-xq4tz"),  // lower case
        QStringLiteral("7K2M9XQ4TZ"),   // no hyphen
        QStringLiteral("7K2M9-XQ4TZ "), // trailing space
        QStringLiteral(" 7K2M9-XQ4TZ"), // leading space
        QStringLiteral("7K2M9-XQ4TI"),  // look-alike I
        QStringLiteral("7K2M9-XQ4TL"),
        QStringLiteral("7K2M9-XQ4TO"),
        QStringLiteral("7K2M9-XQ4TU"),
        QStringLiteral("7K2M9X-Q4TZ"), // hyphen misplaced
        QStringLiteral("7K2M9-XQ4TZ7"),
        QString::fromUtf8("7K2M9-XQ4T\xc3\x9a"),  // a non-ASCII letter
        QString::fromUtf8("7K2M9-XQ4TZ\xcc\x81"), // eleven characters, the last one Z with a mark
        QString(),
    };
    for (const QString& code : invalid)
        EXPECT_FALSE(NativeSupportCode::validated(code)) << code.toStdString();
    // Eleven UTF-16 units but ten characters.
    EXPECT_FALSE(NativeSupportCode::validated(QString::fromUtf8("7K2M9-XQ4T\xcc\x81")));
    EXPECT_FALSE(NativeSupportCode::validated(std::nullopt));
}

TEST(NativeSupportCode, takesTheHeaderFirstThenTheBodyObject)
{
    using Headers = NativeSupportCode::HeaderList;
    // Its code differs from the valid header's ABCDE-12345, so the result shows which source was
    // used.
    const QByteArray objectBody = R"({"error":"busy","supportCode":"7K2M9-XQ4TZ"})";

    struct Case {
        const char* what;
        std::optional<Headers> headers;
        std::optional<QByteArray> body;
        std::optional<QString> expected;
    };
    // The lower-case x-request-id in the first case shows that the header name is matched without
    // regard to case.
    const QList<Case> cases = {
        {"valid header", Headers{{"x-request-id", "ABCDE-12345"}}, objectBody, QStringLiteral("ABCDE-12345")},
        {"invalid header falls to the body", Headers{{"X-Request-Id", "nope"}}, objectBody, validCode},
        {"no header", Headers{{"Content-Type", "application/json"}}, objectBody, validCode},
        {"body without a response", std::nullopt, objectBody, validCode},
        {"body is an array", Headers{{"X-Request-Id", "nope"}}, QByteArray(R"(["7K2M9-XQ4TZ"])"), std::nullopt},
        {"code is not text", Headers{}, QByteArray(R"({"supportCode":12345})"), std::nullopt},
        {"code in the body is invalid", Headers{}, QByteArray(R"({"supportCode":"7k2m9-xq4tz"})"), std::nullopt},
        {"body is not JSON", Headers{}, QByteArray("<html>"), std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSupportCode::from(c.headers, c.body), c.expected) << c.what;
}
