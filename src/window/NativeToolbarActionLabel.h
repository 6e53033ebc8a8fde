#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QToolButton>
#include <QVariantAnimation>

// A toolbar button of a script window: the symbol above a short title, at least 50 × 38 points, plain,
// with a help text naming the matching menu command's shortcut. While active (its pane is open) the
// symbol and title turn to the accent colour and the symbol to semibold, over 0.15 s, and the button
// reports itself checked (selected) to assistive tools.
class NativeToolbarActionLabel : public QToolButton {
    Q_OBJECT

public:
    NativeToolbarActionLabel(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

    // The height of every action button of a toolbar.
    static constexpr int buttonHeight = 38;

    QString systemImage() const { return m_systemImage; }
    bool isActive() const { return isChecked(); }
    void setActive(bool active);

    // The colour the face is drawn in now (it moves between the two while the change is animated).
    QColor inkColor() const { return m_ink; }
    QColor restingColor() const;
    QColor activeColor() const;
    const QVariantAnimation& inkAnimation() const { return m_animation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateInk();

    QString m_systemImage;
    QColor m_ink;
    // The hint as last measured, with the title and font it was measured for: the toolbar asks again at
    // every layout, and a window's status changing as a writer types lays the window out again.
    mutable QSize m_hint;
    mutable QString m_hintText;
    mutable QFont m_hintFont;
    QVariantAnimation m_animation;
};
