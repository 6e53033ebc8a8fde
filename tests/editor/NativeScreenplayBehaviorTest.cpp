#include "editor/NativeScreenplayBehavior.h"

#include <gtest/gtest.h>

TEST(NativeScreenplayBehavior, Placeholder)
{
    EXPECT_EQ(NativeScreenplayBehavior::tabCycleType(QStringLiteral("dialogue"), 1), QStringLiteral("action"));
}
