#include "shared_sheet/NativeShareToolbarButton.h"

#include "cloud/sharing/NativeShareSheetRequests.h"
#include "document/ScreenplayDocument.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/ShareSheetView.h"
#include "window/NativeToolbarActionLabel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The popover: a borderless panel under the button that belongs to its own script window. It is a tool
// window transient for that window, so it stands above its window only, and never a popup, which would
// take the pointer and keyboard of every window: a click meant for another window reaches that window.
// A press anywhere outside it dismisses it (a press on the Share button is the button's: it toggles),
// as do Escape and its close button; it tells when it goes.
class SharePopover final : public QWidget {
public:
    SharePopover(std::function<void()> dismissed, QWidget* anchor, QWidget* parent)
        : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
        , m_dismissed(std::move(dismissed))
        , m_anchor(anchor)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Share"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The popover is always as tall as the sheet: a sheet that shrinks (a question answered, a member
        // removed) takes the popover up with it instead of floating in an empty band over the window.
        // A window keeps its top left corner when resized, so the sheet stays hanging from the button.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QCoreApplication::instance()->installEventFilter(this);
    }
    void forget() { m_dismissed = {}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()) {
            auto* target = static_cast<QWidget*>(watched);
            const bool inside = target == this || isAncestorOf(target);
            const bool onAnchor = m_anchor && (target == m_anchor || m_anchor->isAncestorOf(target));
            // Its own menus and lists (a member's role menu) are windows of their own, opened from inside it.
            const QWidget* opener = target->window()->parentWidget();
            const bool ownPopup = opener && (opener == this || isAncestorOf(opener));
            if (!inside && !onAnchor && !ownPopup)
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (auto dismissed = std::exchange(m_dismissed, {}))
            dismissed();
    }

private:
    std::function<void()> m_dismissed;
    QPointer<QWidget> m_anchor;
};

} // namespace

NativeShareToolbarButton::NativeShareToolbarButton(ScreenplayDocument& document,
                                                   NativeShareButtonCoordination coordination, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_coordination(std::move(coordination))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button =
        new NativeToolbarActionLabel(QStringLiteral("Share"), QStringLiteral("person.crop.circle.badge.plus"), this);
    m_button->setToolTip(QStringLiteral("Share"));
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &NativeShareToolbarButton::press);
    m_shared = document.sharedWindow() != nullptr;
    connect(&document, &ScreenplayDocument::changed, this, [this] {
        refresh();
        const bool shared = m_document && m_document->sharedWindow() != nullptr;
        if (shared != m_shared) {
            m_shared = shared;
            takeRequest();
        }
    });
    if (m_coordination.requests)
        connect(m_coordination.requests, &NativeShareSheetRequests::shareSheetRequested, this,
                [this] { takeRequest(); });
    if (m_coordination.watch)
        m_coordination.watch(this, [this] {
            refresh();
            takeRequest();
        });
    refresh();
}

NativeShareToolbarButton::~NativeShareToolbarButton()
{
    if (auto* popover = static_cast<SharePopover*>(m_popover)) {
        popover->forget();
        delete popover;
    }
}

NativeShareToolbarButton::Plan NativeShareToolbarButton::plan() const
{
    if (!m_coordination.enabled || !m_coordination.enabled() || !m_document)
        return Plan::hidden;
    return m_document->sharedWindow() ? Plan::manage : Plan::share;
}

void NativeShareToolbarButton::refresh()
{
    const Plan now = plan();
    setVisible(now != Plan::hidden);
    const bool sharing = m_document && m_document->freezes().shareProgress()
        && m_document->freezes().shareProgress()->kind == NativeShareProgress::Kind::Sharing;
    m_button->setEnabled(!sharing);
    m_button->setActive(m_sheet != nullptr);
    if (now != Plan::manage && m_sheet)
        setSheet(nullptr);
}

void NativeShareToolbarButton::press()
{
    switch (plan()) {
    case Plan::share:
        if (m_coordination.share && m_document)
            m_coordination.share(*m_document);
        return;
    case Plan::manage:
        if (m_sheet)
            setSheet(nullptr);
        else if (m_coordination.sheetFor && m_document)
            setSheet(m_coordination.sheetFor(*m_document));
        return;
    case Plan::hidden:
        return;
    }
}

void NativeShareToolbarButton::takeRequest()
{
    // Nothing is taken while the button is not shown (collaboration off).
    if (plan() == Plan::hidden || m_sheet || !m_document || !m_document->sharedWindow())
        return;
    if (m_coordination.requests && m_coordination.requests->take(m_document->model().id) && m_coordination.sheetFor)
        setSheet(m_coordination.sheetFor(*m_document));
}

void NativeShareToolbarButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    takeRequest();
}

void NativeShareToolbarButton::setSheet(std::shared_ptr<NativeShareSheetController> sheet)
{
    if (m_popover) {
        auto* old = static_cast<SharePopover*>(m_popover);
        m_popover = nullptr;
        m_view = nullptr;
        old->forget();
        old->close();
    }
    m_sheet = std::move(sheet);
    m_button->setActive(m_sheet != nullptr);
    if (!m_sheet)
        return;
    auto* popover = new SharePopover(
        [this] {
            // Dismissed by a click outside it, or closed.
            m_popover = nullptr;
            m_view = nullptr;
            m_sheet.reset();
            m_button->setActive(false);
        },
        m_button, this);
    m_view = new ShareSheetView(
        m_sheet, [this] { setSheet(nullptr); }, popover);
    popover->layout()->addWidget(m_view);
    m_popover = popover;
    popover->resize(popover->sizeHint());
    // Under the button, and kept on the screen when the button stands near its right edge.
    QPoint at = m_button->mapToGlobal(QPoint(0, m_button->height()));
    if (const QScreen* screen = m_button->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - popover->width())));
    }
    popover->move(at);
    popover->show();
    popover->activateWindow();
}
