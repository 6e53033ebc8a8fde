#pragma once

#include "model/ScreenplayElementType.h"
#include "window/NativePopUpMenuButton.h"

#include <QSlider>
#include <QWidget>

#include <functional>

class ScreenplayEditorSession;

// The editor's toolbar pickers and the zoom slider. Each picker follows the window's editor session: it
// builds its button (title, symbol, entries) from the session whenever the session changes, and a choice
// changes the session through the session's own operations. The builds are plain functions, so that
// tests can read them without a window.

// The view modes, then three fixed entries that cannot be chosen; the beat board only while it is
// allowed.
class NativeViewModePicker : public QWidget {
    Q_OBJECT

public:
    explicit NativeViewModePicker(ScreenplayEditorSession& session, QWidget* parent = nullptr);

    void setAllowsBeatBoard(bool allows);
    bool allowsBeatBoard() const { return m_allowsBeatBoard; }
    NativePopUpContainer* container() const { return m_container; }

    static NativePopUpMenuButton body(ScreenplayEditorSession& session, bool allowsBeatBoard);

private:
    void refresh();

    ScreenplayEditorSession& m_session;
    bool m_allowsBeatBoard = true;
    NativePopUpContainer* m_container = nullptr;
};

// The element type of the paragraph at the caret, with the caption "Elements"; choosing one retypes
// that paragraph.
class NativeElementPicker : public QWidget {
    Q_OBJECT

public:
    explicit NativeElementPicker(ScreenplayEditorSession& session, QWidget* parent = nullptr);

    NativePopUpContainer* container() const { return m_container; }

    // The label of the session's element type, or "General" when no option has that type.
    static QString selectedLabel(const ElementTypeWord& selectedElementType);
    static NativePopUpMenuButton body(ScreenplayEditorSession& session);
    // The button for a selected type; a choice goes to `session` while it lives.
    static NativePopUpMenuButton body(const ElementTypeWord& selectedElementType, ScreenplayEditorSession* session);

private:
    void refresh();

    ScreenplayEditorSession& m_session;
    NativePopUpContainer* m_container = nullptr;
};

// The display switches: scene outline, ruler, Script Assist and script notes; any number can be on.
class NativeDisplayOptionsPicker : public QWidget {
    Q_OBJECT

public:
    explicit NativeDisplayOptionsPicker(ScreenplayEditorSession& session, QWidget* parent = nullptr);

    NativePopUpContainer* container() const { return m_container; }

    static NativePopUpMenuButton body(ScreenplayEditorSession& session);

private:
    void refresh();

    ScreenplayEditorSession& m_session;
    NativePopUpContainer* m_container = nullptr;
};

// A small continuous slider over a range of doubles. The host's value moves the knob only when it
// differs from the knob's by more than 0.01, so a value echoed back with rounding leaves the knob where
// the writer put it; only the writer's moves are reported. A click on the track takes the knob there and
// drags on from it; with Alt held (the alternate increment) a click on the track moves the knob 10
// toward the click, and a drag moves it in steps of 10 from where it started.
class NativeZoomSlider : public QSlider {
    Q_OBJECT

public:
    NativeZoomSlider(double lower, double upper, std::function<void(double)> onChange, QWidget* parent = nullptr);

    double zoomValue() const { return value() / double(unitsPerValue); }
    double zoomMinimum() const { return minimum() / double(unitsPerValue); }
    double zoomMaximum() const { return maximum() / double(unitsPerValue); }
    void setZoomValue(double value);
    // New bounds; the knob may move, nothing is reported.
    void setZoomRange(double lower, double upper);
    void setOnChange(std::function<void(double)> onChange) { m_onChange = std::move(onChange); }
    // Moves the knob as the writer would (reported).
    void moveKnob(double value) { setValue(toUnits(value)); }
    // Where the knob's centre stands for `value`, in the slider's coordinates.
    QPoint knobCentre(double value) const;

    // The slider counts in hundredths of the value.
    static constexpr int unitsPerValue = 100;
    // The step of a click or a drag with Alt held.
    static constexpr double alternateIncrement = 10;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static int toUnits(double value);
    QRect handleRect() const;
    // The value whose knob would stand with its left (or top) edge at `edge`.
    int unitsAtKnobEdge(int edge) const;

    std::function<void(double)> m_onChange;
    bool m_updating = false;
    // A drag of the knob: where the press took hold of it and the value it started from.
    bool m_dragging = false;
    int m_grabOffset = 0;
    int m_dragStart = 0;
};
