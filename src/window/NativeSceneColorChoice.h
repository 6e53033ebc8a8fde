#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include <optional>

// One of the named colours a scene can carry, as the palette of a scene chip offers them. A scene's
// colour is stored as text: the id of a choice from "Pink" to "Gray", or a custom colour as "#" and six
// upper-case hexadecimal digits ("#8040FF"). "None" and "Custom…" are never stored: the first clears the
// colour, the second opens the colour panel.
//
// The system colours have a light and a dark shade and follow the appearance (the palette's window
// lightness); "Custom…" is the accent colour (the palette's highlight).
struct NativeSceneColorChoice {
    enum class Kind {
        None,
        System,
        Fixed,
        Accent
    };

    QString id;
    Kind kind = Kind::None;
    QColor light;
    QColor dark;

    static const QString noneID;
    static const QString customID;

    // The fixed list in palette order: None, Pink, Red, Orange, Yellow, Olive, Green, Mint, Blue, Violet,
    // Purple, Brown, Gray, Custom….
    static const QList<NativeSceneColorChoice>& choices();

    // The choice's colour under `palette`; none for "None".
    std::optional<QColor> color(const QPalette& palette = defaultPalette()) const;

    // The colour a stored text names: a choice's id (exact case), or "#" and six hexadecimal digits in
    // either case, read as an opaque colour; anything else names no colour.
    static std::optional<QColor> colorFor(const std::optional<QString>& text,
                                          const QPalette& palette = defaultPalette());
    // A colour as stored text: "#" and the sRGB channels as two upper-case hexadecimal digits each.
    static QString hex(const QColor& color);

    static QPalette defaultPalette();

    friend bool operator==(const NativeSceneColorChoice& a, const NativeSceneColorChoice& b)
    {
        return a.id == b.id && a.kind == b.kind && a.light == b.light && a.dark == b.dark;
    }
};
