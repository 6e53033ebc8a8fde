#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

// The face of one scene chip: the scene number (small, secondary, right-aligned in 17 points) and the
// heading (truncated at its end), on the scene's tint with a thin grid-coloured border. It has no size of
// its own; the strip sets its frame.
class SceneOutlineButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SceneOutlineButton(QWidget* parent = nullptr);

    QString numberText() const { return m_number; }
    QString headingText() const { return m_heading; }
    void setTexts(const QString& number, const QString& heading);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    // The tint of a chip: selected, the accent colour mixed 72 % toward the scene colour; otherwise the
    // scene colour at alpha 0.42 when the scene has a colour text (even one that names no colour), or
    // the opaque control background when it has none. A text that names no colour counts as the control
    // background.
    static QColor background(bool isSelected, const std::optional<QString>& sceneColor, const QPalette& palette);

    QSize sizeHint() const override { return {}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_number;
    QString m_heading;
    QColor m_background;
};
