/*
 * Builds the side panel's tabs, close button, pane area and draggable edge, and keeps them in step
 * with the pane and width that the window holds behind the bindings. A click or drag writes
 * through a binding's set, then refresh() reads the values back through get and lays the panel out
 * from them. The panel keeps no copy of either value, so it shows what the window holds even if a
 * setter alters what was written. Without a get, reads fall back to no pane or the default width;
 * without a set, the write is skipped.
 */
#include "navigator/DocumentSidePanel.h"

#include "icons/SystemSymbol.h"
#include "navigator/AccessibleRoles.h"
#include "navigator/InspectorStyle.h"
#include "navigator/PlayingIndicator.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// One tab: symbol, title and (on Listen) the playing indicator, 28 points high, with the selection
// highlight behind it when selected. A click always chooses its pane; tabs never close the panel.
class SidePanelTab : public QAbstractButton {
public:
    SidePanelTab(const QString& title, const QString& symbol, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        // This comes before the text and the accessible name are set, because the role has to be
        // in place before the tab's first accessible interface is made.
        AccessibleRoles::markTab(*this);
        setText(title);
        setAccessibleName(title);
        setFixedHeight(28);
        setCursor(Qt::ArrowCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 10, 0);
        layout->setSpacing(6);
        m_icon = new QLabel(this);
        m_icon->setFixedSize(12, 12);
        m_title = new QLabel(title, this);
        layout->addWidget(m_icon);
        layout->addWidget(m_title);
        // Presses over the icon or the title pass through to the tab, which is the button that
        // reports the click.
        for (QWidget* part : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSelected(false);
    }

    void addIndicator(PlayingIndicator* indicator)
    {
        indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The cast holds because the constructor gives the tab a QHBoxLayout.
        static_cast<QHBoxLayout*>(layout())->addWidget(indicator);
    }

    bool isSelected() const { return m_selected; }
    // Renders the icon anew and rewrites the label's font and palette, as none of them follows the
    // checked state by itself. A repeated call with the same value restyles the tab but emits no
    // toggled, so screen readers hear real changes only.
    void setSelected(bool selected)
    {
        m_selected = selected;
        // setChecked does nothing on a button that is not checkable, so this has to come first.
        setCheckable(true);
        setChecked(selected); // the selected trait for accessibility
        const QColor color = selected ? InspectorStyle::primary(*this) : InspectorStyle::secondary(*this);
        m_icon->setPixmap(SystemSymbol::pixmap(m_symbol, QSize(12, 12), color, devicePixelRatioF()));
        m_title->setFont(
            InspectorStyle::font(InspectorStyle::TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal));
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, color);
        m_title->setPalette(palette);
        update();
    }

protected:
    // A click on a checkable button would otherwise flip its checked state before clicked is
    // emitted, leaving it out of step with m_selected until the next refresh.
    void nextCheckState() override {} // the window decides what is selected
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(highlight, InspectorStyle::quaternary(*this));
    }

private:
    QString m_symbol;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    bool m_selected = false;
};

// The panel's leading edge: a separator line with a wider invisible strip over it that shows the
// horizontal-resize cursor and takes the drag.
class DocumentSidePanel::ResizeHandle : public QWidget {
public:
    static constexpr int hitWidth = 5; // the line and 4 points over the panel

    explicit ResizeHandle(DocumentSidePanel& panel)
        : QWidget(&panel)
        , m_panel(panel)
    {
        setCursor(Qt::SizeHorCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Only the first column is painted; the other four stay clear and let the panel show
        // through.
        painter.fillRect(QRect(0, 0, 1, height()), InspectorStyle::separator(*this));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates are needed because the handle moves with the edge during a drag,
        // which would shift local positions under a still pointer.
        m_pressX = event->globalPosition().x();
        m_dragging = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressX)
            return;
        const double travel = event->globalPosition().x() - *m_pressX;
        // The drag starts once the pointer has moved a point.
        if (!m_dragging && std::abs(travel) < 1)
            return;
        m_dragging = true;
        // Travel counts from the press, not from the last move: pressed at 900 and now at 880, the
        // pointer sends -20, whatever earlier moves sent.
        m_panel.dragEdge(travel);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressX.reset();
        // A press released without enough movement never called dragEdge, so there is no drag to
        // end.
        if (std::exchange(m_dragging, false))
            m_panel.endEdgeDrag();
    }

private:
    DocumentSidePanel& m_panel;
    std::optional<double> m_pressX;
    bool m_dragging = false;
};

