/*
 * Checks which versions of a script survive pruning, as a pure calculation on lists and times with
 * no files involved. Each version gets a bucket key from its age, kind and calendar, the newest
 * version in each bucket is kept, and a cap of 250 applies on top. The current time is passed in,
 * so the boundaries can be tested to the second.
 */
#include "RecoveryTestSupport.h"

#include "recovery/ScreenplayVersion.h"
#include "recovery/ScreenplayVersionPruning.h"

#include <QTimeZone>

#include <algorithm>

using RecoveryTest::utc;
using Kind = ScreenplayVersion::Kind;

namespace {

// Pruning looks at the id, time and kind, so the other fields keep their defaults.
ScreenplayVersion version(const QString& id, const QDateTime& at, Kind kind = Kind::Saved)
{
    ScreenplayVersion v;
    v.id = id;
    v.documentID = u"doc"_s;
    v.createdAt = at;
    v.kind = kind;
    return v;
}

QStringList kept(const QList<ScreenplayVersion>& versions, const QDateTime& now,
                 const ScreenplayCalendar& calendar = RecoveryTest::utcCalendar())
{
    // The result is a set without a fixed order, so it is sorted to make the comparison stable.
    QStringList ids = ScreenplayVersionPruning::versionsToKeep(versions, now, calendar).values();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(ScreenplayVersionPruning, BucketsByAgeAndKind)
{
    const QDateTime now = utc("2026-03-10T12:40:00Z");
    struct Case {
        const char* name;
        QList<ScreenplayVersion> versions;
        QStringList expected;
    };
    // With now at 12:40 on 10 March, an age under an hour keeps everything, under a day one
    // version per clock hour, under 30 days one per calendar day, and beyond that one per week.
    // Buckets follow the clock, not the gap: 10:59 and 11:01 both stay, while 10:10 and 10:40
    // share an hour. In the New Year case 30 December and 2 January fall in the week from Sunday
    // 28 December, and 26 December in the one before.
    const QList<Case> cases{
        {"nothing", {}, {}},
        {"one version of any age", {version(u"a"_s, utc("2020-01-01T00:00:00Z"))}, {u"a"_s}},
        {"the last hour keeps everything",
         {version(u"a"_s, now.addSecs(-3000)), version(u"b"_s, now.addSecs(-2999)), version(u"c"_s, now.addSecs(-60)),
          version(u"d"_s, now.addSecs(-1))},
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"one hour bucket keeps its newest",
         {version(u"a"_s, utc("2026-03-10T10:10:00Z")), version(u"b"_s, utc("2026-03-10T10:40:00Z"))},
         {u"b"_s}},
        {"two minutes apart across an hour",
         {version(u"a"_s, utc("2026-03-10T10:59:00Z")), version(u"b"_s, utc("2026-03-10T11:01:00Z"))},
         {u"a"_s, u"b"_s}},
        {"one day bucket keeps its newest",
         {version(u"a"_s, utc("2026-03-07T09:00:00Z"), Kind::Autosaved),
          version(u"b"_s, utc("2026-03-07T17:00:00Z"), Kind::Autosaved)},
         {u"b"_s}},
        {"twenty minutes apart across midnight",
         {version(u"a"_s, utc("2026-03-06T23:50:00Z")), version(u"b"_s, utc("2026-03-07T00:10:00Z"))},
         {u"a"_s, u"b"_s}},
        {"set aside for 30 days beside a newer version of its day",
         {version(u"a"_s, utc("2026-02-28T09:00:00Z"), Kind::BeforeRestoring),
          version(u"b"_s, utc("2026-02-28T17:00:00Z"))},
         {u"a"_s, u"b"_s}},
        {"set aside after 30 days competes in its week",
         {version(u"a"_s, utc("2026-02-05T09:00:00Z"), Kind::BeforeRestoring),
          version(u"b"_s, utc("2026-02-05T17:00:00Z"))},
         {u"b"_s}},
        {"a week bucket keeps its newest, across New Year too",
         {version(u"a"_s, utc("2025-12-30T10:00:00Z")), version(u"b"_s, utc("2026-01-02T10:00:00Z")),
          version(u"c"_s, utc("2025-12-26T10:00:00Z"))},
         {u"b"_s, u"c"_s}},
        {"a version from the future is young",
         {version(u"a"_s, now.addSecs(7200)), version(u"b"_s, now.addSecs(7300))},
         {u"a"_s, u"b"_s}},
        {"equal times keep the greater id",
         {version(u"a"_s, utc("2026-03-10T09:00:00Z")), version(u"b"_s, utc("2026-03-10T09:00:00Z"))},
         {u"b"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kept(c.versions, now), c.expected) << c.name;
}

TEST(ScreenplayVersionPruning, KeysAtTheirBoundaries)
{
    const QDateTime now = utc("2026-03-10T12:40:00Z");
    const ScreenplayCalendar calendar = RecoveryTest::utcCalendar();
    // Takes the age in seconds, so a boundary can be tried from both sides. A key ending in the
    // version's own id, such as all-v, is shared with no other version and so protects it.
    auto key = [&](qint64 age, Kind kind = Kind::Saved) {
        return ScreenplayVersionPruning::bucketKey(version(u"v"_s, now.addSecs(-age), kind), now, calendar);
    };

    // One second decides: at 3599 the version still has its own bucket, and at 3600 it moves to
    // that of 11:00 to 12:00.
    EXPECT_EQ(key(3599), u"all-v"_s);
    EXPECT_EQ(key(3600), u"hour-%1"_s.arg(now.addSecs(-3600).toSecsSinceEpoch() / 3600));
    // The first hour is tested before the kind, so even a set-aside version gets the plain key
    // there.
    EXPECT_EQ(key(2400, Kind::NotRestored), u"all-v"_s);
    EXPECT_EQ(key(3600, Kind::ClosedWithoutSaving), u"set-aside-v"_s);
    // Exactly one day back is 12:40 on 9 March, and the key holds the start of that day.
    EXPECT_EQ(key(86'400), u"day-%1"_s.arg(utc("2026-03-09T00:00:00Z").toSecsSinceEpoch()));
    // 30 days are 2,592,000 seconds; one second less is the last moment of protection for a
    // set-aside version.
    EXPECT_EQ(key(2'591'999, Kind::OtherDevice), u"set-aside-v"_s);
    EXPECT_EQ(key(2'592'000, Kind::OtherDevice), u"week-2026-7"_s); // Sunday 8 February: US weeks begin on Sundays
}

TEST(ScreenplayVersionPruning, DaysEndAtTheCalendarsMidnight)
{
    const QDateTime now = utc("2026-03-10T12:40:00Z");
    // 23:50 and 00:10 in Brisbane (UTC+10), the same UTC day.
    const QList<ScreenplayVersion> versions{version(u"a"_s, utc("2026-03-05T13:50:00Z")),
                                            version(u"b"_s, utc("2026-03-05T14:10:00Z"))};
    const ScreenplayCalendar brisbane(QTimeZone("Australia/Brisbane"), QLocale(QLocale::English, QLocale::Australia));

    // The same two times give two days in Brisbane but one in UTC, where the later version
    // replaces the earlier.
    EXPECT_EQ(kept(versions, now, brisbane), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(kept(versions, now), QStringList{u"b"_s});
}

TEST(ScreenplayVersionPruning, KeepsTheNewest250)
{
    const QDateTime now = utc("2026-03-10T12:40:00Z");
    QList<ScreenplayVersion> versions;
    // All 251 ages lie between 0 and 250 seconds, so no bucket drops any and the cap alone removes
    // the oldest, v250.
    for (int i = 0; i < 251; ++i)
        versions.append(version(u"v%1"_s.arg(i, 3, 10, QChar(u'0')), now.addSecs(-i)));

    const QSet<QString> ids = ScreenplayVersionPruning::versionsToKeep(versions, now, RecoveryTest::utcCalendar());

    EXPECT_EQ(ids.size(), 250);
    EXPECT_FALSE(ids.contains(u"v250"_s));
    EXPECT_TRUE(ids.contains(u"v000"_s));
}
