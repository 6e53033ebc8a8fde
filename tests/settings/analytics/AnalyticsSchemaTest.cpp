// The vocabulary of usage events and the check every event passes before it may leave the computer.
#include "reporting/analytics/NativeAnalyticsSchema.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using V = NativeAnalyticsValue;

namespace {

// Checks the schema that decides which usage events may be sent: first that its tables agree with
// each other, then single versions, then whole events. The event tests go through one function,
// which takes an event name and its properties and answers yes or no. This constant is the one
// surface they use as valid, so a refused row fails for the property it is about and not for a
// missing surface.
const V surface = V::member(u"macos_native"_s);

} // namespace

TEST(AnalyticsSchemaTest, TheTablesHoldTheWholeVocabulary)
{
    // These totals are fixed on purpose by the test: adding or removing an event or a property has
    // to be matched here.
    EXPECT_EQ(NativeAnalyticsSchema::events().size(), 34);
    EXPECT_EQ(NativeAnalyticsSchema::properties().size(), 23);
    // Walks the values of the table, the set of property names each event may carry. A name
    // missing from the property table would have no kind or bounds to be checked against.
    for (const QSet<QString>& own : NativeAnalyticsSchema::events()) {
        for (const QString& name : own)
            EXPECT_TRUE(NativeAnalyticsSchema::properties().contains(name)) << name.toStdString();
    }
    for (const QString& name : NativeAnalyticsSchema::commonProperties())
        EXPECT_TRUE(NativeAnalyticsSchema::properties().contains(name)) << name.toStdString();
    // These events have no properties of their own and carry at most the common ones.
    for (const char* bare :
         {"app_opened", "analysis_expired", "analysis_started", "encryption_setup_started", "share_first_completed"})
        EXPECT_TRUE(NativeAnalyticsSchema::events().value(QString::fromLatin1(bare)).isEmpty()) << bare;

    // An unknown property name gives an empty default entry, so a misspelt name shows up as size 0
    // and fails the counts below.
    const auto members = [](const char* property) {
        return NativeAnalyticsSchema::properties().value(QString::fromLatin1(property)).members.size();
    };
    EXPECT_EQ(members("outcome"), 10);
    EXPECT_EQ(members("source"), 4);
    EXPECT_EQ(members("result"), 4);
    EXPECT_EQ(members("failure"), 16);
}

TEST(AnalyticsSchemaTest, VersionsHaveThreeGroupsOfOneToThreeAsciiDigits)
{
    struct Case {
        QString text;
        bool allowed;
    };
    // Leading zeros are fine, so 01.004.0 passes, but 1.4.1200 has four digits in its last group.
    // Spaces, letters and line ends around the version are refused. The escaped rows hold digits
    // from other scripts and a combining accent, which a check for any Unicode digit or a loose
    // comparison could let through.
    const Case cases[] = {
        {u"1.4.12"_s, true},       {u"10.0.0"_s, true},        {u"01.004.0"_s, true},   {u"1.4"_s, false},
        {u"1.4.12.3"_s, false},    {u"1..4"_s, false},         {u"1.4.1200"_s, false},  {u""_s, false},
        {u" 1.4.12"_s, false},     {u"1.4.12 "_s, false},      {u"v1.4.12"_s, false},   {u"1.4.12b"_s, false},
        {u"1.\uFF14.12"_s, false}, {u"1.4\u0301.12"_s, false}, {u"1.4.1\r\n"_s, false}, {u"\u0661.4.12"_s, false},
    };
    for (const Case& c : cases) {
        // The event and its surface are valid in each row, so the answer depends on the version
        // alone.
        const bool allowed = NativeAnalyticsSchema::allows(
            u"app_opened"_s, {{u"surface"_s, surface}, {u"client_version"_s, V::version(c.text)}});
        EXPECT_EQ(allowed, c.allowed) << c.text.toStdString();
    }
}