// Either view may be null. A given view is reparented into the pane area, so the panel then owns
// it; the members that refer to the views are QPointers and turn null if a view is destroyed
// elsewhere.
DocumentSidePanel::DocumentSidePanel(SidePanelBinding<std::optional<InspectorPane>> pane,
                                     SidePanelBinding<double> width, bool isListening, bool showsAnalysis,
                                     QWidget* analysis, QWidget* listen, QWidget* parent)
    : QWidget(parent)
    , m_pane(std::move(pane))
    , m_width(std::move(width))
    , m_isListening(isListening)
    , m_showsAnalysis(showsAnalysis)
    , m_analysis(analysis)
    , m_listen(listen)
{
    m_column = new QWidget(this);
    m_column->setAutoFillBackground(true);
    QPalette columnPalette = m_column->palette();
    columnPalette.setColor(QPalette::Window, InspectorStyle::windowBackground(*this));
    m_column->setPalette(columnPalette);

    auto* bar = InspectorStyle::makeBar(*this, m_column);
    bar->setFixedHeight(37);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 0, 10, 0);
    barLayout->setSpacing(4);
    // The panes' tabs: a list of tabs to screen readers, apart from the close button beside them.
    auto* tabs = new QWidget(bar);
    AccessibleRoles::markTabList(*tabs);
    tabs->setAccessibleName(QStringLiteral("Side panel"));
    auto* tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(4);
    // m_analysisTab stays null when Analysis is not offered, so its users have to check it; the
    // Listen tab always exists.
    if (m_showsAnalysis) {
        m_analysisTab = new SidePanelTab(QStringLiteral("Analysis"), QStringLiteral("text.magnifyingglass"), tabs);
        tabsLayout->addWidget(m_analysisTab);
        connect(m_analysisTab, &QAbstractButton::clicked, this, [this] { choose(InspectorPane::Analysis); });
    }
    m_listenTab = new SidePanelTab(QStringLiteral("Listen"), QStringLiteral("headphones"), tabs);
    m_indicator = new PlayingIndicator(m_listenTab);
    m_listenTab->addIndicator(m_indicator);
    tabsLayout->addWidget(m_listenTab);
    barLayout->addWidget(tabs);
    connect(m_listenTab, &QAbstractButton::clicked, this, [this] { choose(InspectorPane::Listen); });
    barLayout->addStretch(1);
    barLayout->addSpacing(8);
    m_close = new QToolButton(bar);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(24, 24);
    m_close->setIconSize(QSize(11, 11));
    m_close->setIcon(SystemSymbol::icon(QStringLiteral("xmark")));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    barLayout->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, [this] { choose(std::nullopt); });

    auto* divider = new QFrame(m_column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);

    m_paneArea = new QWidget(m_column);
    auto* paneLayout = new QVBoxLayout(m_paneArea);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    for (QWidget* view : {analysis, listen}) {
        if (view) {
            // setParent hides the view; the refresh() at the end of the constructor decides which
            // one becomes visible.
            view->setParent(m_paneArea);
            // The pane takes the whole height below the tabs: a pane that scrolls (Analysis) would otherwise
            // stop at its own small size hint and cut its findings above empty space.
            paneLayout->addWidget(view, 1);
        }
    }

    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(bar);
    columnLayout->addWidget(divider);
    columnLayout->addWidget(m_paneArea, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 0, 0, 0); // the edge's line
    layout->setSpacing(0);
    layout->addWidget(m_column);

    m_handle = new ResizeHandle(*this);
    m_handle->raise();
    // This comes last because it uses the column, the tabs, the indicator and the handle made
    // above.
    refresh();
}

DocumentSidePanel::~DocumentSidePanel() = default;

