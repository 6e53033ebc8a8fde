#pragma once

#include "navigator/NativeScreenplayAnalysis.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

// The summary a click on a scene chip opens: the heading (or "Untitled scene") on one line and, when the
// scene has one, its preview on up to four lines, in a monospaced face. It fades in and settles 3 points
// down into place when shown.
class SceneSummaryPopover : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{240, 118};
    static constexpr int textWidth = 212;
    static constexpr int revealMilliseconds = 160;

    explicit SceneSummaryPopover(const NativeParsedScene& scene, QWidget* parent = nullptr);

    const NativeParsedScene& scene() const { return m_scene; }
    QString headingText() const;
    // The preview as shown; empty when the scene has none (its label is then hidden).
    QString previewText() const;
    bool previewShown() const;
    bool isRevealed() const { return m_revealed; }
    // Shows the summary in place; with animation the change eases in over 0.16 s.
    void reveal(bool animated = true);
    // How far the reveal has come, 0 to 1.
    double revealProgress() const { return m_progress; }

    // The heading shown for a scene: its own, or "Untitled scene" when it has none.
    static QString displayedHeading(const NativeParsedScene& scene);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setProgress(double progress);

    NativeParsedScene m_scene;
    QWidget* m_body = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_preview = nullptr;
    QVariantAnimation* m_reveal = nullptr;
    bool m_revealed = false;
    double m_progress = 0;
};
