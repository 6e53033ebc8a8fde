#pragma once

#include "stats/WritingStatsHistory.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// One bar of the chart.
struct WritingChartPoint {
    QString label;
    double value = 0;

    friend bool operator==(const WritingChartPoint&, const WritingChartPoint&) = default;
};

// Streaks, peaks and the samples of one script, computed on each read in the writer's time zone (days,
// weekdays and hours are taken there); never stored.
struct WritingStatsSnapshot {
    qint64 currentStreak = 0; // active days ending today; no grace day
    qint64 longestStreak = 0;
    QString peakDays;  // short weekday names joined by " & ", or "—"
    QString peakTimes; // hour labels such as "11–12am" joined by ", ", or "—"
    QList<WritingActivitySample> samples;

    friend bool operator==(const WritingStatsSnapshot&, const WritingStatsSnapshot&) = default;

    static WritingStatsSnapshot of(const WritingDocumentHistory& history, const QDateTime& now, const QTimeZone& zone,
                                   const QLocale& locale = QLocale());

    // One point per hour, day or month of the range, earliest first. A sample counts in every bucket whose
    // interval [start, end], both ends included, holds it, so one on a boundary counts in both neighbours.
    QList<WritingChartPoint> chartPoints(WritingStatsMetric metric, WritingStatsRange range, const QDateTime& now,
                                         const QTimeZone& zone, const QLocale& locale = QLocale()) const;

    // "12–1am", "9–10am", "12–1pm", "11–12pm".
    static QString hourLabel(int hour);
};
