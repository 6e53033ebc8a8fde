#pragma once

#include "editor/NativeScreenplayEditorCoordinator.h"

#include <QPointer>
#include <QWidget>

class ScreenplayCanvasView;
class ScreenplayEditorDocument;
class ScreenplayEditorScrollView;
class ScreenplayEditorSession;
class ScreenplayFindBar;
class ScreenplayTextView;

// The editor as a document window holds it: the scroll view with the page canvas and the text view,
// wired to its coordinator, for one document and the window's editor session. It builds the view stack
// once, fills the text with the document's elements, and on every change of the document or the session
// pushes their state into the view (view mode, editability, Script Assist settings, zoom) and shows the
// document's elements (a patch, or nothing when the text already shows them).
class NativeScreenplayEditor : public QWidget {
    Q_OBJECT

public:
    // `runner`, when given, runs the editor's background work (page counts, the tidier's warm-up)
    // instead of the thread pool.
    NativeScreenplayEditor(ScreenplayEditorDocument& document, ScreenplayEditorSession& session, bool isEditable,
                           QWidget* parent = nullptr, NativeScreenplayEditorCoordinator::BackgroundRunner runner = {});
    ~NativeScreenplayEditor() override;

    ScreenplayTextView* textView() const { return m_textView; }
    ScreenplayCanvasView* canvas() const { return m_canvas; }
    ScreenplayEditorScrollView* scrollView() const { return m_scrollView; }
    NativeScreenplayEditorCoordinator* coordinator() const { return m_coordinator; }
    ScreenplayFindBar* findBar() const { return m_findBar; }

    void setEditable(bool editable);
    // Brings the view in line with the document and the session.
    void updateView();

private:
    void followCaret();

    ScreenplayEditorDocument& m_document;
    ScreenplayEditorSession& m_session;
    bool m_isEditable;
    ScreenplayEditorScrollView* m_scrollView = nullptr;
    ScreenplayCanvasView* m_canvas = nullptr;
    ScreenplayTextView* m_textView = nullptr;
    NativeScreenplayEditorCoordinator* m_coordinator = nullptr;
    ScreenplayFindBar* m_findBar = nullptr;
    bool m_updateQueued = false;
    // The caret's last reveal fell below the canvas, which had not yet grown to the text.
    bool m_caretBelowCanvas = false;
};
