#pragma once

#include "platform/NativeAnalytics.h"

#include <QHash>
#include <QSet>
#include <QString>

// The whole vocabulary of usage events that may leave the computer: every event with its own
// properties, the common properties any event may carry, and the kind of each property. Built once,
// on first use from any thread, and never changed; only allows() reads it.
namespace NativeAnalyticsSchema {

struct Kind {
    enum class Case {
        member,
        count,
        duration,
        version
    };
    Case kind = Case::count;
    QSet<QString> members; // for `member` only

    friend bool operator==(const Kind&, const Kind&) = default;
};

const QHash<QString, QSet<QString>>& events();
const QSet<QString>& commonProperties();
const QHash<QString, Kind>& properties();

// Three dot-separated groups of one to three ASCII digits.
bool isVersion(const QString& text);

// Whether one event, with all its properties (the common ones included), may be sent: a known event,
// exactly its own properties, "surface" present, and every value of its property's kind and bounds.
bool allows(const QString& event, const NativeAnalyticsProperties& properties);

} // namespace NativeAnalyticsSchema
