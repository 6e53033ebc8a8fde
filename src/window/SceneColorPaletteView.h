#pragma once

#include "window/NativeSceneColorChoice.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

// The swatches of a scene chip's context menu: the fourteen colour choices in two rows of seven, the
// scene's current choice ringed. Choosing a swatch reports the choice's id, or none for "None". It shows
// the state it was made with; the chip builds a new one on every update. While the script may not be
// edited the swatches are faded and do not respond.
class SceneColorPaletteView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize paletteSize{204, 48};
    static constexpr int swatchSize = 18;

    SceneColorPaletteView(const std::optional<QString>& selected, bool isEnabled,
                          std::function<void(std::optional<QString>)> onSelect, QWidget* parent = nullptr);

    // Whether `choice` is the one marked for a stored `selected` text: its id, or "None" for no text.
    static bool isSelected(const NativeSceneColorChoice& choice, const std::optional<QString>& selected);
    // The 18 × 18 swatch of a choice: a filled circle, a struck-through empty one for "None", an inner
    // ring for "Custom…", and an accent ring around it when selected.
    static QImage paletteImage(const NativeSceneColorChoice& choice, bool selected, qreal devicePixelRatio = 1,
                               const QPalette& palette = NativeSceneColorChoice::defaultPalette());

    // The swatch buttons in palette order (the index is the choice's position).
    const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    bool swatchesEnabled() const { return m_enabled; }

    // The action of every swatch: reports the choice at `index`.
    void selectColor(int index);

private:
    std::function<void(std::optional<QString>)> m_onSelect;
    QList<QAbstractButton*> m_swatches;
    bool m_enabled = true;
};
