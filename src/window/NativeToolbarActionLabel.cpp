#include "window/NativeToolbarActionLabel.h"

#include "icons/SystemSymbol.h"

NativeToolbarActionLabel::NativeToolbarActionLabel(const QString& title, const QString& systemImage, QWidget* parent)
    : QToolButton(parent)
    , m_systemImage(systemImage)
{
    setText(title);
    setIcon(SystemSymbol::icon(systemImage));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setMinimumSize(50, 38);
    // Checked stands for active; a click runs the action and the window sets the look from its state.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    setFont(small);
    setAccessibleName(title);
    connect(this, &QToolButton::clicked, this, [this] {
        // The click flipped the check; the window's state decides the look.
        setChecked(!isChecked());
    });
}

void NativeToolbarActionLabel::setActive(bool active)
{
    if (active == isChecked())
        return;
    setChecked(active);
}
