/*
 * Shows a sprint as a status bar button with a popover below or above it. The session is the one
 * source: its changed() signal redraws the button and, while the popover is open, rebuilds the
 * popover's content for the current phase. Clicks in that content call the session, whose signal
 * then brings the new state back here. While the popover is open this object also filters the
 * whole application's events, so that a press elsewhere can close it.
 */
#include "stats/sprint/WritingSprintStatusControl.h"

#include "stats/sprint/NativeStatusBarButtonStyle.h"
#include "stats/sprint/WritingSprintSession.h"

#include "icons/SystemSymbol.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Sizes are multiples of the label's own font: a 10-point font with scale 1.2 gives 12 points.
// Plain text keeps a value from being read as markup.
QLabel* scaledLabel(const QString& value, QWidget* parent, double scale = 1.0, int weight = QFont::Normal,
                    bool secondary = false)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// With an empty title the button shows only its symbol, so the caller has to give it an accessible
// name.
QPushButton* iconButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(SystemSymbol::icon(symbol), title, parent);
    return button;
}

QWidget* countsGrid(const WritingSprintStats& stats, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(8);
    const struct {
        const char16_t* name;
        int value;
    } figures[] = {
        {u"Words", stats.words}, {u"Scenes", stats.scenes}, {u"Pages", stats.pages}, {u"Lines", stats.lines}};
    // The bound must match the number of figures above.
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        QLabel* number = scaledLabel(QString::number(std::max(figures[i].value, 0)), grid, 1.2, QFont::DemiBold);
        number->setAlignment(Qt::AlignCenter);
        QLabel* name = scaledLabel(QString::fromUtf16(figures[i].name), grid, 0.8, QFont::Normal, true);
        name->setAlignment(Qt::AlignCenter);
        cell->addWidget(number);
        cell->addWidget(name);
        // Two columns, filled row by row: Words (0) and Scenes (1) on row 0, Pages (2) and Lines
        // (3) on row 1.
        layout->addLayout(cell, i / 2, i % 2);
    }
    return grid;
}

} // namespace

WritingSprintStatusControl::WritingSprintStatusControl(WritingSprintSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_button(new NativeStatusBarButton(this))
    , m_popover(new QFrame(this, Qt::Tool | Qt::FramelessWindowHint))
    , m_popoverLayout(new QVBoxLayout(m_popover))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setIcon(SystemSymbol::icon(u"stopwatch"_s));
    m_button->setIconSize({17, 17});
    // Not a Qt popup: a popup grabs the pointer and eats the click that closes it, when a click in the
    // text must also place the caret there. The filters below dismiss it instead.
    m_popover->setFrameShape(QFrame::StyledPanel);
    // Lets eventFilter() see the popover's own Escape and Hide events.
    m_popover->installEventFilter(this);
    m_popover->setFixedWidth(310);
    m_popoverLayout->setContentsMargins(16, 16, 16, 16);
    connect(m_button, &QPushButton::clicked, this, [this] { setShowsPopover(!showsPopover()); });
    // A closed popover keeps its old content, since setShowsPopover() rebuilds it before opening.
    connect(&m_session, &WritingSprintSession::changed, this, [this] {
        refresh();
        if (showsPopover())
            rebuildPopover();
    });
    // No changed() has come yet, so the button gets its first text, tool tip and accessible name
    // here.
    refresh();
}

QString WritingSprintStatusControl::triggerLabel() const
{
    switch (m_session.phase()) {
    case WritingSprintPhase::idle:
        return u"Start a writing sprint"_s;
    case WritingSprintPhase::active:
        return u"Writing sprint, "_s + WritingSprintSession::countdownText(m_session.remainingSeconds())
            + u" remaining"_s;
    case WritingSprintPhase::complete:
        return u"Writing sprint complete"_s;
    }
    return {};
}

bool WritingSprintStatusControl::showsPopover() const
{
    return m_popover->isVisible();
}

// Closing while closed does nothing, which matters because one mouse press can queue several
// closes. Opening while open rebuilds the popover and places it anew.
void WritingSprintStatusControl::setShowsPopover(bool shows)
{
    if (!shows) {
        if (!m_popover->isVisible())
            return;
        qApp->removeEventFilter(this);
        // Read before hide(), which ends the popover's time as the active window. If another
        // window already has the keyboard, that window keeps it.
        const bool wasActive = m_popover->isActiveWindow();
        m_popover->hide();
        // The keyboard goes back to the script, as it does when a popup closes.
        if (wasActive)
            window()->activateWindow();
        return;
    }
    // Content and size come first, because the position below is worked out from the popover's
    // width and height.
    rebuildPopover();
    m_popover->adjustSize();
    // Centred under the button: for a button 60 wide, the popover of 310 starts at 30 - 155, which
    // is 125 to the left of the button's left edge.
    QPoint at = m_button->mapToGlobal(QPoint(m_button->width() / 2 - m_popover->width() / 2, m_button->height()));
    // Below the button where it fits; above it on a status bar at the bottom of the screen.
    if (const QScreen* screen = m_button->screen()) {
        const QRect available = screen->availableGeometry();
        if (at.y() + m_popover->height() > available.bottom())
            at.setY(m_button->mapToGlobal(QPoint(0, 0)).y() - m_popover->height());
        // Keeps the popover within the screen's width: where the available area runs from 0 to
        // 1439, the largest x is 1439 - 310 = 1129. The inner max covers an area narrower than the
        // popover, since std::clamp needs an upper bound that is not below the lower one.
        at.setX(
            std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - m_popover->width())));
    }
    m_popover->move(at);
    // Tested before show(); afterwards the popover is visible and the filter would not be
    // installed.
    if (!m_popover->isVisible())
        qApp->installEventFilter(this);
    m_popover->show();
}

