#pragma once

#include <QPointer>
#include <QScrollArea>

#include <memory>

class NativeBeatBoardCanvas;
class NativeBeatBoardController;
class NativeSharedClock;
class ScreenplayDocument;
class ScreenplayEditorSession;

// The beat board of one open script: its canvas in a scroll area on the board's dark ground, at the
// zoom of the window's editor session. Shown, it offers the document its commit hook; hidden or gone, it
// commits an open edit and tells collaborators the writer left the board.
class NativeBeatBoardView final : public QScrollArea {
    Q_OBJECT

public:
    NativeBeatBoardView(ScreenplayDocument& document, ScreenplayEditorSession* session,
                        std::shared_ptr<NativeSharedClock> clock = {}, QWidget* parent = nullptr);
    ~NativeBeatBoardView() override;

    NativeBeatBoardController& controller() const { return *m_controller; }
    NativeBeatBoardCanvas* canvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    NativeBeatBoardController* m_controller = nullptr;
    NativeBeatBoardCanvas* m_canvas = nullptr;
    QPointer<ScreenplayEditorSession> m_session;
};
