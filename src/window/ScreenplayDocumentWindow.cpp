#include "window/ScreenplayDocumentWindow.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentMetrics.h"
#include "document/ScriptFileWatch.h"
#include "platform/WindowPlacement.h"
#include "window/SceneOutlineStrip.h"
#include "window/ScreenplayRulerBar.h"
#include "window/ScreenplayDocumentToolbar.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayStatusBar.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowContent.h"
#include "window/ScreenplayWindowServices.h"
#include "window/SidePanelHost.h"
#include "window/TransientNotice.h"
#include "window/WindowTabOrder.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace {

// The side panel's spring: a third of a second, settling without overshoot.
constexpr int panelMotionMilliseconds = 320;
// The narrowest a script window goes, and the editor's own narrowest, where the screen has the room.
constexpr int baseMinimumWidth = 760;
constexpr int editorMinimumWidth = 560;

QFrame* line(QFrame::Shape shape, QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(shape);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    if (shape == QFrame::HLine)
        divider->setFixedHeight(1);
    else
        divider->setFixedWidth(1);
    return divider;
}

bool isWindowCommandForPanes(const QString& command)
{
    using Commands = ScreenplayWindowCommands;
    for (const char* name : {Commands::toggleNavigator, Commands::toggleAnalysis, Commands::toggleListen,
                             Commands::showTitlePage, Commands::showWritingStats, Commands::showScriptAssistSettings}) {
        if (command == QLatin1StringView(name))
            return true;
    }
    return false;
}

} // namespace

