#pragma once

#include <QString>

#include <optional>

// The message shown for an open shared script: a few words, an optional sentence that explains them,
// how much the state matters, and the one thing the writer can do about it. Compared field by field.
struct NativeSharedStatusView {
    enum class Tone {
        quiet,
        notice,
        warning,
        blocking
    };
    enum class Action {
        checkForUpdates,
        library,
        signIn
    };

    QString label;
    std::optional<QString> detail;
    Tone tone = Tone::quiet;
    std::optional<Action> action;

    friend bool operator==(const NativeSharedStatusView&, const NativeSharedStatusView&) = default;
};
