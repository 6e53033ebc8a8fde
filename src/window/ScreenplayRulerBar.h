#pragma once

#include "editor/ScreenplayEditorSession.h"
#include "window/ScreenplayRulerLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ScreenplayDocument;

// The inch ruler above the editor: the page strip with eighth-inch ticks and three handles for the
// paragraph at the caret (first-line indent at the top, paragraph indent bottom left, right end bottom
// right). Dragging a handle previews the new geometry in quarter-inch steps; releasing writes it into the
// selected element through the document, as one undoable edit, and the preview is dropped 0.08 s later
// so the ruler shows the element's stored values again. The arithmetic is ScreenplayRulerLayout's.
//
// From the keyboard (it takes Tab focus): Up and Down choose a handle, Left and Right move it a quarter
// inch, each step one undoable edit as a drag's release is.
//
// It follows the session: the selected element and its geometry, and the page origin and scale that the
// session keeps in step with the editor's scrolling and zoom. The page area places it, 18 points high.
class ScreenplayRulerBar : public QWidget {
    Q_OBJECT

public:
    using Handle = ScreenplayRulerLayout::Handle;
    // Runs an action a number of milliseconds from now, on the main thread.
    using Scheduler = std::function<void(int milliseconds, std::function<void()> action)>;

    static constexpr int barHeight = 18;
    static constexpr int previewDropDelayMilliseconds = 80;

    ScreenplayRulerBar(ScreenplayDocument& document, ScreenplayEditorSession& session, QWidget* parent = nullptr);

    // The geometry the handles show: the preview while there is one, else the session's selected geometry.
    ScreenplayRulerGeometry shownGeometry() const;
    const std::optional<ScreenplayRulerGeometry>& previewGeometry() const { return m_previewGeometry; }
    ScreenplayRulerLayout::Placement placement() const;
    // A handle's frame (8 × 7 points) and the larger area that takes the mouse.
    QRectF handleRect(Handle handle) const;
    QRectF handleHitRect(Handle handle) const;
    static QString helpText(Handle handle);
    // The handle the arrow keys move, and what a screen reader hears of it.
    Handle keyboardHandle() const { return m_keyboardHandle; }
    static QString keyboardText(Handle handle);

    // Writes `geometry` into the selected element and keeps it shown until the preview is dropped.
    void commit(const ScreenplayRulerGeometry& geometry);

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<Handle> handleAt(const QPointF& point) const;
    ScreenplayRulerGeometry draggedTo(double x) const;
    void setPreview(std::optional<ScreenplayRulerGeometry> geometry);
    void chooseKeyboardHandle(Handle handle);
    // Moves the keyboard's handle a quarter inch left (-1) or right (1), where it can go.
    void stepKeyboardHandle(int direction);

    QPointer<ScreenplayDocument> m_document;
    QPointer<ScreenplayEditorSession> m_session;
    std::optional<ScreenplayRulerGeometry> m_previewGeometry;
    std::optional<Handle> m_draggedHandle;
    Handle m_keyboardHandle = Handle::FirstLine;
    std::optional<qint64> m_shownElementID;
    Scheduler m_schedule;
};