// Runs for the popover's events and, while it is open, for those of every object in the
// application, so `watched` has to be checked before an event is taken as the popover's own.
bool WritingSprintStatusControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popover && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        setShowsPopover(false);
        return true;
    }
    // Covers a hide that did not come through setShowsPopover(). After one that did, the filter is
    // already gone and this second removal does nothing.
    if (watched == m_popover && event->type() == QEvent::Hide)
        qApp->removeEventFilter(this);
    // A press anywhere else dismisses the popover and goes on to where it was aimed; one on the
    // button is left to the button, which toggles it.
    if (event->type() == QEvent::MouseButtonPress && m_popover->isVisible()) {
        // Global coordinates, because the press may be aimed at any widget. The popover is a
        // window of its own, so its geometry() is global too.
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool inPopover = m_popover->geometry().contains(at);
        // Closing on a press on the button would let the click that follows find the popover
        // closed and open it again. A press elsewhere can pass the application filter more than
        // once, on its way through window and widgets; each passing queues a close, and those
        // after the first find the popover hidden.
        const bool onButton = QRect(m_button->mapToGlobal(QPoint(0, 0)), m_button->size()).contains(at);
        // After the press has gone where it was aimed: closing moves the keyboard, which must not
        // happen under the press.
        if (!inPopover && !onButton)
            QMetaObject::invokeMethod(
                this, [this] { setShowsPopover(false); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void WritingSprintStatusControl::refresh()
{
    const bool active = m_session.phase() == WritingSprintPhase::active;
    m_button->setText(active ? WritingSprintSession::countdownText(m_session.remainingSeconds()) : QString());
    m_button->setActive(active);
    m_button->setToolTip(triggerLabel());
    // Outside an active sprint the button carries no text, so this name is what a screen reader
    // has to go by.
    m_button->setAccessibleName(triggerLabel());
    // The text comes, goes and changes length, so the layout is told to ask for the button's size
    // again.
    m_button->updateGeometry();
}

void WritingSprintStatusControl::rebuildPopover()
{
    // Everything is built under this one widget, so deleting it removes the last phase's controls,
    // layouts and connections together. On the first call it is null and the delete does nothing.
    delete m_content;
    m_content = new QWidget(m_popover);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const WritingSprintPhase phase = m_session.phase();

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    const QString eyebrow = phase == WritingSprintPhase::idle ? u"Focus timer"_s
        : phase == WritingSprintPhase::active                 ? u"In progress"_s
                                                              : u"Session saved"_s;
    titles->addWidget(scaledLabel(eyebrow.toUpper(), m_content, 0.75, QFont::DemiBold, true));
    titles->addWidget(scaledLabel(phase == WritingSprintPhase::complete ? u"Sprint complete"_s : u"Writing sprint"_s,
                                  m_content, 1.15, QFont::DemiBold));
    if (phase == WritingSprintPhase::idle) {
        QLabel* line =
            scaledLabel(u"Set a small deadline and stay with the page."_s, m_content, 0.9, QFont::Normal, true);
        line->setWordWrap(true);
        titles->addWidget(line);
    }
    header->addLayout(titles);
    header->addStretch(1);
    auto* close = new QPushButton(SystemSymbol::icon(u"xmark"_s), QString(), m_content);
    close->setFlat(true);
    close->setToolTip(u"Close writing sprint"_s);
    close->setAccessibleName(u"Close writing sprint"_s);
    connect(close, &QPushButton::clicked, this, [this] { setShowsPopover(false); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    if (phase == WritingSprintPhase::idle) {
        column->addWidget(scaledLabel(u"Duration"_s, m_content, 0.9, QFont::DemiBold));
        auto* row = new QHBoxLayout;
        auto* minus = iconButton(u"minus"_s, {}, m_content);
        minus->setAccessibleName(u"minus"_s);
        auto* plus = iconButton(u"plus"_s, {}, m_content);
        plus->setAccessibleName(u"plus"_s);
        // Both steps read the duration at the click and leave the limits to the session: from 5,
        // minus asks for 0 and the session stores 1, from where plus gives 6. The number on show
        // changes through the rebuild that changed() sets off.
        connect(minus, &QPushButton::clicked, this,
                [this] { m_session.setDurationMinutes(m_session.durationMinutes() - 5); });
        connect(plus, &QPushButton::clicked, this,
                [this] { m_session.setDurationMinutes(m_session.durationMinutes() + 5); });
        row->addWidget(minus);
        row->addStretch(1);
        row->addWidget(scaledLabel(u"%1 min"_s.arg(m_session.durationMinutes()), m_content, 1.3, QFont::DemiBold));
        row->addStretch(1);
        row->addWidget(plus);
        column->addLayout(row);
        auto* presets = new QHBoxLayout;
        presets->setSpacing(6);
        for (int minutes : {10, 25, 45}) {
            auto* preset = new QPushButton(u"%1 min"_s.arg(minutes), m_content);
            // Only an exact match is marked: after a step from 25 to 30, no preset is.
            const bool chosen = m_session.durationMinutes() == minutes;
            preset->setProperty("accentTinted", chosen);
            preset->setStyleSheet(
                chosen ? u"QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                         " border-radius: 5px; padding: 4px 10px; }"_s
                       : u"QPushButton { background: rgba(128, 128, 128, 89); border-radius: 5px;"
                         " padding: 4px 10px; }"_s);
            connect(preset, &QPushButton::clicked, this, [this, minutes] { m_session.setDurationMinutes(minutes); });
            presets->addWidget(preset);
        }
        presets->addStretch(1);
        column->addLayout(presets);
        auto* vomit = new QCheckBox(u"Vomit Mode"_s, m_content);
        vomit->setIcon(SystemSymbol::icon(u"lock.fill"_s));
        // Set before toggled is connected. Otherwise restoring a checked box would call the
        // session, whose changed() would rebuild an open popover in the middle of this build.
        vomit->setChecked(m_session.vomitModeEnabled());
        connect(vomit, &QCheckBox::toggled, this, [this](bool on) { m_session.setVomitModeEnabled(on); });
        column->addWidget(vomit);
        column->addWidget(scaledLabel(u"Disables delete, cut, and undo until the sprint ends."_s, m_content, 0.75,
                                      QFont::Normal, true));
        auto* start = iconButton(u"timer"_s, u"Start %1-minute sprint"_s.arg(m_session.durationMinutes()), m_content);
        start->setDefault(true);
        // m_stats is read at the click, so the baseline is the latest count given to setStats(),
        // not the one from when this form was built.
        connect(start, &QPushButton::clicked, this, [this] { m_session.start(m_stats); });
        column->addWidget(start);
    } else if (phase == WritingSprintPhase::active) {
        QLabel* countdown = scaledLabel(WritingSprintSession::countdownText(m_session.remainingSeconds()), m_content,
                                        2.6, QFont::DemiBold);
        countdown->setAlignment(Qt::AlignCenter);
        column->addWidget(countdown);
        QLabel* mode = m_session.isVomitModeActive()
            ? scaledLabel(u"Vomit Mode"_s, m_content, 0.9, QFont::DemiBold)
            : scaledLabel(u"Keep moving. Edit later."_s, m_content, 0.9, QFont::Normal, true);
        mode->setAlignment(Qt::AlignCenter);
        if (m_session.isVomitModeActive())
            mode->setStyleSheet(u"color: palette(highlight);"_s);
        column->addWidget(mode);
        // These are the counts added since the start, not the script's totals; the session does
        // the subtraction.
        column->addWidget(countsGrid(m_session.displayedStats(), m_content));
        auto* end = iconButton(u"stop.fill"_s, u"End sprint early"_s, m_content);
        // An early end takes the same path as a countdown that runs out, so the counts so far
        // become the result.
        connect(end, &QPushButton::clicked, this, [this] { m_session.finish(); });
        column->addWidget(end);
    } else {
        QLabel* nice = scaledLabel(u"Nice work"_s, m_content, 1.0, QFont::DemiBold);
        nice->setAlignment(Qt::AlignCenter);
        nice->setStyleSheet(u"color: palette(highlight);"_s);
        column->addWidget(nice);
        column->addWidget(countsGrid(m_session.displayedStats(), m_content));
        auto* again = iconButton(u"arrow.counterclockwise"_s, u"Start another sprint"_s, m_content);
        again->setDefault(true);
        // Leads back to the idle form with the chosen length kept; the next sprint begins only
        // with that form's start button.
        connect(again, &QPushButton::clicked, this, [this] { m_session.reset(); });
        column->addWidget(again);
    }
    m_popoverLayout->addWidget(m_content);
    // A child added to a window that is already on screen stays hidden until it is shown.
    m_content->show();
    // The phases differ in height, so the popover is fitted to the new content.
    m_popover->adjustSize();
}
