/*
 * Pins the logging category's name, compared as C strings because categoryName() returns a char
 * pointer, whose address would say nothing about the text.
 */
#include "crypto/shared/SharedEnvelopes.h"
#include "crypto/shared/SharedJSON.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"
#include "shared/model/SharedAutomergeLog.h"

#include <gtest/gtest.h>

TEST(SharedAutomergeLog, CategoryName)
{
    EXPECT_STREQ(lcSharedAutomerge().categoryName(), "SharedAutomerge");
}
