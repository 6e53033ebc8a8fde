#include "LibraryTestSupport.h"

#include "library/LocalDocumentItem.h"
#include "library/LocalDocumentTimestampFormatter.h"
#include "library/LocalDocumentTimestampLabel.h"
#include "support/ManualClock.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed locale, so that the words are known.
class EnglishLocale : public ::testing::Test {
protected:
    QLocale saved;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(saved); }
};

// Noon UTC: the same calendar day in nearly every time zone.
const QDateTime modified(QDate(2023, 11, 14), QTime(12, 0), Qt::UTC);

struct Row {
    double elapsed; // seconds from the modification to the present
    const char* text;
    std::optional<double> next; // seconds from the modification to the next change of text
};

const Row table[] = {
    {0, "now", 60},
    {59.9, "now", 60},
    {-300, "now", 60}, // five minutes in the future: the next change is six minutes away
    {60, "1 min. ago", 120},
    {3'599, "59 min. ago", 3'600},
    {3'600, "1 hr. ago", 7'200},
    {5'400, "1 hr. ago", 7'200},
    {86'399, "23 hr. ago", 86'400},
    {86'400, "yesterday", 172'800},
    {2 * 86'400 + 5, "2 days ago", 3 * 86'400},
    {6 * 86'400 + 23 * 3'600, "6 days ago", 604'800},
    {604'800, "Nov 14, 2023", std::nullopt},
    {400 * 86'400, "Nov 14, 2023", std::nullopt},
};

QDateTime afterModification(double seconds)
{
    return modified.addMSecs(qint64(seconds * 1000));
}

} // namespace

using LocalDocumentTimestamp = EnglishLocale;

TEST_F(LocalDocumentTimestamp, textAndNextChangeByElapsedTime)
{
    for (const Row& row : table) {
        const LocalDocumentTimestampPresentation presentation =
            LocalDocumentTimestampFormatter::presentation(modified, afterModification(row.elapsed));
        EXPECT_EQ(presentation.text, QString::fromUtf8(row.text)) << row.elapsed;
        EXPECT_EQ(presentation.nextRefresh,
                  row.next ? std::optional(afterModification(*row.next)) : std::optional<QDateTime>())
            << row.elapsed;

        // The label, on a clock at that moment, shows the same text and waits for that moment.
        auto clock = std::make_shared<ManualClock>(afterModification(row.elapsed));
        LocalDocumentTimestampLabel label(modified, clock);
        label.show();
        EXPECT_EQ(label.text(), QString::fromUtf8(row.text)) << row.elapsed;
        EXPECT_EQ(label.isWaiting(), row.next.has_value()) << row.elapsed;
    }
}

TEST_F(LocalDocumentTimestamp, aMissingDateIsUnknownAndNeverChanges)
{
    const LocalDocumentTimestampPresentation presentation =
        LocalDocumentTimestampFormatter::presentation(LocalDocumentItem::distantPast(), modified);
    EXPECT_EQ(presentation, (LocalDocumentTimestampPresentation{std::nullopt, "Unknown date"}));

    auto clock = std::make_shared<ManualClock>(modified);
    LocalDocumentTimestampLabel label(LocalDocumentItem::distantPast(), clock);
    label.show();
    EXPECT_EQ(label.text(), "Unknown date");
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(LocalDocumentTimestamp, theLabelWakesExactlyWhenItsTextChanges)
{
    auto clock = std::make_shared<ManualClock>(modified);
    LocalDocumentTimestampLabel label(modified, clock);
    label.show();
    const auto advance = [&](double seconds) {
        clock->advance(seconds);
        drainEvents();
    };

    advance(59.9);
    EXPECT_EQ(label.text(), "now");
    advance(0.1);
    EXPECT_EQ(label.text(), "1 min. ago");
    EXPECT_EQ(label.referenceDate(), afterModification(60));
    EXPECT_EQ(clock->pendingCount(), 1) << "one wake-up at a time";

    advance(3'540); // to one hour: the wake-up due at two minutes runs once the clock stops
    EXPECT_EQ(label.text(), "1 hr. ago");
    advance(86'400 - 3'600);
    EXPECT_EQ(label.text(), "yesterday");
    advance(6 * 86'400);
    EXPECT_EQ(label.text(), "Nov 14, 2023");
    EXPECT_FALSE(label.isWaiting());
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(LocalDocumentTimestamp, theLabelSleepsOnlyWhileOnScreenAndCatchesUpAtOnce)
{
    auto clock = std::make_shared<ManualClock>(modified);
    LocalDocumentTimestampLabel label(modified, clock);
    EXPECT_EQ(clock->pendingCount(), 0) << "off screen, nothing is scheduled";

    label.show();
    EXPECT_EQ(clock->pendingCount(), 1);
    label.hide();
    EXPECT_EQ(clock->pendingCount(), 0);

    // Shown again two hours on (the computer slept): the change is already due and happens at once.
    clock->advance(7'200);
    label.show();
    clock->advance(0);
    drainEvents();
    EXPECT_EQ(label.text(), "2 hr. ago");
    EXPECT_EQ(label.referenceDate(), afterModification(7'200));
}

TEST_F(LocalDocumentTimestamp, aNewTimeIsDescribedAgainstTheKeptPresent)
{
    auto clock = std::make_shared<ManualClock>(afterModification(600));
    LocalDocumentTimestampLabel label(modified, clock);
    label.show();
    EXPECT_EQ(label.text(), "10 min. ago");

    label.setModifiedAt(afterModification(-3 * 3'600));
    EXPECT_EQ(label.text(), "3 hr. ago");
    EXPECT_EQ(clock->pendingCount(), 1);
}
