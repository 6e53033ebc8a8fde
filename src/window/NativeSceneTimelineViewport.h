#pragma once

#include "window/SceneTimelinePositionScroller.h"

#include <QObject>
#include <QPointer>

class QWidget;
class SceneTimelineContainerView;

// Keeps the scene timeline's views in step: hosts the row it is given as the scroll area's content
// (widened to the viewport when narrower), keeps the relative scroll position when the row changes
// width, drives the position scroller and reports the zoom slider. It knows nothing of scenes.
//
// The container is a widget for the caller's layout; this object lives as its child.
class NativeSceneTimelineViewport : public QObject {
    Q_OBJECT

public:
    static constexpr double pageStepShare = 0.8;
    static constexpr double lineStep = 24;
    static constexpr double minimumMovement = 0.5;

    explicit NativeSceneTimelineViewport(QWidget* parent = nullptr);

    SceneTimelineContainerView* container() const { return m_container; }
    QWidget* hostingView() const { return m_hostingView; }
    QWidget* content() const { return m_content; }
    double zoom() const { return m_zoom; }

    // Hosts `content` (the row; its size hint is its natural width) at `zoom`, keeping the relative
    // scroll position. Called after every change of the row.
    void update(QWidget* content, double zoom);
    // Re-sizes the hosted row after the container changed size.
    void reflowForViewportChange();
    // Sets the position scroller from the scroll position.
    void updateScroller();
    // The scroller's action.
    void scroll(SceneTimelinePositionScroller::Part part);

    // The visible width, the row's document width and the scroll position, in points.
    double visibleWidth() const;
    double documentWidth() const;
    double horizontalOffset() const;
    void scrollTo(double x);

Q_SIGNALS:
    // The writer moved the zoom slider.
    void zoomChanged(double zoom);

private:
    double fittingWidth() const;
    void changeZoom();
    void clipViewScrolled();

    SceneTimelineContainerView* m_container = nullptr;
    QWidget* m_hostingView = nullptr;
    QPointer<QWidget> m_content;
    double m_fittingWidth = 0;
    double m_zoom = 1.0;
    double m_lastObservedHorizontalOffset = 0;
    bool m_settingSlider = false;
};
