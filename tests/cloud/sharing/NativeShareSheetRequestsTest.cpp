// The share sheet of a newly shared script opens once, in whichever window takes the request first.
#include "cloud/sharing/NativeShareSheetRequests.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NativeShareSheetRequests, ARequestWaitsForAWindowAndIsTakenOnce)
{
    NativeShareSheetRequests requests;
    QSignalSpy posted(&requests, &NativeShareSheetRequests::shareSheetRequested);

    requests.request(u"shared-9"_s);

    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), u"shared-9"_s);
    EXPECT_TRUE(requests.asked().contains(u"shared-9"_s)) << "kept until a window is shown";
    EXPECT_FALSE(requests.take(u"shared-other"_s));
    EXPECT_TRUE(requests.take(u"shared-9"_s)) << "the first window opens the sheet";
    EXPECT_FALSE(requests.take(u"shared-9"_s)) << "a second window of the script does not";
}
