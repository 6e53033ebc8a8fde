#pragma once

#include <QString>

#include <optional>

// One identity key of another member that the key directory has met. The store reads only userId and
// keyId; every other field is kept exactly.
struct NativeKnownKey {
    enum class State {
        trusted,
        candidate
    };
    enum class Source {
        list,
        invite,
        writer
    };

    QString userId;
    QString keyId;
    QString publicKey;
    qint64 version = 1;
    qint64 firstSeenAt = 0; // milliseconds since 1970
    State state = State::candidate;
    bool confirmed = false;
    std::optional<qint64> rank;
    std::optional<Source> source;
    std::optional<qint64> replacedAt;
    std::optional<QString> seenIn;
    std::optional<bool> noticeDismissed;

    friend bool operator==(const NativeKnownKey&, const NativeKnownKey&) = default;
};