TEST(AnalyticsSchemaTest, AnEventPassesOnlyWithExactlyItsPropertiesOfTheRightKindAndBounds)
{
    struct Case {
        // Printed when a row fails, since the rows are otherwise hard to tell apart.
        const char* name;
        QString event;
        NativeAnalyticsProperties properties;
        bool allowed;
    };
    // An event needs all its own properties and accepts no others beyond the common ones:
    // editor_opened fails without source and also with an extra count. Limits are inclusive, so a
    // count may be 0 to 1,000,000 and a duration 0 to 86,400,000 ms, which is 24 x 60 x 60 x 1000,
    // and one more is refused. The kind counts as well as the number: duration_ms given as a count
    // of 5 is refused. Names and members must match in case, so pdf passes and PDF does not.
    const Case cases[] = {
        {"bare app_opened", u"app_opened"_s, {{u"surface"_s, surface}}, true},
        {"no surface", u"app_opened"_s, {}, false},
        {"another surface", u"app_opened"_s, {{u"surface"_s, V::member(u"web"_s)}}, false},
        {"surface of another kind", u"app_opened"_s, {{u"surface"_s, V::version(u"1.0.0"_s)}}, false},
        {"editor opened", u"editor_opened"_s, {{u"surface"_s, surface}, {u"source"_s, V::member(u"local"_s)}}, true},
        {"editor without source", u"editor_opened"_s, {{u"surface"_s, surface}}, false},
        {"editor with an extra count",
         u"editor_opened"_s,
         {{u"surface"_s, surface}, {u"source"_s, V::member(u"local"_s)}, {u"count"_s, V::count(1)}},
         false},
        {"app_opened with access_mode",
         u"app_opened"_s,
         {{u"surface"_s, surface}, {u"access_mode"_s, V::member(u"editing"_s)}},
         false},
        {"unknown event", u"app_closed"_s, {{u"surface"_s, surface}}, false},
        {"event in capitals", u"App_Opened"_s, {{u"surface"_s, surface}}, false},
        {"event with spaces", u" app_opened"_s, {{u"surface"_s, surface}}, false},
        {"environment production",
         u"app_opened"_s,
         {{u"surface"_s, surface}, {u"app_environment"_s, V::member(u"production"_s)}},
         true},
        {"environment staging",
         u"app_opened"_s,
         {{u"surface"_s, surface}, {u"app_environment"_s, V::member(u"staging"_s)}},
         false},
        {"build 1,000,000", u"app_opened"_s, {{u"surface"_s, surface}, {u"client_build"_s, V::count(1'000'000)}}, true},
        {"build 1,000,001",
         u"app_opened"_s,
         {{u"surface"_s, surface}, {u"client_build"_s, V::count(1'000'001)}},
         false},
        {"invited 0", u"share_invited"_s, {{u"surface"_s, surface}, {u"count"_s, V::count(0)}}, true},
        {"invited -1", u"share_invited"_s, {{u"surface"_s, surface}, {u"count"_s, V::count(-1)}}, false},
        {"invited 1,000,001", u"share_invited"_s, {{u"surface"_s, surface}, {u"count"_s, V::count(1'000'001)}}, false},
        {"sync a day",
         u"sync_succeeded"_s,
         {{u"surface"_s, surface}, {u"duration_ms"_s, V::duration(86'400'000)}},
         true},
        {"sync a day and 1 ms",
         u"sync_succeeded"_s,
         {{u"surface"_s, surface}, {u"duration_ms"_s, V::duration(86'400'001)}},
         false},
        {"sync -1 ms", u"sync_succeeded"_s, {{u"surface"_s, surface}, {u"duration_ms"_s, V::duration(-1)}}, false},
        {"duration as a count", u"sync_succeeded"_s, {{u"surface"_s, surface}, {u"duration_ms"_s, V::count(5)}}, false},
        {"pairing merged",
         u"pairing_finished"_s,
         {{u"surface"_s, surface},
          {u"outcome"_s, V::member(u"merged"_s)},
          {u"role"_s, V::member(u"approver"_s)},
          {u"duration_ms"_s, V::duration(10)}},
         true},
        {"format PDF", u"export_completed"_s, {{u"surface"_s, surface}, {u"format"_s, V::member(u"PDF"_s)}}, false},
        {"format pdf", u"export_completed"_s, {{u"surface"_s, surface}, {u"format"_s, V::member(u"pdf"_s)}}, true},
        {"voices Studio", u"listen_started"_s, {{u"surface"_s, surface}, {u"voices"_s, V::member(u"Studio"_s)}}, false},
        {"failure on analysis_completed",
         u"analysis_completed"_s,
         {{u"surface"_s, surface}, {u"duration_ms"_s, V::duration(1)}, {u"failure"_s, V::member(u"server"_s)}},
         false},
    };
    // Calls the schema directly, so no common property is filled in and each row has to bring its
    // own surface.
    for (const Case& c : cases)
        EXPECT_EQ(NativeAnalyticsSchema::allows(c.event, c.properties), c.allowed) << c.name;
}
