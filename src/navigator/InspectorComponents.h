#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The small kit that gives the side panel's inspectors and the encryption screens one look. Each piece
// holds nothing but what its caller gives it; buttons come from the caller.

// A rounded translucent card around its content: radius 10, the control background at 70 percent,
// a hairline separator border; as wide as it may be.
class InspectorCard : public QFrame {
    Q_OBJECT

public:
    explicit InspectorCard(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Content padded 12 points at the sides and 10 above and below, as wide as it may be.
class InspectorRow : public QWidget {
    Q_OBJECT

public:
    explicit InspectorRow(QWidget* content, QWidget* parent = nullptr);
};

// An optional title above a card holding the content, and an optional footer under it that wraps.
// A missing title or footer takes no space.
class InspectorSection : public QWidget {
    Q_OBJECT

public:
    InspectorSection(const std::optional<QString>& title, const std::optional<QString>& footer, QWidget* content,
                     QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* footerLabel() const { return m_footer; }
    InspectorCard* card() const { return m_card; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_footer = nullptr;
    InspectorCard* m_card = nullptr;
};

// A divider indented `inset` points from the leading edge.
class InspectorDivider : public QWidget {
    Q_OBJECT

public:
    explicit InspectorDivider(double inset = 0, QWidget* parent = nullptr);

    // The drawn line, in the widget's coordinates.
    QRect lineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_inset;
};

// A secondary line of at most two lines under a heading; nothing at all without a text.
class InspectorSummary : public QLabel {
    Q_OBJECT

public:
    explicit InspectorSummary(const std::optional<QString>& text = std::nullopt, QWidget* parent = nullptr);

    void setSummary(const std::optional<QString>& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text as drawn: cut after the second line.
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> m_text;
};

// A card with a symbol and a title, a message that wraps and never truncates, and the caller's actions
// (none when `actions` is null).
class InspectorMessage : public InspectorCard {
    Q_OBJECT

public:
    InspectorMessage(const QString& systemImage, const QString& title, const QString& message,
                     QWidget* actions = nullptr, QWidget* parent = nullptr);
};

// A loading placeholder bar with round ends: `width` × `height` aligned leading, or the container's
// whole width when no width is given.
class SkeletonBar : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonBar(std::optional<double> width, double height, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_width;
    double m_height;
};

// A light band that sweeps across a placeholder (a widget of SkeletonBars) every 1.4 seconds, drawn only
// on the bars; nothing moves while reduced motion is asked for. It sits over the placeholder, takes no
// clicks and lives as long as the placeholder.
class Shimmer : public QWidget {
    Q_OBJECT

public:
    // Puts a shimmer over `placeholder`.
    static Shimmer* apply(QWidget* placeholder, bool reduceMotion);

    double phase() const { return m_phase; }
    void setPhase(double phase);
    bool reduceMotion() const { return m_reduceMotion; }
    // The band as drawn over a placeholder `width` wide, at the current phase: 0.6 × width wide, its
    // leading edge at phase × width × 1.6; none with reduced motion.
    std::optional<QRectF> band() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Shimmer(QWidget* placeholder, bool reduceMotion);

    bool m_reduceMotion;
    double m_phase = -1;
    QVariantAnimation* m_animation = nullptr;
};