ScreenplayDocumentWindow::ScreenplayDocumentWindow(ScreenplayDocument& document,
                                                   std::shared_ptr<const ScreenplayWindowServices> services,
                                                   std::optional<QString> importedName)
    : m_document(&document)
    , m_importedName(std::move(importedName))
    , m_view(std::make_unique<ScreenplayDocumentView>(document, std::move(services)))
    , m_editorDocument(std::make_unique<ScreenplayDocumentEditorAdapter>(document))
{
    ScreenplayEditorSession& session = m_view->editorSession();
    // The document's access policy decides, as it changes (a shared script becomes editable once its key
    // comes): the editor itself never refuses edits.
    m_editor = new NativeScreenplayEditor(*m_editorDocument, session, true);
    // The line Listen is reading lights up in the editor.
    DocumentListenPlayer& listening = m_view->listenModel().player();
    connect(&listening, &DocumentListenPlayer::speakingElementChanged, this, [this, &listening] {
        if (ScreenplayTextView* text = m_view->editorSession().textView())
            text->markSpokenElement(listening.speakingElementID());
    });

    // The workspace: the document column, then the Changes panel and the side panel beside it.
    auto* central = new QWidget(this);
    m_workspace = new QHBoxLayout(central);
    m_workspace->setContentsMargins(0, 0, 0, 0);
    m_workspace->setSpacing(0);
    auto* column = new QWidget(central);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_content = new ScreenplayWindowContent(*m_view, m_editor, column);
    const QPointer<ScreenplayDocument> target(&document);
    const QPointer<ScreenplayEditorSession> editing(&session);
    m_content->setRulerMaker([target, editing](QWidget* parent) -> QWidget* {
        return target && editing ? new ScreenplayRulerBar(*target, *editing, parent) : nullptr;
    });
    ScreenplayDocumentMetrics* metrics = &m_view->metrics();
    m_content->setSceneStripMaker([target, editing, metrics](QWidget* parent) -> QWidget* {
        if (!target || !editing)
            return nullptr;
        auto* strip = new SceneOutlineStrip(*target, *editing, parent);
        strip->setAnalysis(metrics->analysis());
        QObject::connect(metrics, &ScreenplayDocumentMetrics::analysisChanged, strip,
                         [strip, metrics] { strip->setAnalysis(metrics->analysis()); });
        return strip;
    });
    m_statusBar = new ScreenplayStatusBar(*m_view, column);
    stack->addWidget(m_content, 1);
    stack->addWidget(line(QFrame::HLine, column));
    stack->addWidget(m_statusBar);
    m_workspace->addWidget(column, 1);
    m_sidePanelSlot = new QWidget(central);
    m_sidePanelSlot->setMaximumWidth(0);
    auto* slotLayout = new QHBoxLayout(m_sidePanelSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);
    m_workspace->addWidget(m_sidePanelSlot);
    m_sidePanelMotion = new QPropertyAnimation(m_sidePanelSlot, "maximumWidth", this);
    m_sidePanelMotion->setDuration(panelMotionMilliseconds);
    m_sidePanelMotion->setEasingCurve(QEasingCurve::OutCubic);
    setCentralWidget(central);

    m_toolbar = new ScreenplayDocumentToolbar(*m_view, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    m_editor->setFocus();
    // As large as the screen it opens on leaves room for.
    resize(WindowPlacement::withinScreen(QSize(1180, 780)));
    setMinimumSize(WindowPlacement::withinScreen(QSize(baseMinimumWidth, 520)));
    // A longer text in the status bar (a save status, a page count) never widens the window by itself
    // while the writer types; there the row puts an item away until the window is made wider.
    connect(m_statusBar, &ScreenplayStatusBar::fullWidthChanged, this, [this] { refreshMinimumWidth(false); });

    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayDocumentWindow::refreshTitle);
    connect(&document, &ScreenplayDocument::editedChanged, this, &ScreenplayDocumentWindow::refreshTitle);
    if (ScreenplayWindowCommands* commands = m_view->services().commands)
        connect(commands, &ScreenplayWindowCommands::posted, this,
                [this](const QString& command, QObject* object, const QVariantMap&) { noteRequest(command, object); });

    for (auto signal : {&ScreenplayEditorSession::viewModeChanged, &ScreenplayEditorSession::zoomChanged,
                        &ScreenplayEditorSession::barsChanged, &ScreenplayEditorSession::displayOptionsChanged})
        connect(&session, signal, this, &ScreenplayDocumentWindow::viewChanged);
    connect(m_view.get(), &ScreenplayDocumentView::paneChanged, this, &ScreenplayDocumentWindow::refreshSidePanel);
    // The panel comes and goes with the switch and the shared script's state; its content follows the pane.
    connect(m_view.get(), &ScreenplayDocumentView::toolbarChanged, this, [this] {
        if (m_view->showsSidePanel() != bool(m_sidePanel))
            refreshSidePanel();
    });
    connect(m_view.get(), &ScreenplayDocumentView::toolbarChanged, this,
            &ScreenplayDocumentWindow::refreshChangesPanel);
    // The toolbar changes with the document's state; the minimum follows only the width it needs.
    connect(m_view.get(), &ScreenplayDocumentView::toolbarChanged, this, [this] {
        if (!m_tearingDown && m_toolbar && m_toolbar->sizeHint().width() != m_toolbarWidth)
            refreshMinimumWidth();
    });
    connect(m_view.get(), &ScreenplayDocumentView::sidePanelWidthChanged, this, [this] {
        if (m_sidePanel) {
            m_sidePanel->refresh();
            m_sidePanelSlot->setMaximumWidth(m_sidePanel->width());
            refreshMinimumWidth();
        }
    });
    connect(m_view.get(), &ScreenplayDocumentView::sheetsChanged, this, &ScreenplayDocumentWindow::refreshSheets);
    connect(m_view.get(), &ScreenplayDocumentView::goToElementRequested, this, &ScreenplayDocumentWindow::goToElement);
    connect(m_view.get(), &ScreenplayDocumentView::titlePageRequested, this,
            [this] { showReadingWindow(ScriptWindows::Reading::TitlePage); });
    connect(m_view.get(), &ScreenplayDocumentView::navigatorRequested, this,
            [this] { showReadingWindow(ScriptWindows::Reading::Navigator); });
    refreshTitle();
    refreshChangesPanel();
    refreshSidePanel();
    refreshMinimumWidth();
}

ScreenplayDocumentWindow::~ScreenplayDocumentWindow()
{
    // The editor goes before the document view and the session it holds on to, and every piece that
    // reads the window's view before the view. The status bar's own changes on the way out reach
    // nothing here any more.
    m_tearingDown = true;
    disconnect(m_statusBar, nullptr, this, nullptr);
    delete m_editor;
    m_editor = nullptr;
    delete m_toolbar;
    m_toolbar = nullptr;
    delete centralWidget();
}

