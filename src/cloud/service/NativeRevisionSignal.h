#pragma once

#include <QString>

#include <optional>

// A private cloud script got a new revision at the service, as the live-update socket says.
struct NativeRevisionSignal {
    QString id;          // 1 to 128 UTF-8 bytes
    qint64 revision = 0; // at least 1

    // A text frame {"id": …, "revision": …} (other keys allowed): the id a string of 1 to 128 UTF-8 bytes,
    // the revision a JSON number (never a boolean or a string) with a whole value of at least 1. "pong"
    // and everything else give none.
    static std::optional<NativeRevisionSignal> parse(const QString& text);

    friend bool operator==(const NativeRevisionSignal&, const NativeRevisionSignal&) = default;
};
