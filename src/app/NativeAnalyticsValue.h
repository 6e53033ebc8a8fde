#pragma once

#include <QMap>
#include <QString>

// A property value of a usage event, as the analytics schema types it.
struct NativeAnalyticsValue {
    enum class Kind { member, count, duration, version };

    Kind kind = Kind::member;
    QString text;      // member and version
    qint64 number = 0; // count and duration

    static NativeAnalyticsValue member(const QString& value) { return {Kind::member, value, 0}; }
    static NativeAnalyticsValue count(qint64 value) { return {Kind::count, {}, value}; }
    static NativeAnalyticsValue duration(qint64 value) { return {Kind::duration, {}, value}; }
    static NativeAnalyticsValue version(const QString& value) { return {Kind::version, value, 0}; }

    friend bool operator==(const NativeAnalyticsValue&, const NativeAnalyticsValue&) = default;
};

using NativeAnalyticsProperties = QMap<QString, NativeAnalyticsValue>;
