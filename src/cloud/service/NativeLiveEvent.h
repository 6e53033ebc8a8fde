#pragma once

#include "cloud/service/NativeRevisionSignal.h"

#include <QString>

#include <optional>

// One thing the live-update socket tells: a revision signal, the socket being live (its first "ping" went
// out), or the account's cloud library having changed.
struct NativeLiveEvent {
    enum class Kind {
        signal,
        connected,
        library
    };

    Kind kind = Kind::connected;
    NativeRevisionSignal signal; // only for Kind::signal

    static NativeLiveEvent revision(NativeRevisionSignal signal) { return {Kind::signal, std::move(signal)}; }
    static NativeLiveEvent connected() { return {Kind::connected, {}}; }
    static NativeLiveEvent library() { return {Kind::library, {}}; }

    // A text frame: a revision signal, else exactly {"library": "changed"}; never `connected`.
    static std::optional<NativeLiveEvent> parse(const QString& text);

    friend bool operator==(const NativeLiveEvent&, const NativeLiveEvent&) = default;
};
