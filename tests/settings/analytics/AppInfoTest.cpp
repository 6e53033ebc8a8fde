// The application information: version, build and environment as the information resource gives them.
#include "platform/QuirewellAppInformation.h"
#include "reporting/analytics/NativeAppInfo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

NativeAppInfo infoFrom(const QByteArray& json)
{
    return NativeAppInfo(QuirewellAppInformation::read(json).value());
}

} // namespace

TEST(AppInfoTest, BuildStringsParseOnlyAsWholeDecimalNumbers)
{
    struct Case {
        QString text;
        std::optional<qint64> build;
    };
    const Case cases[] = {
        {u"212"_s, 212},
        {u"+212"_s, 212},
        {u"-3"_s, -3},
        {u"007"_s, 7},
        {u"9223372036854775807"_s, std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808"_s, std::numeric_limits<qint64>::min()},
        {u"9223372036854775808"_s, std::nullopt},
        {u"1.2"_s, std::nullopt},
        {u" 212"_s, std::nullopt},
        {u"212a"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"+"_s, std::nullopt},
        {u"\uFF12\uFF11\uFF12"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeAppInfo::parsedBuild(c.text), c.build) << c.text.toStdString();
}

TEST(AppInfoTest, MissingKeysGiveTheDefaultsAndTheReleaseNameFillsIn)
{
    struct Case {
        QByteArray json;
        QString release;
    };
    const Case cases[] = {
        {"{}", u"quirewell-mac@0.0.0+0"_s},
        {R"({"CFBundleShortVersionString":"1.4.0","CFBundleVersion":"212"})", u"quirewell-mac@1.4.0+212"_s},
        {R"({"CFBundleShortVersionString":"1.4.0","CFBundleVersion":"-3"})", u"quirewell-mac@1.4.0+-3"_s},
        {R"({"CFBundleShortVersionString":"2.0","CFBundleVersion":"x"})", u"quirewell-mac@2.0+0"_s},
        {R"({"CFBundleShortVersionString":"","CFBundleVersion":"5"})", u"quirewell-mac@+5"_s},
        {R"({"CFBundleVersion":212})", u"quirewell-mac@0.0.0+0"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(infoFrom(c.json).releaseName(), c.release) << c.json.constData();

    const NativeAppInfo empty = infoFrom("{}");
    EXPECT_EQ(empty.version, std::nullopt);
    EXPECT_EQ(empty.build, std::nullopt);
    EXPECT_EQ(empty.environment, BuildEnvironment::Development);
    EXPECT_EQ(empty.environment.text(), u"development"_s);
}

TEST(AppInfoTest, EnvironmentIsKeptAsWrittenAndEqualityTellsAbsentFromEmpty)
{
    // Each declared text as its value, the text written back as declared, and what reports name it.
    struct Case {
        QByteArray json;
        BuildEnvironment value;
        QString text;
        BuildEnvironment reported;
    };
    const Case cases[] = {
        {R"({"QuirewellAppEnvironment":"production"})", BuildEnvironment::Production, u"production"_s,
         BuildEnvironment::Production},
        {R"({"QuirewellAppEnvironment":"development"})", BuildEnvironment::Development, u"development"_s,
         BuildEnvironment::Development},
        {R"({"QuirewellAppEnvironment":"staging"})", BuildEnvironment::Other, u"staging"_s,
         BuildEnvironment::Development},
        {R"({"QuirewellAppEnvironment":"Production"})", BuildEnvironment::Other, u"Production"_s,
         BuildEnvironment::Development},
        {R"({"QuirewellAppEnvironment":" production"})", BuildEnvironment::Other, u" production"_s,
         BuildEnvironment::Development},
        {R"({"QuirewellAppEnvironment":""})", BuildEnvironment::Other, u""_s, BuildEnvironment::Development},
        {R"({"QuirewellAppEnvironment":3})", BuildEnvironment::Development, u"development"_s,
         BuildEnvironment::Development},
    };
    for (const Case& c : cases) {
        const NativeAppInfo info = infoFrom(c.json);
        EXPECT_EQ(info.environment.value(), c.value) << c.json.constData();
        EXPECT_EQ(info.environment.text(), c.text) << c.json.constData();
        EXPECT_EQ(info.reportedEnvironment(), c.reported) << c.json.constData();
    }
    EXPECT_EQ(Vocabulary::text(BuildEnvironment::Production), u"production"_s);
    EXPECT_EQ(Vocabulary::text(BuildEnvironment::Development), u"development"_s);
    EXPECT_EQ(QuirewellAppInformation::read("{}")->environment(), std::nullopt);

    EXPECT_EQ(infoFrom(R"({"CFBundleShortVersionString":"1.0.0"})"),
              infoFrom(R"({"CFBundleShortVersionString":"1.0.0"})"));
    EXPECT_NE(infoFrom("{}"), infoFrom(R"({"CFBundleShortVersionString":""})"));
}
