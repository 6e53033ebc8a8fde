#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The failure of every encryption primitive: callers act on the reason, the writer sees the message.
struct E2EEError {
    enum class Reason {
        malformed,
        version,
        suite,
        kind,
        flags,
        key,
        context,
        authentication,
        compression,
        check
    };

    Reason reason;
    QString message;

    friend bool operator==(const E2EEError&, const E2EEError&) = default;

    // The raw value is the case's name.
    static QString rawValue(Reason reason);
    static std::optional<Reason> reasonFromRawValue(QStringView rawValue);
};
