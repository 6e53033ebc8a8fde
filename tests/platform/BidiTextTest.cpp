// Lines read off a page in visual order, put back in the order they were written.
#include "platform/BidiText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BidiText, VisualLinesComeBackInTheirWrittenOrder)
{
    const struct {
        const char* name;
        QString visual;
        QString logical;
    } cases[] = {
        {"Latin only, unchanged", u"Rain on the window."_s, u"Rain on the window."_s},
        {"Hebrew with its punctuation", u"?ךמולש המ ,םולש"_s, u"שלום, מה שלומך?"_s},
        {"a Latin word inside Hebrew", u"ןסחמב FDX ץבוק"_s, u"קובץ FDX במחסן"_s},
        {"empty", QString(), QString()},
    };
    for (const auto& each : cases)
        EXPECT_EQ(BidiText::logicalFromVisual(each.visual), each.logical) << each.name;
    EXPECT_TRUE(BidiText::hasRightToLeft(u"abc ש"_s));
    // Adlam, a right-to-left script beyond the first plane: both halves of its surrogate pair make the letter.
    EXPECT_TRUE(BidiText::hasRightToLeft(u"abc \U0001E900"_s));
    EXPECT_FALSE(BidiText::hasRightToLeft(u"abc 😀 123"_s));
}
