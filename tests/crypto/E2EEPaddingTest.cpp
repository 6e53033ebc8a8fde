// Padded lengths, the marker and removing it.
#include "crypto/E2EEPadding.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks how E2EEPadding picks a padded length, fills it and strips it again. The data is followed
// by one 0x80 byte and then zeros, so unpadding looks for the last marker with nothing but zeros
// after it. The tests fix the lengths first, then the exact bytes, the refusal of damaged padding,
// and last the round trip through pad and unpad. They share no state.
TEST(E2EEPaddingTest, PaddedLengths)
{
    struct Case {
        qsizetype length;
        qsizetype floor;
        qsizetype padded;
    };
    // The marker takes one byte, so the result is above the length: 3 fits in 4, but 4 needs 8.
    // From 8 MiB on the steps are whole MiB: 8,388,608 gives 9,437,184. Data that already fills
    // the cap of 12,566,528 grows by the marker alone.
    const std::vector<Case> cases{
        {0, 0, 1},
        {1, 0, 2},
        {2, 0, 4},
        {3, 0, 4},
        {4, 0, 8},
        {10, 4096, 4096},
        {4095, 4096, 4096},
        {4096, 4096, 8192},
        {255, 256, 256},
        {256, 256, 512},
        {8'388'607, 0, 8'388'608},
        {8'388'608, 0, 9'437'184},
        {9'437'183, 0, 9'437'184},
        {9'437'184, 0, 10'485'760},
        {11'534'336, 0, 12'566'528}, // 12 MiB would pass the cap
        {12'566'527, 0, 12'566'528},
        {12'566'528, 0, 12'566'529},
        {20'000'000, 0, 20'000'001},
        {12'566'528, 4096, 12'566'529},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(E2EEPadding::paddedLength(c.length, c.floor), c.padded) << c.length << " floor " << c.floor;
    }
}

TEST(E2EEPaddingTest, PadsWithMarkerThenZeros)
{
    const QByteArray padded = E2EEPadding::pad("abc", 8);

    EXPECT_EQ(padded, QByteArray("abc\x80\0\0\0\0", 8));
    EXPECT_EQ(E2EEPadding::pad({}, 0), QByteArray("\x80"));
    EXPECT_EQ(E2EEPadding::pad(QByteArray(4096, 'x'), 4096).size(), 8192);
}

TEST(E2EEPaddingTest, RemovesOnlyTheLastMarker)
{
    // The literal is split after \x80 because the hex escape would otherwise take in the c and d
    // that follow.
    const std::vector<std::pair<QByteArray, std::optional<QByteArray>>> cases{
        {QByteArray("ab\x80"
                    "cd\x80\0\0",
                    8),
         QByteArray("ab\x80"
                    "cd")},
        {QByteArray("\x80\x80", 2), QByteArray("\x80")},
        {QByteArray("\x80"), QByteArray()},
        {QByteArray("abc\x80"), QByteArray("abc")},
        {QByteArray(), std::nullopt},
        {QByteArray(5, '\0'), std::nullopt},
        {QByteArray("ab\x01\0", 4), std::nullopt},
        {QByteArray("ab\x81\0", 4), std::nullopt},
        {QByteArray("abc"), std::nullopt},
    };

    for (const auto& [padded, expected] : cases) {
        const auto unpadded = E2EEPadding::unpad(padded);

        if (expected) {
            EXPECT_EQ(unpadded, *expected) << padded.toHex().constData();
        } else {
            ASSERT_FALSE(unpadded) << padded.toHex().constData();
            EXPECT_EQ(unpadded.error(),
                      (E2EEError{E2EEError::Reason::malformed, QStringLiteral("The envelope's padding is damaged.")}));
        }
    }
}

TEST(E2EEPaddingTest, RoundTripsAcrossFloors)
{
    for (const qsizetype floor : {0, 256, 4096}) {
        for (const qsizetype length : {0, 1, 255, 256, 4095, 4096, 5000}) {
            // Data made wholly of marker bytes shows that unpad takes off the last 0x80 and no
            // other.
            const QByteArray data(length, '\x80');

            EXPECT_EQ(E2EEPadding::unpad(E2EEPadding::pad(data, floor)), data) << length << " floor " << floor;
        }
    }
}

} // namespace
