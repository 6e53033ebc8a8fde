#pragma once

#include <QString>

#include <optional>

// How far the first share of a script has come: the share is running, or it ended with a message for
// the writer. The cloud coordinator sets it on the document; while it is `Sharing` the script is frozen.
struct NativeShareProgress {
    enum class Kind {
        Message,
        Sharing
    };
    // What a message lets the writer do next: `encryption` offers to turn on encryption.
    enum class Action {
        encryption
    };

    Kind kind = Kind::Sharing;
    QString message;              // for `Message` only
    std::optional<Action> action; // for `Message` only

    static NativeShareProgress sharing() { return {Kind::Sharing, {}, {}}; }
    static NativeShareProgress withMessage(QString text, std::optional<Action> action = std::nullopt)
    {
        return {Kind::Message, std::move(text), action};
    }

    friend bool operator==(const NativeShareProgress&, const NativeShareProgress&) = default;
};