ScreenplayEditorSession* ScreenplayDocumentWindow::editorSession() const
{
    return &m_view->editorSession();
}

NativeEditorViewMode ScreenplayDocumentWindow::viewMode() const
{
    return m_view->editorSession().viewMode();
}

double ScreenplayDocumentWindow::zoom() const
{
    return m_view->editorSession().zoom();
}
bool ScreenplayDocumentWindow::showsSceneStrip() const
{
    return m_view->editorSession().showsSceneStrip();
}
bool ScreenplayDocumentWindow::showsRuler() const
{
    return m_view->editorSession().showsRuler();
}
bool ScreenplayDocumentWindow::showsScriptNotes() const
{
    return m_view->editorSession().showsScriptNotes();
}
void ScreenplayDocumentWindow::setZoom(double percent)
{
    m_view->editorSession().setZoom(percent);
}

void ScreenplayDocumentWindow::refreshTitle()
{
    if (!m_document)
        return;
    // An import keeps saying where it came from until it is saved as a script file of its own.
    if (m_importedName && m_document->filePath().isEmpty())
        setWindowTitle(*m_importedName + QStringLiteral(".qwg — Imported[*]"));
    else
        setWindowTitle(m_document->displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_document->filePath());
    setWindowModified(m_document->isEdited());
}

void ScreenplayDocumentWindow::noteRequest(const QString& command, QObject* object)
{
    if (m_document && object == m_document.data() && isWindowCommandForPanes(command))
        Q_EMIT paneRequested(command);
}

void ScreenplayDocumentWindow::goToElement(qint64 elementID)
{
    if (ScreenplayTextView* text = m_view->editorSession().textView())
        text->goToElement(elementID, true);
}