double DocumentSidePanel::readWidth(const Defaults& defaults)
{
    const std::optional<double> stored = defaults.doubleValue(QString::fromLatin1(widthKey));
    // std::clamp would hand a NaN straight through, so numbers that are not finite take the
    // default. Finite ones are limited: 600 reads as 520 and 100 as 290.
    if (!stored || !std::isfinite(*stored))
        return defaultWidth;
    return std::clamp(*stored, minimumWidth, maximumWidth);
}

void DocumentSidePanel::storeWidth(Defaults& defaults, double width)
{
    defaults.setDouble(QString::fromLatin1(widthKey), width);
}

InspectorPane DocumentSidePanel::shownPane(std::optional<InspectorPane> pane, bool showsAnalysis)
{
    // An empty optional equals neither pane. With Analysis offered, no choice therefore gives
    // Analysis; without it, even a chosen Analysis gives Listen.
    return pane == InspectorPane::Listen || !showsAnalysis ? InspectorPane::Listen : InspectorPane::Analysis;
}

bool DocumentSidePanel::showsPlayingIndicator(bool isListening, std::optional<InspectorPane> pane)
{
    // No chosen pane also differs from Listen, so the indicator shows then too.
    return isListening && pane != InspectorPane::Listen;
}

void DocumentSidePanel::refresh()
{
    const std::optional<InspectorPane> pane = m_pane.get ? m_pane.get() : std::nullopt;
    const double width = m_width.get ? m_width.get() : defaultWidth;
    // Column and panel are fixed from the same rounded width, the panel one point wider for the
    // edge's line in the layout's left margin: 340 gives a column of 340 and a panel of 341.
    m_column->setFixedWidth(int(std::lround(width)));
    setFixedWidth(int(std::lround(width)) + 1);
    // The tabs follow the chosen pane itself, while the views below follow shownPane(). With no
    // pane chosen, neither tab is highlighted though a view can still be visible.
    if (m_analysisTab)
        m_analysisTab->setSelected(pane == InspectorPane::Analysis);
    m_listenTab->setSelected(pane == InspectorPane::Listen);
    m_indicator->setVisible(showsPlayingIndicator(m_isListening, pane));

    // Only the shown pane is in view; both views stay with the window.
    const InspectorPane shown = shownPane(pane, m_showsAnalysis);
    if (m_analysis)
        m_analysis->setVisible(shown == InspectorPane::Analysis);
    if (m_listen)
        m_listen->setVisible(shown == InspectorPane::Listen);
    m_handle->setGeometry(0, 0, ResizeHandle::hitWidth, height());
    m_handle->raise();
}

void DocumentSidePanel::setListening(bool listening)
{
    if (listening == m_isListening)
        return;
    m_isListening = listening;
    refresh();
}

void DocumentSidePanel::setReduceMotion(bool reduce)
{
    m_indicator->setReduceMotion(reduce);
}

QAbstractButton* DocumentSidePanel::analysisTab() const
{
    return m_analysisTab;
}

QAbstractButton* DocumentSidePanel::listenTab() const
{
    return m_listenTab;
}

QWidget* DocumentSidePanel::shownPaneView() const
{
    return shownPane(m_pane.get ? m_pane.get() : std::nullopt, m_showsAnalysis) == InspectorPane::Listen
        ? m_listen.data()
        : m_analysis.data();
}

// The write comes first so that refresh() reads the new pane. An empty pane, from the close
// button, only tells the window that nothing is chosen; no code here hides the panel.
void DocumentSidePanel::choose(std::optional<InspectorPane> pane)
{
    if (m_pane.set)
        m_pane.set(pane);
    refresh();
}

void DocumentSidePanel::dragEdge(double translation)
{
    // The width is read anew at each step, so it already includes the drag's earlier steps, while
    // the translation still counts from the press.
    const double current = m_width.get ? m_width.get() : defaultWidth;
    const double width = m_resize.dragChanged(current, translation);
    if (m_width.set)
        m_width.set(width);
    refresh();
}

// Writes no width, as the last dragEdge has already done so.
void DocumentSidePanel::endEdgeDrag()
{
    m_resize.dragEnded();
}

void DocumentSidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The handle is in no layout, so its height has to follow the panel's by hand.
    m_handle->setGeometry(0, 0, ResizeHandle::hitWidth, height());
}
