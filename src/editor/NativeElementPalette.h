#pragma once

#include "model/ScreenplayElementType.h"

#include <QAbstractButton>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QScrollArea;
struct ScreenplayElementOption;

// One row of the element palette: a mark (a checkmark on the selected kind, room for one on the
// others), the kind's label and its hotkey; the whole row takes clicks.
class NativeElementPaletteRow : public QAbstractButton {
    Q_OBJECT

public:
    NativeElementPaletteRow(const ScreenplayElementOption& option, bool selected, QWidget* parent = nullptr);

    ElementType type() const { return m_type; }
    bool isMarked() const { return m_marked; }
    // The hotkey as shown: upper case, or empty.
    QString hotkeyText() const { return m_hotkey; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElementType m_type;
    QString m_label;
    QString m_hotkey;
    bool m_marked = false;
};

// The element palette: every element kind with its hotkey in a short scrolling list, the kind of the
// caret's paragraph marked. A click on a row hands its type to `onSelect`; the hotkeys are shown for
// reference only. The text view shows it as a popup under the caret (ScreenplayTextView::showElementPalette).
class NativeElementPalette : public QWidget {
    Q_OBJECT

public:
    NativeElementPalette(ElementType selectedType, std::function<void(ElementType type)> onSelect,
                         QWidget* parent = nullptr);

    ElementType selectedType() const { return m_selectedType; }
    // Takes the keys that type text while the palette is open (a letter, a space): the writer is typing
    // on, and the key belongs to the script, never to the palette.
    void setOnTyped(std::function<void(const QKeyEvent& key)> onTyped) { m_onTyped = std::move(onTyped); }
    const QList<NativeElementPaletteRow*>& rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scroll; }

    static constexpr int width = 210;
    static constexpr int height = 318;
    static constexpr int rowHeight = 25;

    // The rectangle the palette opens under: the caret's, at least 1 wide and 12 high from the same origin.
    static QRectF anchorRect(const QRectF& caret);
    // Where the palette's top left corner goes for `anchor` on a screen whose room is `room` (both in screen
    // coordinates): under the anchor, as a popover prefers, else above it when the room ends first, and
    // always within the room, so that no row runs off the screen.
    static QPoint openingPosition(const QRectF& anchor, const QRect& room);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ElementType m_selectedType;
    std::function<void(ElementType)> m_onSelect;
    std::function<void(const QKeyEvent&)> m_onTyped;
    QList<NativeElementPaletteRow*> m_rows;
    QScrollArea* m_scroll = nullptr;
};
