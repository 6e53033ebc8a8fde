/*
 * Builds a grid of small radio-like buttons, one for each colour choice, and paints each as an
 * image. A click changes nothing in the grid: it goes to selectColor with the button's index,
 * which turns the index into an id and calls the callback given at construction. The check marks
 * and rings are fixed when the view is made, through isSelected, so a new choice shows only in a
 * new view.
 */
#include "window/SceneColorPaletteView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

#include <cmath>

namespace {

// A swatch reads as a radio button (one choice of several, with its checked state as its value) and
// draws only its image, faded while disabled.
class SwatchButton final : public QRadioButton {
public:
    SwatchButton(const NativeSceneColorChoice& choice, bool selected, QWidget* parent)
        : QRadioButton(parent)
        , m_choice(choice)
        , m_selected(selected)
    {
        // Radio buttons under one parent uncheck each other by default; here the check comes from
        // the stored choice alone.
        setAutoExclusive(false);
        setChecked(selected);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A radio button normally takes clicks on its indicator and label; here the whole cell counts,
    // since neither is drawn.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // The clicked signal still follows this empty step, so the choice is reported although the
    // check stays put.
    void nextCheckState() override {} // the state shows what is stored, not what was clicked

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!isEnabled())
            painter.setOpacity(0.4);
        const QImage image = SceneColorPaletteView::paletteImage(m_choice, m_selected, devicePixelRatioF(), palette());
        const int side = SceneColorPaletteView::swatchSize;
        painter.drawImage(QRect((width() - side) / 2, (height() - side) / 2, side, side), image);
    }

private:
    NativeSceneColorChoice m_choice;
    bool m_selected;
};

} // namespace

SceneColorPaletteView::SceneColorPaletteView(const std::optional<QString>& selected, bool isEnabled,
                                             std::function<void(std::optional<QString>)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
    , m_enabled(isEnabled)
{
    setFixedSize(paletteSize);
    const QList<NativeSceneColorChoice>& choices = NativeSceneColorChoice::choices();
    // The column is i % 7 and the row i / 7: choice 9 lands in column 2 of row 1, at x = 8 + 54 =
    // 62 and y = 1 + 23 = 24.
    for (int i = 0; i < choices.size(); ++i) {
        const NativeSceneColorChoice& choice = choices[i];
        auto* button = new SwatchButton(choice, isSelected(choice, selected), this);
        // Two rows of seven: "None" to "Mint" above, "Blue" to "Custom…" below.
        button->setGeometry(8 + 27 * (i % 7), 1 + 23 * (i / 7), 22, 22);
        button->setToolTip(choice.id);
        button->setAccessibleName(choice.id);
        button->setEnabled(isEnabled);
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectColor(i); });
        m_swatches.append(button);
    }
}

bool SceneColorPaletteView::isSelected(const NativeSceneColorChoice& choice, const std::optional<QString>& selected)
{
    // The comparison is exact, so a stored text that is no choice's id marks no swatch.
    return selected ? choice.id == *selected : choice.id == NativeSceneColorChoice::noneID;
}

void SceneColorPaletteView::selectColor(int index)
{
    const QList<NativeSceneColorChoice>& choices = NativeSceneColorChoice::choices();
    if (index < 0 || index >= choices.size() || !m_onSelect)
        return;
    const NativeSceneColorChoice& choice = choices[index];
    // "None" leaves as an empty optional, the same form that isSelected reads back as "None".
    m_onSelect(choice.id == NativeSceneColorChoice::noneID ? std::nullopt : std::optional(choice.id));
}

QImage SceneColorPaletteView::paletteImage(const NativeSceneColorChoice& choice, bool selected, qreal devicePixelRatio,
                                           const QPalette& palette)
{
    // Rounded up so that a fractional scale does not cut the edge: at 1.25, 18 units need 22.5
    // pixels and get 23. With the ratio set on the image, the drawing below stays in units of 18.
    const int pixels = int(std::ceil(swatchSize * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, swatchSize, swatchSize);
    // The inset of 2.5 leaves room for the selection ring, whose inner edge lies 1.75 from the
    // border, so 0.75 stays clear between ring and filled circle.
    const QRectF r = whole.adjusted(2.5, 2.5, -2.5, -2.5);
    if (const std::optional<QColor> color = choice.color(palette)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color);
        painter.drawEllipse(r);
    } else {
        const QColor tertiary = palette.color(QPalette::PlaceholderText);
        painter.setPen(QPen(tertiary, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r);
        // Struck through from the upper left to the lower right.
        painter.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.right() - 2, r.bottom() - 2));
    }
    if (choice.id == NativeSceneColorChoice::customID) {
        painter.setPen(QPen(QColor(255, 255, 255, 178), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r.adjusted(4, 4, -4, -4));
    }
    if (selected) {
        painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(whole.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    return image;
}
