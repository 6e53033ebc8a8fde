#include "EngineTestSupport.h"

#include <gtest/gtest.h>

TEST(EngineState, NewEngineIsOpeningEmptyAndDurable)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());

    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::opening);
    EXPECT_FALSE(engine->isReadable());
    EXPECT_EQ(engine->memoryOnly(), 0);
    EXPECT_TRUE(engine->durable());
    EXPECT_EQ(engine->lastSeq(), 0);
    EXPECT_FALSE(engine->removed());
    EXPECT_FALSE(engine->holdsUnsent());
    auto opened = QCoro::waitFor(engine->opened());
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(opened->has_value());
}
