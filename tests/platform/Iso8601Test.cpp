/*
 * Pins down the text form of moments that Iso8601 writes and the strictness with which it reads
 * them back. Writing is checked through toText and toTextWithMilliseconds, reading through
 * fromText with a Fraction that forbids, allows or requires a fractional second. The accepted and
 * refused inputs are two tables that a loop feeds to fromText, and the last test joins both
 * directions. Expected moments are built in UTC by one helper, so the results do not depend on the
 * time zone of the machine.
 */
#include "platform/Iso8601.h"

#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Leaving out `ms` gives a whole second, which is what a text without a fraction must read back
// as.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

} // namespace

TEST(Iso8601, WritesUtcToTheSecondWithZ)
{
    // 04:04:05.999 at 3600 seconds east of UTC is 03:04:05.999 UTC, so this must give the same
    // text as the UTC moment below it, although the two differ in milliseconds.
    const QDateTime inBerlin(QDate(2026, 1, 2), QTime(4, 4, 5, 999), QTimeZone(3600));

    EXPECT_EQ(Iso8601::toText(utc(2026, 1, 2, 3, 4, 5, 678)), QStringLiteral("2026-01-02T03:04:05Z"));
    EXPECT_EQ(Iso8601::toText(inBerlin), QStringLiteral("2026-01-02T03:04:05Z")); // milliseconds dropped, not rounded
    // Years are padded to four digits. Year 10000 would need a fifth, so it gives an empty string,
    // as an invalid QDateTime does.
    EXPECT_EQ(Iso8601::toText(utc(1, 1, 1, 0, 0, 0)), QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_EQ(Iso8601::toText(QDateTime()), QString());
    EXPECT_EQ(Iso8601::toText(utc(10000, 1, 1, 0, 0, 0)), QString());
}

TEST(Iso8601, WritesMillisecondsWhenAsked)
{
    EXPECT_EQ(Iso8601::toTextWithMilliseconds(utc(2025, 3, 4, 10, 15, 30, 250)),
              QStringLiteral("2025-03-04T10:15:30.250Z"));
    // A whole second still gets its three digits, so this form has a fixed width.
    EXPECT_EQ(Iso8601::toTextWithMilliseconds(utc(2025, 3, 4, 10, 15, 30)), QStringLiteral("2025-03-04T10:15:30.000Z"));
    EXPECT_EQ(Iso8601::toTextWithMilliseconds(QDateTime()), QString());
}

TEST(Iso8601, ReadsInternetDateTimes)
{
    using Fraction = Iso8601::Fraction;
    // Expected values are already shifted to UTC: 23:30 at -05:30 is 05:00 on the next day. A
    // fraction counts as a decimal part, so .1 means 100 ms, and digits past the third are cut, so
    // .123456 gives 123 ms.
    const struct {
        QString text;
        Fraction fraction;
        QDateTime expected;
    } cases[] = {
        {QStringLiteral("2026-01-02T03:04:05Z"), Fraction::Forbidden, utc(2026, 1, 2, 3, 4, 5)},
        {QStringLiteral("2026-01-02T03:04:05+02:00"), Fraction::Forbidden, utc(2026, 1, 2, 1, 4, 5)},
        {QStringLiteral("2026-01-01T23:30:00-05:30"), Fraction::Forbidden, utc(2026, 1, 2, 5, 0, 0)},
        {QStringLiteral("2024-02-29T00:00:00Z"), Fraction::Forbidden, utc(2024, 2, 29, 0, 0, 0)},
        {QStringLiteral("2025-03-04T10:15:30.250Z"), Fraction::Required, utc(2025, 3, 4, 10, 15, 30, 250)},
        {QStringLiteral("2025-03-04T10:15:30.250+01:00"), Fraction::Allowed, utc(2025, 3, 4, 9, 15, 30, 250)},
        {QStringLiteral("2025-03-04T10:15:30.1Z"), Fraction::Allowed, utc(2025, 3, 4, 10, 15, 30, 100)},
        {QStringLiteral("2025-03-04T10:15:30.123456Z"), Fraction::Allowed, utc(2025, 3, 4, 10, 15, 30, 123)},
        {QStringLiteral("2025-03-04T10:15:30Z"), Fraction::Allowed, utc(2025, 3, 4, 10, 15, 30)},
    };
    for (const auto& c : cases) {
        const auto moment = Iso8601::fromText(c.text, c.fraction);

        // Must stop the test here, since the next lines dereference the optional.
        ASSERT_TRUE(moment.has_value()) << c.text.toStdString();
        EXPECT_EQ(*moment, c.expected) << c.text.toStdString();
        // QDateTime equality compares moments, not how they are expressed, so a result left in its
        // original offset would pass the line above.
        EXPECT_EQ(moment->timeSpec(), Qt::UTC);
    }
}

TEST(Iso8601, RefusesAnythingElse)
{
    using Fraction = Iso8601::Fraction;
    // Apart from the empty and garbage rows, these are near misses of the accepted form. The last
    // two texts are well formed and fail only because of their Fraction: one has a fraction where
    // it is forbidden, the other lacks one where it is required.
    const struct {
        QString text;
        Fraction fraction;
    } cases[] = {
        {QString(), Fraction::Allowed},
        {QStringLiteral("garbage"), Fraction::Allowed},
        {QStringLiteral("2026-01-02"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05"), Fraction::Allowed}, // no zone: Qt would take local time
        {QStringLiteral("2026-01-02 03:04:05Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02t03:04:05z"), Fraction::Allowed},
        {QStringLiteral("2026-1-02T03:04:05Z"), Fraction::Allowed},
        {QStringLiteral(" 2026-01-02T03:04:05Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05Z "), Fraction::Allowed},
        {QStringLiteral("2026-01-02T24:00:00Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:60:05Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:60Z"), Fraction::Allowed},
        {QStringLiteral("2026-02-30T03:04:05Z"), Fraction::Allowed},
        {QStringLiteral("2026-13-01T03:04:05Z"), Fraction::Allowed},
        {QStringLiteral("0000-01-01T00:00:00Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05+0200"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05+02"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05+24:00"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05,5Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05.Z"), Fraction::Allowed},
        {QStringLiteral("2026-01-02T03:04:05.1234567890Z"), Fraction::Allowed},
        {QStringLiteral("\uFF12026-01-02T03:04:05Z"), Fraction::Allowed}, // a full-width digit
        {QStringLiteral("2026-01-02T03:04:05.250Z"), Fraction::Forbidden},
        {QStringLiteral("2026-01-02T03:04:05Z"), Fraction::Required},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Iso8601::fromText(c.text, c.fraction).has_value()) << c.text.toStdString();
}

TEST(Iso8601, WrittenTextReadsBackAsTheSameMoment)
{
    // The 481 ms make the two written forms differ.
    const QDateTime moment = utc(2026, 12, 16, 3, 32, 27, 481);

    // toText drops the milliseconds, so the expected moment is 481 ms earlier. An empty optional
    // never equals a value, so a failed read fails here too.
    EXPECT_EQ(Iso8601::fromText(Iso8601::toText(moment)), moment.addMSecs(-481));
    EXPECT_EQ(Iso8601::fromText(Iso8601::toTextWithMilliseconds(moment), Iso8601::Fraction::Required), moment);
}
