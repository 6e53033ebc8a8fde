#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Dates of the stored histories are seconds, with a fraction, since 2001-01-01 00:00:00 UTC.
namespace WritingStatsDate {
inline constexpr qint64 unixOffsetSeconds = 978'307'200;
inline double fromDateTime(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - unixOffsetSeconds;
}
inline QDateTime toDateTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + unixOffsetSeconds) * 1000.0), Qt::UTC);
}
} // namespace WritingStatsDate

// One burst of writing: what it added and how long of it counts as active writing.
struct WritingActivitySample {
    double date = 0; // the latest record merged into it
    qint64 words = 0;
    qint64 pages = 0;
    double activeSeconds = 0;

    friend bool operator==(const WritingActivitySample&, const WritingActivitySample&) = default;
};

// A script's three optional daily goals; unset means no goal.
struct WritingGoals {
    std::optional<qint64> pagesPerDay;
    std::optional<qint64> wordsPerDay;
    std::optional<qint64> minutesPerDay;

    friend bool operator==(const WritingGoals&, const WritingGoals&) = default;
};

struct WritingDocumentHistory {
    static constexpr qsizetype maxSamples = 4000;

    WritingGoals goals;
    qint64 lastWords = 0;
    qint64 lastPages = 0;
    std::optional<double> lastRecordedAt;
    QList<WritingActivitySample> samples; // oldest first

    friend bool operator==(const WritingDocumentHistory&, const WritingDocumentHistory&) = default;
};

using WritingHistories = QHash<QString, WritingDocumentHistory>;

enum class WritingStatsMetric {
    words,
    pages,
    time
};
enum class WritingStatsRange {
    day,
    week,
    month,
    year
};
QString rawValue(WritingStatsMetric metric);
QString rawValue(WritingStatsRange range);
std::optional<WritingStatsMetric> writingStatsMetric(const QString& raw);
std::optional<WritingStatsRange> writingStatsRange(const QString& raw);

// The stored form: one compact JSON object from document id to history.
namespace WritingStatsHistoriesFormat {

QByteArray encode(const WritingHistories& histories);

struct Decoded {
    WritingHistories histories;
    // Whether anything could not be read: the value as a whole, or one history of it.
    bool hadUnreadable = false;
};
// Every history that reads; a value that is not a JSON object reads as none and unreadable.
Decoded decode(QByteArrayView bytes);

} // namespace WritingStatsHistoriesFormat
