/*
 * Hosts the board canvas in a scroll area and ties its controller to the widget's visibility and
 * to the session's zoom. The constructor sets the zoom on the controller before the canvas is
 * built on it; later zoom changes reach the controller by signal. Showing sizes the canvas and
 * then calls appear(), while hiding and destruction both call disappear().
 */
#include "board/NativeBeatBoardView.h"

#include "board/BeatBoardPalette.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "editor/ScreenplayEditorSession.h"
#include "platform/NativeSystemClock.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {

// The presence refresh of every board runs on one system clock, made on first use.
std::shared_ptr<NativeSharedClock> systemClock()
{
    // A function-local static is initialised once, even with concurrent first calls, and its
    // reference keeps the clock alive between boards.
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    return clock;
}

} // namespace

NativeBeatBoardView::NativeBeatBoardView(ScreenplayDocument& document, ScreenplayEditorSession* session,
                                         std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QScrollArea(parent)
    , m_controller(new NativeBeatBoardController(document, this))
    , m_session(session)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With true, QScrollArea would resize the canvas itself; here that is left to updateSize(),
    // called on resize and on show.
    setWidgetResizable(false);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, BeatBoardPalette::canvas());
    viewport()->setPalette(ground);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(u"Beat Board"_s);
    if (session) {
        m_controller->setZoom(session->beatBoardZoom());
        // The controller is the context object, so the connection ends with it.
        connect(session, &ScreenplayEditorSession::beatBoardZoomChanged, m_controller, [this] {
            if (m_session)
                m_controller->setZoom(m_session->beatBoardZoom());
        });
    }
    m_canvas = new NativeBeatBoardCanvas(*m_controller, clock ? std::move(clock) : systemClock());
    setWidget(m_canvas);
}

NativeBeatBoardView::~NativeBeatBoardView()
{
    // The controller is a child object, deleted later by the QObject base, so it is still alive
    // here. Once this body ends, virtual calls no longer reach hideEvent() of this class, hence
    // the explicit call; after an earlier hide it is a repeated one.
    m_controller->disappear();
}

void NativeBeatBoardView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_canvas->updateSize();
}

void NativeBeatBoardView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_canvas->updateSize();
    m_controller->appear();
}

void NativeBeatBoardView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_controller->disappear();
}
