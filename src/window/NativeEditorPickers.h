#pragma once

#include <QComboBox>
#include <QSlider>
#include <QToolButton>

#include <functional>

class ScreenplayEditorSession;

// The editor's toolbar pickers and the status bar's zoom slider. Each follows the window's editor
// session and changes it through the session's own operations.

// The four view modes; the beat board's choice is disabled while it is not allowed.
class NativeViewModePicker : public QToolButton {
    Q_OBJECT

public:
    explicit NativeViewModePicker(ScreenplayEditorSession& session, QWidget* parent = nullptr);

    void setAllowsBeatBoard(bool allows);
    bool allowsBeatBoard() const { return m_allowsBeatBoard; }
    // Chooses a mode as the writer would; the beat board only while it is allowed.
    void choose(int modeIndex);

private:
    void refresh();

    ScreenplayEditorSession& m_session;
    bool m_allowsBeatBoard = true;
};

// The element type of the paragraph at the caret; choosing one changes that paragraph.
class NativeElementPicker : public QComboBox {
    Q_OBJECT

public:
    // `changeType` changes the caret's paragraph to a type.
    NativeElementPicker(ScreenplayEditorSession& session, std::function<void(const QString&)> changeType,
                        QWidget* parent = nullptr);

private:
    void refresh();

    ScreenplayEditorSession& m_session;
    std::function<void(const QString&)> m_changeType;
};

// The display switches: scene outline, ruler, script notes and Script Assist.
class NativeDisplayOptionsPicker : public QToolButton {
    Q_OBJECT

public:
    explicit NativeDisplayOptionsPicker(ScreenplayEditorSession& session, QWidget* parent = nullptr);

private:
    ScreenplayEditorSession& m_session;
};

// A small slider from the range's lower to its upper bound; only the writer's moves are reported.
class NativeZoomSlider : public QSlider {
    Q_OBJECT

public:
    NativeZoomSlider(double lower, double upper, std::function<void(double)> onChange, QWidget* parent = nullptr);

    // Moves the knob to `value` (held within the range) without reporting it.
    void setZoomValue(double value);

private:
    std::function<void(double)> m_onChange;
    bool m_updating = false;
};
