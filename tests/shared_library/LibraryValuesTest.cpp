/*
 * Pins down when the library's value types count as equal, and that a once-flag starts unset. Each
 * comparison starts from a complete value and changes one thing in it, so a failure points at the
 * field that equality overlooks or treats too strictly.
 */
#include "shared_library/NativeAccessRequestLine.h"
#include "shared_library/NativeLibraryOnce.h"
#include "shared_library/NativeOpenedShared.h"
#include "shared_library/NativeSharedLibraryEntry.h"

#include <gtest/gtest.h>

namespace {

NativeSharedLibraryEntry entry()
{
    NativeSharedLibraryEntry made;
    made.id = QStringLiteral("doc");
    made.title = QStringLiteral("Caf\u00e9");
    made.updatedAt = QStringLiteral("2025-01-02T00:00:00Z");
    return made;
}

} // namespace

TEST(LibraryValues, EntriesDifferingOnlyInTrashedAreNotEqual)
{
    // Every call of entry() builds a new object, so the equality below is by content and not by
    // identity.
    NativeSharedLibraryEntry trashed = entry();
    trashed.trashed = true;

    EXPECT_NE(entry(), trashed);
    EXPECT_EQ(entry(), entry());
}

TEST(LibraryValues, TextsCompareCanonicallyWithoutFoldingOrTrimming)
{
    NativeSharedLibraryEntry decomposed = entry();
    // Here the accent is a separate combining mark after a plain e: five UTF-16 units against the
    // four of entry()'s title, yet canonically the same text. Comparing unit by unit would call
    // the two different.
    decomposed.title = QStringLiteral("Cafe\u0301");
    NativeSharedLibraryEntry upper = entry();
    upper.title = QStringLiteral("CAF\u00c9");
    NativeSharedLibraryEntry spaced = entry();
    spaced.title = QStringLiteral("Caf\u00e9 ");

    EXPECT_EQ(entry(), decomposed);
    EXPECT_NE(entry(), upper);
    EXPECT_NE(entry(), spaced);
}

TEST(LibraryValues, OpenedOutcomesCompareByCaseAndMeta)
{
    // Only the last number differs, 10 against 11, so equality has to reach into the meta and not
    // stop at the case.
    EXPECT_NE(NativeOpenedShared::opened({QStringLiteral("A"), 1, 10}),
              NativeOpenedShared::opened({QStringLiteral("A"), 1, 11}));
    EXPECT_EQ(NativeOpenedShared::opened({QStringLiteral("A"), 1, 10}),
              NativeOpenedShared::opened({QStringLiteral("A"), 1, 10}));
    EXPECT_NE(NativeOpenedShared::waiting(), NativeOpenedShared::locked());
    EXPECT_EQ(NativeOpenedShared::locked(), NativeOpenedShared::locked());
}

TEST(LibraryValues, RequestLinesWithAnAbsentAndAPresentTitleAreNotEqual)
{
    NativeAccessRequestLine line{QStringLiteral("n1"),
                                 QStringLiteral("doc"),
                                 QStringLiteral("r1"),
                                 QStringLiteral("Ben asked"),
                                 NativeAccessRequest{QStringLiteral("r1"), QStringLiteral("ben"), QStringLiteral("Ben"),
                                                     QStringLiteral("ben@example.com"), std::nullopt,
                                                     QStringLiteral("t")},
                                 std::nullopt};
    // Each copy departs from the original in one field: this one gains a title, the next an image
    // inside its request. The image shows that the comparison goes into the nested request as
    // well.
    NativeAccessRequestLine titled = line;
    titled.title = QStringLiteral("Pilot");
    NativeAccessRequestLine otherImage = line;
    otherImage.request->image = QStringLiteral("https://example.com/b.png");

    EXPECT_NE(line, titled);
    EXPECT_NE(line, otherImage);
    EXPECT_EQ(line, NativeAccessRequestLine(line));
}

TEST(LibraryValues, OnceIsFalseUntilSet)
{
    NativeLibraryOnce once;
    EXPECT_FALSE(once.value());
    once.set();
    EXPECT_TRUE(once.value());
}
