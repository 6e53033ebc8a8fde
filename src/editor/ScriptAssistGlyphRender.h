#pragma once

#include <QPointF>
#include <QRectF>

#include <memory>

class QTextLayout;

// The ghost text of a Script Assist suggestion, laid out on one line in a text layout of its own (never
// the script's), and where to draw it so that it starts at the caret on the caret line's baseline.
struct ScriptAssistGlyphRender {
    std::shared_ptr<QTextLayout> layout;
    QPointF origin;          // where the layout is drawn, in the text view's points
    qreal liveBaseline = 0;  // the baseline of the text at the caret
    qreal ghostBaseline = 0; // the ghost text's baseline once drawn at `origin`

    // The glyphs' box once drawn at `origin`.
    QRectF bounds() const;
};
