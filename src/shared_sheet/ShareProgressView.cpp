/*
 * Draws the dimmed layer and the centred panel that report a first share. The document holds the
 * state: its changed signal runs refresh(), which reads the share progress and shows, fills or
 * hides the view. While sharing runs there is a spinner and no button; otherwise the panel shows a
 * message with Close and sometimes Unlock. Close clears the progress in the document and leaves
 * the hiding to the next refresh(). placePanel() must follow a change of text or size, because the
 * panel is positioned by hand and not by a layout.
 */
#include "shared_sheet/ShareProgressView.h"

#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"
#include "shared_sheet/ShareSheetStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace ShareSheetStyle;

namespace {

constexpr int PanelWidth = 400;

// The small indeterminate spinner.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        // Twelve steps of 80 ms make one turn in 960 ms.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    // The timer runs just while the spinner is shown, so a hidden one causes no repaints.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor color = palette().color(QPalette::WindowText);
            // The brightest spoke is the one just behind m_step. At step 3, spoke 2 gives 11 and
            // full opacity, while spoke 3 gives 0 and 0.15. Adding 12 keeps the left side of %
            // from going negative, as for spoke 0 at step 11.
            color.setAlphaF(0.15 + 0.85 * double((i + 12 - m_step) % 12) / 11.0);
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            // The spoke ends at 7 and its round cap adds 0.8, which stays inside the 8-pixel half
            // width.
            painter.drawLine(QPointF(0, 3.5), QPointF(0, 7));
            // Twelve turns of 30 degrees make a full circle; a different number of spokes needs a
            // different angle here and a new modulus above.
            painter.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

ShareProgressView::ShareProgressView(ScreenplayDocument& document, Encryption encryption, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_encryption(std::move(encryption))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Sharing"));
    auto* panel = new ShareSheetPanel(this);
    QColor material = palette().color(QPalette::Window);
    panel->setLook(material, separator(*this), 1, 10);
    panel->setFixedWidth(PanelWidth);
    panel->setAccessibleName(QStringLiteral("Sharing"));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setColor(QColor(0, 0, 0, int(0.22 * 255)));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    panel->setGraphicsEffect(shadow);
    m_panel = panel;

    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(18, 18, 18, 18);
    head->setSpacing(12);
    auto* icon = new ShareSheetPanel(panel);
    icon->setFixedSize(30, 30);
    icon->setLook(secondary(*this, 0.12 / 0.55), Qt::transparent, 1, 6);
    auto* iconLayout = new QHBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(icon);
    iconLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_symbol = new QLabel(icon);
    m_symbol->setPixmap(
        SystemSymbol::pixmap(QStringLiteral("person.2"), QSize(13, 13), secondary(*this), devicePixelRatioF()));
    iconLayout->addWidget(m_symbol, 0, Qt::AlignCenter);
    head->addWidget(icon, 0, Qt::AlignTop);
    m_text = new QLabel(panel);
    // The message is shown literally, even if it contains something that looks like markup.
    m_text->setTextFormat(Qt::PlainText);
    // As high as the icon tile, so a single line sits level with the icon's middle.
    m_text->setMinimumHeight(30);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->addWidget(m_text, 1);
    stack->addLayout(head);

    m_divider = divider(panel);
    stack->addWidget(m_divider);
    m_buttons = new QWidget(panel);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(8);
    row->addStretch(1);
    m_unlock = new QPushButton(QStringLiteral("Unlock"), m_buttons);
    m_close = new QPushButton(QStringLiteral("Close"), m_buttons);
    m_close->setDefault(true);
    row->addWidget(m_unlock);
    row->addWidget(m_close);
    stack->addWidget(m_buttons);

    // Unlock leaves the message up; it just calls the callback, which may be empty.
    connect(m_unlock, &QPushButton::clicked, this, [this] {
        if (m_encryption.presentUnlock)
            m_encryption.presentUnlock();
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The document may be destroyed before this view, which the QPointer turns into null.
        if (m_document)
            m_document->freezes().setShareProgress(std::nullopt);
    });
    connect(&document, &ScreenplayDocument::changed, this, &ShareProgressView::refresh);
    // Covers a share that was already under way when the view was created, since no signal would
    // announce it.
    refresh();
}

void ShareProgressView::refresh()
{
    const std::optional<NativeShareProgress> progress =
        m_document ? m_document->freezes().shareProgress() : std::nullopt;
    // A document that is gone counts as no progress, so the view hides.
    setVisible(progress.has_value());
    if (!progress)
        return;
    // Siblings added to the workspace later would otherwise lie above the dimmed layer.
    raise();
    const bool sharing = progress->kind == NativeShareProgress::Kind::Sharing;
    m_spinner->setVisible(sharing);
    m_symbol->setVisible(!sharing);
    m_text->setWordWrap(!sharing);
    m_text->setFont(sharing ? ShareSheetStyle::font(*this, 14, QFont::DemiBold)
                            : ShareSheetStyle::font(*this, 12.5, QFont::Medium));
    m_text->setText(sharing ? QStringLiteral("Sharing this script") : progress->message);
    m_divider->setVisible(!sharing);
    m_buttons->setVisible(!sharing);
    // Read when drawn, not watched: the button comes and goes with the next redraw.
    m_unlock->setVisible(!sharing && progress->action == NativeShareProgress::Action::encryption && m_encryption.locked
                         && m_encryption.locked());
    // Takes the focus from the script beneath, so typing doesn't reach it while the message is up.
    // This is repeated at each refresh with a message.
    if (!sharing)
        m_close->setFocus();
    m_panel->adjustSize();
    placePanel();
}

void ShareProgressView::placePanel()
{
    QLayout* layout = m_panel->layout();
    // A wrapped message gets taller as it breaks into more lines, so the height is asked for at
    // the fixed width. The plain size hint doesn't take that width into account.
    const QSize size(PanelWidth,
                     layout->hasHeightForWidth() ? layout->totalHeightForWidth(PanelWidth)
                                                 : m_panel->sizeHint().height());
    // In a view of 1000 by 600, a panel 120 high lands at 300, 240. A view narrower than 400 gives
    // a negative x and cuts the panel evenly on both sides.
    m_panel->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ShareProgressView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void ShareProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.28 * 255)));
}

// Accepting stops the event from travelling on to the parent. Clicks that the panel's children
// leave unhandled end here as well.
void ShareProgressView::mousePressEvent(QMouseEvent* event)
{
    // The dimmed area takes every click and does nothing with it.
    event->accept();
}

void ShareProgressView::keyPressEvent(QKeyEvent* event)
{
    // Return closes a message even when the focus is on the view itself. While sharing runs the
    // buttons are hidden, so the key can't dismiss the progress.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_buttons->isVisible()) {
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
