#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cmath>

// A property value of a usage event, as the analytics schema types it.
struct NativeAnalyticsValue {
    enum class Kind {
        member,
        count,
        duration,
        version
    };

    Kind kind = Kind::member;
    QString text;      // member and version
    qint64 number = 0; // count and duration

    static NativeAnalyticsValue member(const QString& value) { return {Kind::member, value, 0}; }
    static NativeAnalyticsValue count(qint64 value) { return {Kind::count, {}, value}; }
    static NativeAnalyticsValue duration(qint64 value) { return {Kind::duration, {}, value}; }
    static NativeAnalyticsValue version(const QString& value) { return {Kind::version, value, 0}; }

    // Whole milliseconds from `since` to `now`, rounded half away from zero and kept within one day; a
    // clock that ran backwards gives 0.
    static NativeAnalyticsValue elapsed(const QDateTime& since, const QDateTime& now)
    {
        return elapsedSeconds(double(since.msecsTo(now)) / 1000.0);
    }
    // The same for an interval measured finer than a date holds (a monotonic clock's).
    static NativeAnalyticsValue elapsedSeconds(double seconds)
    {
        const double milliseconds = std::round(seconds * 1000.0);
        if (!std::isfinite(milliseconds))
            return duration(0);
        return duration(qint64(std::clamp(milliseconds, 0.0, 86'400'000.0)));
    }
    // A member of one of the vocabularies, by its analytics string (found through analyticsRawValue).
    template<typename E> static NativeAnalyticsValue of(E value) { return member(analyticsRawValue(value)); }

    friend bool operator==(const NativeAnalyticsValue&, const NativeAnalyticsValue&) = default;
};

using NativeAnalyticsProperties = QMap<QString, NativeAnalyticsValue>;

// Where usage events go. Sends only when analytics is configured, the writer consented and the schema
// allows the event; never fails. Lower areas take an optional pointer: none sends nothing.
class NativeAnalytics {
public:
    virtual ~NativeAnalytics() = default;
    virtual void capture(const QString& event, const NativeAnalyticsProperties& properties) = 0;
};
