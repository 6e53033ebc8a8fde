// The stored names of a script's two places: each place is stored under its name and read back from it, and
// ThisComputer keeps the name records already hold for it.
#include "document/NativeScriptStorage.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NativeScriptStorage, EachPlaceIsStoredUnderItsNameAndReadBackFromIt)
{
    const struct {
        NativeScriptStorage place;
        QString stored;
    } places[] = {
        {NativeScriptStorage::Cloud, u"cloud"_s},
        {NativeScriptStorage::ThisComputer, u"thisMac"_s},
    };
    for (const auto& each : places) {
        EXPECT_EQ(rawValue(each.place), each.stored);
        EXPECT_EQ(scriptStorage(each.stored), each.place) << each.stored.toStdString();
    }
}

TEST(NativeScriptStorage, ANameInAnotherCaseOrOfNeitherPlaceIsNoPlace)
{
    for (const QString& raw :
         {u"Cloud"_s, u"thismac"_s, u"ThisMac"_s, u"thisComputer"_s, u"ThisComputer"_s, u" cloud"_s, u""_s})
        EXPECT_EQ(scriptStorage(raw), std::nullopt) << raw.toStdString();
}
