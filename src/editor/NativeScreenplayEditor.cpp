#include "editor/NativeScreenplayEditor.h"

#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayEditorDocument.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayFindBar.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayFormatting.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

NativeScreenplayEditor::NativeScreenplayEditor(ScreenplayEditorDocument& document, ScreenplayEditorSession& session,
                                               bool isEditable, QWidget* parent,
                                               NativeScreenplayEditorCoordinator::BackgroundRunner runner)
    : QWidget(parent)
    , m_document(document)
    , m_session(session)
    , m_isEditable(isEditable)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new ScreenplayEditorScrollView(this);
    layout->addWidget(m_scrollView);

    m_textView = new ScreenplayTextView(session.spellChecker());
    m_textView->setScale(ScreenplayEditorSession::magnification(session.zoom()));
    m_textView->setSession(&session);
    m_canvas = new ScreenplayCanvasView(m_textView);
    m_scrollView->setWidget(m_canvas);
    QPointer<ScreenplayCanvasView> canvas = m_canvas;
    m_scrollView->setViewportSizeChanged([canvas] {
        if (canvas)
            canvas->updateLayout();
    });
    m_scrollView->viewport()->setAutoFillBackground(true);

    m_coordinator = new NativeScreenplayEditorCoordinator(document, session, this);
    if (runner)
        m_coordinator->setBackgroundRunner(std::move(runner));
    m_coordinator->attach(m_textView, m_canvas, m_scrollView);
    m_textView->setScriptAssistSettings(document.scriptAssist().value_or(ScriptAssistSettings::defaults()));
    m_textView->setShowsScriptNotes(session.showsScriptNotes());
    m_textView->setViewMode(session.viewMode());
    m_textView->setEditable(m_isEditable && document.canEdit());
    m_textView->setAllowsScriptNotes(document.canEdit());
    session.attach(m_textView, m_scrollView);
    m_coordinator->apply(document.elements(), false);
    m_coordinator->attachShared();
    m_coordinator->applyNotes(document.scriptNotes());
    m_coordinator->warmUp();
    m_canvas->updateLayout();
    setFocusProxy(m_textView);
    m_findBar = new ScreenplayFindBar(*m_textView, this);
    layout->insertWidget(0, m_findBar);

    // The document publishes its changes; the view follows on the next turn, after the edit that caused
    // them has finished.
    const auto queueUpdate = [this] {
        if (m_updateQueued)
            return;
        m_updateQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_updateQueued = false;
            updateView();
        });
    };
    connect(&document, &ScreenplayEditorDocument::changed, this, [this, queueUpdate] {
        // A script that became editable (a shared script done opening) takes the very next key, rather than
        // refuse it until the update. Becoming read-only waits for the update: an edit may be under way.
        if (m_isEditable && m_document.canEdit())
            m_textView->setEditable(true);
        queueUpdate();
    });
    connect(&session, &ScreenplayEditorSession::viewModeChanged, this, queueUpdate);
    connect(&session, &ScreenplayEditorSession::zoomChanged, this, queueUpdate);
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, &NativeScreenplayEditor::followCaret);
    connect(m_textView, &ScreenplayTextView::caretRevealRequested, this, &NativeScreenplayEditor::followCaret);
    // The canvas grows to the text once its pages are counted, after the edit that moved the caret (a long
    // paste): a caret that stood below the canvas's end then is shown once the canvas reaches it.
    connect(m_scrollView->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_caretBelowCanvas)
            followCaret();
    });
    // A palette opened at the foot of the window, before the view scrolled to the caret's new line, goes
    // with the line rather than stay over it.
    connect(m_scrollView->verticalScrollBar(), &QScrollBar::valueChanged, m_textView, [this] {
        if (QWidget* palette = m_textView->elementPalettePopover(); palette && palette->isVisible())
            m_textView->placeElementPalette();
    });
    updateView();
}

NativeScreenplayEditor::~NativeScreenplayEditor() = default;

void NativeScreenplayEditor::setEditable(bool editable)
{
    m_isEditable = editable;
    updateView();
}

void NativeScreenplayEditor::updateView()
{
    QPalette palette = m_scrollView->viewport()->palette();
    palette.setColor(QPalette::Window, ScreenplayFormatting::canvasBackgroundColor(m_scrollView->palette()));
    m_scrollView->viewport()->setPalette(palette);

    m_textView->setViewMode(m_session.viewMode());
    m_textView->setEditable(m_isEditable && m_document.canEdit());
    m_textView->setAllowsScriptNotes(m_document.canEdit());
    m_textView->setScriptAssistSettings(m_document.scriptAssist().value_or(ScriptAssistSettings::defaults()));

    const double target = ScreenplayEditorSession::magnification(m_session.zoom());
    if (std::abs(m_scrollView->magnification() - target) > 0.001)
        m_scrollView->setMagnification(target, m_scrollView->documentVisibleRect().center());

    m_coordinator->apply(m_document.elements(), true);
    m_coordinator->attachShared();
    m_coordinator->applyNotes(m_document.scriptNotes());
    m_coordinator->refresh();
}

void NativeScreenplayEditor::followCaret()
{
    // The writer's caret stays in view; the editor's own rewrites keep the viewport where it was.
    if (m_coordinator->isApplyingModel())
        return;
    const QRectF caret = m_textView->selectedRangeRect();
    const qreal scale = m_textView->scale();
    const QPointF centre = m_textView->pos() + caret.center() * scale;
    m_scrollView->ensureVisible(int(centre.x()), int(centre.y()), int(24 * scale), int(caret.height() * 2 * scale));
    m_caretBelowCanvas = centre.y() > m_canvas->height();
    // At the script's start the view goes to its top, the first sheet whole above the first line.
    if (m_textView->textCursor().atStart())
        m_scrollView->verticalScrollBar()->setValue(m_scrollView->verticalScrollBar()->minimum());
}
