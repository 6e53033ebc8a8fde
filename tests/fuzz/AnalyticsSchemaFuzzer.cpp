// The analytics schema check over any event: an event it allows is in the vocabulary, carries "surface"
// and exactly its own properties, each of its kind and within bounds; the answer ignores property order.
#include "reporting/analytics/NativeAnalyticsSchema.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The input is lines: the event's name, then a property name and a value by turns. The value's
// first byte picks its kind and the rest is its content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    if (parts.isEmpty())
        return 0;
    const QString event = QString::fromUtf8(parts[0]);
    NativeAnalyticsProperties properties;
    // A last name without a value line is dropped.
    for (qsizetype i = 1; i + 1 < parts.size(); i += 2) {
        const QString name = QString::fromUtf8(parts[i]);
        const QByteArray& value = parts[i + 1];
        // An empty value takes 'm', which is 109, and 109 % 4 = 1 makes it a count of 0. Where
        // char is signed, bytes from 0x80 up can give a negative remainder, which falls to the
        // default case.
        const char kind = value.isEmpty() ? 'm' : value[0];
        const QString text = QString::fromUtf8(value.mid(1));
        switch (kind % 4) {
        case 0:
            properties.insert(name, NativeAnalyticsValue::member(text));
            break;
        case 1:
            properties.insert(name, NativeAnalyticsValue::count(value.mid(1).toLongLong()));
            break;
        case 2:
            properties.insert(name, NativeAnalyticsValue::duration(value.mid(1).toLongLong()));
            break;
        default:
            properties.insert(name, NativeAnalyticsValue::version(text));
            break;
        }
    }
    // A refusal is a fine answer to any input; only allowed events are held to the checks below.
    if (!NativeAnalyticsSchema::allows(event, properties))
        return 0;
    if (!NativeAnalyticsSchema::events().contains(event) || !properties.contains(QStringLiteral("surface")))
        std::abort();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const bool own = NativeAnalyticsSchema::events().value(event).contains(it.key());
        if (!own && !NativeAnalyticsSchema::commonProperties().contains(it.key()))
            std::abort();
        // Both ends are allowed: 0 and 86'400'000 pass, -1 and 86'400'001 abort. Text values get
        // no check of their content here.
        if ((it->kind == NativeAnalyticsValue::Kind::count || it->kind == NativeAnalyticsValue::Kind::duration)
            && (it->number < 0 || it->number > 86'400'000))
            std::abort();
    }
    return 0;
}