void ScreenplayDocumentWindow::refreshSidePanel()
{
    const bool shows = m_view->showsSidePanel();
    if (shows && !m_sidePanel) {
        const QPointer<ScreenplayDocumentView> view(m_view.get());
        const ScreenplayWindowServices& services = m_view->services();
        SidePanelHost::Bindings bindings;
        bindings.pane = [view] { return view ? view->inspectorPane() : std::nullopt; };
        bindings.setPane = [view](std::optional<InspectorPane> pane) {
            if (view)
                view->setPane(pane);
        };
        bindings.width = [view] {
            return view ? view->sidePanelWidth() : ScreenplayDocumentView::defaultSidePanelWidth;
        };
        bindings.setWidth = [view](double width) {
            if (view)
                view->setSidePanelWidth(width);
        };
        bindings.showsAnalysis = [view] { return view && view->showsAnalysis(); };
        if (services.analysisPanel)
            bindings.analysis = [view, make = services.analysisPanel](QWidget* parent) {
                return view ? make(*view, parent) : nullptr;
            };
        if (services.listenPanel)
            bindings.listen = [view, make = services.listenPanel](QWidget* parent) {
                return view ? make(*view, parent) : nullptr;
            };
        m_sidePanel = new SidePanelHost(m_view->listenModel().player(), std::move(bindings), m_sidePanelSlot);
        m_sidePanelSlot->layout()->addWidget(m_sidePanel);
        m_sidePanel->show();
        m_sidePanelMotion->stop();
        m_sidePanelMotion->setStartValue(m_sidePanelSlot->maximumWidth());
        m_sidePanelMotion->setEndValue(m_sidePanel->width());
        m_sidePanelMotion->start();
        refreshMinimumWidth();
    } else if (!shows && m_sidePanel) {
        // The panel slides out, then goes.
        m_sidePanelMotion->stop();
        m_sidePanelMotion->setStartValue(m_sidePanelSlot->maximumWidth());
        m_sidePanelMotion->setEndValue(0);
        const QPointer<SidePanelHost> leaving = m_sidePanel;
        m_sidePanel = nullptr;
        connect(
            m_sidePanelMotion, &QPropertyAnimation::finished, leaving,
            [this, leaving] {
                if (m_sidePanel) // opened again meanwhile
                    return;
                while (QLayoutItem* item = m_sidePanelSlot->layout()->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
            },
            Qt::SingleShotConnection);
        m_sidePanelMotion->start();
        refreshMinimumWidth();
    } else if (m_sidePanel) {
        m_sidePanel->refresh();
    }
}

void ScreenplayDocumentWindow::refreshChangesPanel()
{
    const bool shows = m_view->showsChangesPanel();
    if (shows && !m_changesPanel && m_document) {
        const auto& make = m_view->services().sharedView;
        if (make) {
            m_changesPanel = make(ScreenplayWindowServices::SharedView::ChangesPanel, *m_document, centralWidget());
            if (m_changesPanel) {
                m_workspace->insertWidget(1, m_changesPanel);
                m_changesPanel->show();
            }
        }
    } else if (!shows && m_changesPanel) {
        delete m_changesPanel;
    }
    refreshMinimumWidth();
}

void ScreenplayDocumentWindow::refreshMinimumWidth(bool mayGrow)
{
    if (m_tearingDown || !m_statusBar || !m_editor)
        return;
    // Room for the whole column (the editor at its own minimum, the whole status bar) beside the
    // panels that are open, as far as the screen the window is on holds it. Without it the column
    // was squeezed under the side panel: the page cut off and the status bar's items on top of one
    // another.
    int panels = 0;
    if (m_sidePanel)
        panels += m_sidePanel->width();
    if (m_changesPanel)
        panels += std::max(m_changesPanel->minimumWidth(), m_changesPanel->minimumSizeHint().width());
    // The toolbar's items too: a shared script's (Share, Changes, who else is here) hold more than the
    // column's minimum. The toolbar runs over the panels as well, so it is held beside nothing: counted
    // with the column, a collaborator's avatar arriving while the Changes panel was open widened the window.
    const int toolbar = m_toolbar ? m_toolbar->sizeHint().width() : 0;
    m_toolbarWidth = toolbar;
    const int column = std::max(editorMinimumWidth, m_statusBar->fullWidth());
    const int room = WindowPlacement::withinScreen(QSize(QWIDGETSIZE_MAX, 520), screen()).width();
    int minimum = std::min(std::max({baseMinimumWidth, column + panels, toolbar}), room);
    if (!mayGrow && isVisible())
        minimum = std::min(minimum, std::max(width(), minimumWidth()));
    // On a screen narrower than that the editor takes what the panels leave it (the status bar puts
    // items away), rather than reaching in under them.
    m_editor->setMinimumWidth(std::clamp(minimum - panels, 0, editorMinimumWidth));
    if (minimumWidth() != minimum)
        setMinimumWidth(minimum);
}

void ScreenplayDocumentWindow::showNotice(const QString& text)
{
    if (m_notice)
        m_notice->close();
    auto* notice = new TransientNotice(text, m_content);
    m_notice = notice;
    if (!m_editor)
        return;
    // The caret's line stays in sight: the notice stands above it while it is in the foot band, as the
    // caret moves and the script scrolls.
    const QPointer<ScreenplayTextView> caret(m_editor->textView());
    const QPointer<QWidget> content(m_content);
    notice->keepClearOf([caret, content]() -> std::optional<QRect> {
        if (!caret || !content || !caret->isVisible())
            return std::nullopt;
        const QRectF line = caret->selectedRangeRect();
        const QRect shown = QRectF(line.topLeft() * caret->scale(), line.size() * caret->scale()).toAlignedRect();
        return shown.translated(caret->mapTo(content, QPoint(0, 0)));
    });
    connect(caret, &QTextEdit::cursorPositionChanged, notice, &TransientNotice::place);
    if (QScrollArea* scroller = m_editor->scrollView())
        connect(scroller->verticalScrollBar(), &QScrollBar::valueChanged, notice, &TransientNotice::place);
}

void ScreenplayDocumentWindow::refreshSheets()
{
    const ScreenplayWindowServices& services = m_view->services();
    const QPointer<ScreenplayDocumentView> view(m_view.get());
    const auto present = [this](QPointer<QWidget>& sheet, QWidget* content, std::function<void()> closed) {
        auto* dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setWindowTitle(content->windowTitle());
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // A sheet of a fixed size scrolls on a screen with less room than it, rather than running off it.
        auto* scroller = new QScrollArea(dialog);
        scroller->setFrameShape(QFrame::NoFrame);
        // The sheet's own controls take the keyboard; the scroll area follows the one that has it.
        scroller->setFocusPolicy(Qt::NoFocus);
        scroller->setWidgetResizable(true);
        scroller->setWidget(content);
        layout->addWidget(scroller);
        // The scroll area's own hint is capped well below a sheet's size: the dialog takes the content's.
        const QSize wanted = content->sizeHint().expandedTo(content->minimumSize());
        const QSize room = WindowPlacement::withinScreen(wanted, screen());
        const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        dialog->resize(WindowPlacement::withinScreen(QSize(wanted.width() + (room.height() < wanted.height() ? bar : 0),
                                                           wanted.height() + (room.width() < wanted.width() ? bar : 0)),
                                                     screen()));
        connect(dialog, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
        sheet = dialog;
        dialog->open();
    };
    if (m_view->showsWritingStats() && !m_writingStatsSheet && services.writingStats && m_document) {
        const QPointer<QWidget>* slot = &m_writingStatsSheet;
        QWidget* content = services.writingStats(*m_document, [slot] {
            if (*slot)
                (*slot)->close();
        });
        present(m_writingStatsSheet, content, [view] {
            if (view)
                view->setShowsWritingStats(false);
        });
    } else if (!m_view->showsWritingStats() && m_writingStatsSheet) {
        m_writingStatsSheet->close();
    }
    if (m_view->showsScriptAssistSettings() && !m_scriptAssistSheet && services.scriptAssistSettings) {
        const QPointer<QWidget>* slot = &m_scriptAssistSheet;
        QWidget* content = services.scriptAssistSettings(*m_view, [slot] {
            if (*slot)
                (*slot)->close();
        });
        present(m_scriptAssistSheet, content, [view] {
            if (view)
                view->setShowsScriptAssistSettings(false);
        });
    } else if (!m_view->showsScriptAssistSettings() && m_scriptAssistSheet) {
        m_scriptAssistSheet->close();
    }
}

void ScreenplayDocumentWindow::showReadingWindow(ScriptWindows::Reading kind)
{
    if (!m_document)
        return;
    const NativeDocumentAccessPolicy access = m_document->accessPolicy();
    const ScreenplayWindowServices& services = m_view->services();
    const bool titlePage = kind == ScriptWindows::Reading::TitlePage;
    // A blocked shared script shows neither.
    if (titlePage ? !access.canViewTitlePage : !access.canNavigate)
        return;
    auto* window = qobject_cast<QWidget*>(m_document->windows().reading(kind));
    if (!window) {
        const auto& make = titlePage ? services.titlePageWindow : services.navigatorWindow;
        if (!make || !(window = make(*m_document)))
            return;
        m_document->windows().setReading(kind, window);
    }
    // Brought forward as it was left, never hidden or closed by this command.
    WindowPlacement::bringForward(*window);
}

void ScreenplayDocumentWindow::takeKeyboard()
{
    WindowPlacement::bringForward(*this);
}

void ScreenplayDocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // The status bar says where the caret stands from the start, not only once it moves.
    m_view->editorSession().selectionDidChange();
    m_view->appeared();
}

void ScreenplayDocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming forward, the window shows the file as another program may have left it (or asks first).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_document && !m_tearingDown) {
        if (ScriptFileWatch* watch = m_document->fileWatch())
            watch->check();
    }
}

void ScreenplayDocumentWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        m_view->disappeared();
}

void ScreenplayDocumentWindow::closeEvent(QCloseEvent* event)
{
    // The document closes its windows once it has closed; until then the close button only asks it.
    if (!m_document || m_document->isClosed()) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_closeCheckRunning)
        return;
    m_closeCheckRunning = true;
    QCoro::connect(ScreenplayDocumentController::closeDocument(m_document), this,
                   [this](bool) { m_closeCheckRunning = false; });
}

bool ScreenplayDocumentWindow::focusNextPrevChild(bool next)
{
    QWidget* to = WindowTabOrder::next(*this, QApplication::focusWidget(), next);
    if (!to)
        return QMainWindow::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
