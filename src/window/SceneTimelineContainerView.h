#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QSlider;
class QTimer;
class QVariantAnimation;
class SceneTimelinePositionScroller;

// The scene timeline's frame: the 20-point row in a scroll area without scroll bars, and under it the
// position scroller and the zoom slider, laid out by hand. The scroller shows for 0.55 s after each
// movement, then fades out over 0.18 s.
class SceneTimelineContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 20;
    static constexpr int controlsY = 20;
    static constexpr int controlsHeight = 17;
    static constexpr int scrollerVisibleMilliseconds = 550;
    static constexpr int scrollerFadeMilliseconds = 180;
    // The zoom slider works in hundredths: 55…250 is a zoom of 0.55…2.5.
    static constexpr double minimumZoom = 0.55;
    static constexpr double maximumZoom = 2.5;

    explicit SceneTimelineContainerView(QWidget* parent = nullptr);

    QScrollArea* scrollView() const { return m_scrollView; }
    SceneTimelinePositionScroller* positionScroller() const { return m_positionScroller; }
    QSlider* zoomSlider() const { return m_zoomSlider; }
    QTimer* scrollbarHideTimer() const { return m_scrollbarHideTimer; }

    // Called at the end of every layout pass.
    void setDidLayoutControls(std::function<void()> callback) { m_didLayoutControls = std::move(callback); }

    // Lays the subviews out for the current width.
    void layoutControls();
    // Shows the scroller and schedules its hiding; a disabled scroller stays hidden.
    void showPositionScrollerTemporarily();
    // The end of the visible time: fades the scroller out.
    void hidePositionScroller();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* m_scrollView = nullptr;
    SceneTimelinePositionScroller* m_positionScroller = nullptr;
    QSlider* m_zoomSlider = nullptr;
    QTimer* m_scrollbarHideTimer = nullptr;
    QVariantAnimation* m_fade = nullptr;
    std::function<void()> m_didLayoutControls;
};
