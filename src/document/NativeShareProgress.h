#pragma once

#include <QString>

// How far the first share of a script has come: the share is running, or it ended with a message for
// the writer. The cloud coordinator sets it on the document; while it is `Sharing` the script is frozen.
struct NativeShareProgress {
    enum class Kind { Message, Sharing };

    Kind kind = Kind::Sharing;
    QString message; // for `Message` only

    static NativeShareProgress sharing() { return {Kind::Sharing, {}}; }
    static NativeShareProgress withMessage(QString text) { return {Kind::Message, std::move(text)}; }

    friend bool operator==(const NativeShareProgress&, const NativeShareProgress&) = default;
};
