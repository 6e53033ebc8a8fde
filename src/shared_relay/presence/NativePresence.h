#pragma once

#include "shared/model/NativePresencePoint.h"

#include <QString>

#include <optional>

// What one writer tells the others about where they are: the view, the caret and selection anchor, whether
// they are typing, and on the beat board their pointer, dragged card and selected card.
struct NativePresence {
    enum class View {
        script,
        beatBoard
    };

    struct Board {
        struct Dragging {
            QString cardKey; // at most 128 UTF-16 units
            double x = 0;
            double y = 0;

            friend bool operator==(const Dragging&, const Dragging&) = default;
        };

        double x = 0;
        double y = 0;
        std::optional<Dragging> dragging;
        std::optional<QString> selected; // a card key, at most 128 UTF-16 units

        friend bool operator==(const Board&, const Board&) = default;
    };

    View view = View::script;
    std::optional<NativePresencePoint> caret;
    std::optional<NativePresencePoint> anchor; // the fixed end of a non-empty selection
    bool typing = false;
    std::optional<Board> board;

    // "script" and "beat-board"; nothing for any other text.
    static QString rawValue(View view);
    static std::optional<View> viewFromRawValue(const QString& raw);

    friend bool operator==(const NativePresence&, const NativePresence&) = default;
};

enum class NativePresenceError {
    notSendable,    // the reader on the other side would refuse the document
    cardKeyTooLong, // a dragged or selected card key over 128 UTF-16 units
};
