/*
 * Holds the toolbar's menu pickers for view mode, element type and display options, and a zoom
 * slider. Each picker builds a complete description of its button and menu from the session, hands
 * it to a pop-up container, and does so again whenever the session signals a change. Choices go
 * back through a callback that changes the session, so the menu's marks follow the session and not
 * the click. The slider stands apart from the session: it works in whole units, takes over
 * left-button dragging from QSlider and reports zoom values through a function, staying silent
 * when code sets it.
 */
#include "window/NativeEditorPickers.h"

#include "window/NativeToolbarActionLabel.h"

#include "editor/NativeEditorConfiguration.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Presentation = NativePopUpMenuButton::Presentation;

// Serves both as the menu entry's text and, for the current mode, as the button's accessibility
// value.
QString modeTitle(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal:
        return u"Script – Normal View"_s;
    case NativeEditorViewMode::Page:
        return u"Script – Page View"_s;
    case NativeEditorViewMode::Speed:
        return u"Script – Speed View"_s;
    case NativeEditorViewMode::BeatBoard:
        return u"Beat Board"_s;
    }
    return {};
}

// Used for the menu entry and, for the current mode, for the button itself, so the toolbar shows
// which view is on.
QString modeSymbol(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal:
        return u"text.alignleft"_s;
    case NativeEditorViewMode::Page:
        return u"doc.text"_s;
    case NativeEditorViewMode::Speed:
        return u"text.justify.left"_s;
    case NativeEditorViewMode::BeatBoard:
        return u"rectangle.grid.2x2"_s;
    }
    return {};
}

// A picker's button fills the picker.
NativePopUpContainer* fillWith(QWidget* picker, Presentation presentation)
{
    // The picker is the parent and so owns the container; the pointer returned is for updating it.
    auto* container = new NativePopUpContainer(presentation, picker);
    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    if (presentation == Presentation::Toolbar) {
        // The face puts its symbol 2 points below its top and its title 2 above its bottom; in a frame 4
        // points shorter than the toolbar's buttons, centred beside them, both stand where theirs do
        // (their symbol and title are centred together), so every title of the toolbar is on one line.
        container->setFixedHeight(NativeToolbarActionLabel::buttonHeight - 4);
        // Centring keeps the container at its fixed height; without an alignment the layout would
        // manage it as filling the cell.
        layout->addWidget(container, 0, Qt::AlignVCenter);
    } else {
        layout->addWidget(container);
    }
    return container;
}

} // namespace

// ---- View mode

NativeViewModePicker::NativeViewModePicker(ScreenplayEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    // The button has no size of its own: the toolbar gives it that of its other items.
    setFixedSize(56, 38);
    m_container = fillWith(this, Presentation::Toolbar);
    connect(&session, &ScreenplayEditorSession::viewModeChanged, this, &NativeViewModePicker::refresh);
    refresh();
}

void NativeViewModePicker::setAllowsBeatBoard(bool allows)
{
    // An unchanged answer does not rebuild the menu.
    if (allows == m_allowsBeatBoard)
        return;
    m_allowsBeatBoard = allows;
    refresh();
}

void NativeViewModePicker::refresh()
{
    // Replaces the whole description, including the callback, which carries the permission it was
    // built with.
    m_container->update(body(m_session, m_allowsBeatBoard));
}

NativePopUpMenuButton NativeViewModePicker::body(ScreenplayEditorSession& session, bool allowsBeatBoard)
{
    const NativeEditorViewMode current = session.viewMode();
    NativePopUpMenuButton button;
    for (NativeEditorViewMode mode : NativeEditorViewModes::all()) {
        // The mode's raw value is the entry's id, which onSelect turns back into a mode. The last
        // two values are the check mark and whether the entry can be chosen; Beat Board is listed
        // even when it is not allowed, but disabled.
        button.entries.append({NativeEditorViewModes::rawValue(mode), modeTitle(mode), modeSymbol(mode),
                               mode == current, mode != NativeEditorViewMode::BeatBoard || allowsBeatBoard});
    }
    button.entries.append({u"scene-view"_s, u"Scene View"_s, u"list.bullet.rectangle"_s, false, false});
    button.entries.append({u"index-cards-script"_s, u"Index Cards – Script"_s, u"rectangle.grid.2x2"_s, false, false});
    button.entries.append({u"index-cards-summary"_s, u"Index Cards – Summary"_s, u"square.grid.2x2"_s, false, false});
    button.title = u"Views"_s;
    button.systemImage = modeSymbol(current);
    button.accessibilityLabel = u"Views"_s;
    button.accessibilityValue = modeTitle(current);
    button.presentation = Presentation::Toolbar;
    // The callback is stored in the container, so it holds a guarded pointer and not the
    // reference, in case the session goes first.
    QPointer<ScreenplayEditorSession> target(&session);
    button.onSelect = [target, allowsBeatBoard](const QString& id) {
        const std::optional<NativeEditorViewMode> mode = NativeEditorViewModes::fromRawValue(id);
        // An id that names no mode is ignored, and the Beat Board rule is applied again here,
        // apart from the entry's disabled look.
        if (!target || !mode || (*mode == NativeEditorViewMode::BeatBoard && !allowsBeatBoard))
            return;
        target->setViewMode(*mode);
    };
    return button;
}

// ---- Element

NativeElementPicker::NativeElementPicker(ScreenplayEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setFixedSize(116, 38);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    // With its twin at the end of the column, this stretch keeps button and caption together in
    // the middle of the height.
    stack->addStretch();
    m_container = new NativePopUpContainer(Presentation::Element, this);
    m_container->setFixedSize(116, 20);
    stack->addWidget(m_container, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(u"Elements"_s, this);
    QFont small = caption->font();
    small.setPixelSize(10);
    caption->setFont(small);
    QPalette colors = caption->palette();
    QColor secondary = colors.color(QPalette::WindowText);
    secondary.setAlphaF(0.55);
    colors.setColor(QPalette::WindowText, secondary);
    caption->setPalette(colors);
    caption->setAlignment(Qt::AlignCenter);
    stack->addWidget(caption, 0, Qt::AlignHCenter);
    stack->addStretch();
    connect(&session, &ScreenplayEditorSession::selectedElementChanged, this, &NativeElementPicker::refresh);
    refresh();
}

void NativeElementPicker::refresh()
{
    m_container->update(body(m_session));
}

QString NativeElementPicker::selectedLabel(const ElementTypeWord& selectedElementType)
{
    // A type with no option in the configuration reads "General", so the button is never without a
    // title.
    if (const auto option = NativeEditorConfiguration::elementOption(selectedElementType.value()))
        return option->label;
    return u"General"_s;
}

NativePopUpMenuButton NativeElementPicker::body(ScreenplayEditorSession& session)
{
    // Passes the session along as the target for choices; the overload needs only the type to
    // build the menu.
    return body(session.selectedElementType(), &session);
}

// The session may be null: the menu is then complete, with its check mark and title, but choosing
// an entry does nothing.
NativePopUpMenuButton NativeElementPicker::body(const ElementTypeWord& selected, ScreenplayEditorSession* session)
{
    NativePopUpMenuButton button;
    // The menu names its entries by text: each is the type's stored name, mapped back on a choice.
    for (const ScreenplayElementOption& option : NativeEditorConfiguration::elementOptions())
        button.entries.append(
            {elementTypeName(option.type), option.label, std::nullopt, selected == option.type, true});
    button.title = selectedLabel(selected);
    button.accessibilityLabel = u"Elements"_s;
    button.accessibilityValue = button.title;
    button.presentation = Presentation::Element;
    QPointer<ScreenplayEditorSession> target(session);
    button.onSelect = [target](const QString& type) {
        // Undoes the elementTypeName() that made the entry's id, so the two functions must stay
        // inverse for every listed type.
        if (target)
            target->setElementType(elementTypeFromName(type));
    };
    return button;
}

// ---- Display options

NativeDisplayOptionsPicker::NativeDisplayOptionsPicker(ScreenplayEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setFixedSize(56, 38);
    m_container = fillWith(this, Presentation::Toolbar);
    connect(&session, &ScreenplayEditorSession::displayOptionsChanged, this, &NativeDisplayOptionsPicker::refresh);
    // The four switches are spread over two signals of the session; both lead to the same rebuild.
    connect(&session, &ScreenplayEditorSession::barsChanged, this, &NativeDisplayOptionsPicker::refresh);
    refresh();
}

void NativeDisplayOptionsPicker::refresh()
{
    m_container->update(body(m_session));
}

NativePopUpMenuButton NativeDisplayOptionsPicker::body(ScreenplayEditorSession& session)
{
    NativePopUpMenuButton button;
    // The check marks are the session's values at the moment of building, kept current by
    // refresh().
    button.entries = {
        {u"scene-outline"_s, u"Scene Outline"_s, std::nullopt, session.showsSceneStrip(), true},
        {u"ruler"_s, u"Ruler"_s, std::nullopt, session.showsRuler(), true},
        {u"script-assist"_s, u"Script Assist"_s, std::nullopt, session.scriptAssistEnabled(), true},
        {u"script-notes"_s, u"ScriptNotes"_s, std::nullopt, session.showsScriptNotes(), true},
    };
    button.title = u"Show/Hide"_s;
    button.systemImage = u"eye"_s;
    button.accessibilityLabel = u"Show/Hide"_s;
    button.presentation = Presentation::Toolbar;
    QPointer<ScreenplayEditorSession> target(&session);
    button.onSelect = [target](const QString& id) {
        if (!target)
            return;
        // Each choice flips the value the session has now, not the one the menu was built with, so
        // a change made in between is respected.
        if (id == u"scene-outline")
            target->setShowsSceneStrip(!target->showsSceneStrip());
        else if (id == u"ruler")
            target->setShowsRuler(!target->showsRuler());
        else if (id == u"script-assist")
            target->setScriptAssistEnabled(!target->scriptAssistEnabled());
        else if (id == u"script-notes")
            target->setShowsScriptNotes(!target->showsScriptNotes());
        // Keystrokes go to the script again, unless the board hides it.
        if (ScreenplayTextView* text = target->textView();
            text && text->window() != text && target->viewMode() != NativeEditorViewMode::BeatBoard)
            text->setFocus(Qt::OtherFocusReason);
    };
    return button;
}

// ---- Zoom

NativeZoomSlider::NativeZoomSlider(double lower, double upper, std::function<void(double)> onChange, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , m_onChange(std::move(onChange))
{
    // The range is set before valueChanged is connected below, so building the slider reports no
    // zoom.
    setZoomRange(lower, upper);
    setSingleStep(unitsPerValue);
    setPageStep(10 * unitsPerValue);
    // The value follows the knob during a drag, so the callback runs while it moves and not just
    // at the release.
    setTracking(true);
    setTickPosition(QSlider::NoTicks);
    setFixedWidth(120);
    // Tab reaches it; the arrow keys move it a percent, Page Up and Page Down ten.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"Zoom the screenplay"_s);
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        // Changes made by setZoomRange() and setZoomValue() are kept from the callback. Units are
        // divided back to a zoom: 125 * unitsPerValue reports 125.
        if (!m_updating && m_onChange)
            m_onChange(value / double(unitsPerValue));
    });
}

// QSlider holds integers, so zoom values are scaled and rounded to the nearest unit; a plain cast
// would cut downward.
int NativeZoomSlider::toUnits(double value)
{
    return int(std::lround(value * unitsPerValue));
}

// Asks the style, since the knob's size and place depend on it and on the slider's current
// position.
QRect NativeZoomSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// Gives the value at which the knob's leading edge stands at `edge`. The edge can travel the
// groove's length less the knob's: a groove from 0 to 119 and a knob 20 wide leave 119 - 20 + 1 -
// 0 = 100 pixels, so edge 50 is the middle of the range. Positions beyond either end give the
// nearest limit.
int NativeZoomSlider::unitsAtKnobEdge(int edge) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = handleRect();
    const bool across = orientation() == Qt::Horizontal;
    const int start = across ? groove.x() : groove.y();
    const int span = (across ? groove.right() - handle.width() : groove.bottom() - handle.height()) + 1 - start;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), edge - start, span, option.upsideDown);
}

QPoint NativeZoomSlider::knobCentre(double value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Changes just the copied option, so the style answers for another value while the slider
    // itself stays put.
    option.sliderPosition = toUnits(value);
    option.sliderValue = option.sliderPosition;
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
}

void NativeZoomSlider::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and a slider whose range is a single value, keep QSlider's own handling.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    const QRect handle = handleRect();
    const bool across = orientation() == Qt::Horizontal;
    const int pressed = across ? at.x() : at.y();
    const bool onKnob = handle.contains(at);
    if ((event->modifiers() & Qt::AltModifier) && !onKnob) {
        // The alternate increment: one step toward the click, however far away it is.
        const int step = toUnits(alternateIncrement);
        // Half the knob is taken off because the conversion expects its edge, while the click
        // stands for its middle. The result serves only to choose the direction.
        const int target = unitsAtKnobEdge(pressed - (across ? handle.width() : handle.height()) / 2);
        // Clamped so that a step near an end stops at the limit. The return that follows means an
        // Alt click beside the knob starts no drag.
        setValue(std::clamp(target > value() ? value() + step : value() - step, minimum(), maximum()));
        return;
    }
    // A click on the track takes the knob there, and the drag goes on from it.
    m_grabOffset =
        onKnob ? pressed - (across ? handle.x() : handle.y()) : (across ? handle.width() : handle.height()) / 2;
    // A press on the knob leaves it where it is, and the offset keeps the same spot under the
    // pointer. A press on the track has an offset of half the knob, which centres it on the
    // pointer.
    if (!onKnob)
        setValue(unitsAtKnobEdge(pressed - m_grabOffset));
    // Read after the jump above, so Alt steps count from where the knob landed and not from where
    // it was before the click.
    m_dragStart = value();
    m_dragging = true;
    // The base press handler is bypassed, so the pressed state has to be set by hand;
    // mouseReleaseEvent() clears it.
    setSliderDown(true);
}

void NativeZoomSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Moves that belong to no drag started here go to QSlider, which handled their press.
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    // Taking off the offset saved at the press turns the pointer's place into the knob's edge.
    int units = unitsAtKnobEdge((orientation() == Qt::Horizontal ? at.x() : at.y()) - m_grabOffset);
    // With Alt held the knob moves in whole steps from where the drag began.
    if (event->modifiers() & Qt::AltModifier) {
        const int step = toUnits(alternateIncrement);
        // Rounds to the nearest step: 26 units from the start with a step of 10 gives 2.6, so 3
        // steps and the start plus 30. The clamp below can end in a part step at a limit.
        const int steps = int(std::lround(double(units - m_dragStart) / step));
        units = std::clamp(m_dragStart + steps * step, minimum(), maximum());
    }
    // With tracking on, moving the position also changes the value, which reaches the callback
    // through valueChanged.
    setSliderPosition(units);
}

void NativeZoomSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_dragging = false;
    setSliderDown(false);
}

void NativeZoomSlider::setZoomRange(double lower, double upper)
{
    // A narrower range can force the value inside it and emit valueChanged during the call; the
    // flag keeps that from being reported as the writer's zoom.
    m_updating = true;
    setRange(toUnits(lower), toUnits(upper));
    m_updating = false;
}

void NativeZoomSlider::setZoomValue(double value)
{
    // Differences up to 0.01 are ignored, so a zoom that comes back with a small rounding error
    // does not nudge the knob: at 100, a value of 100.005 changes nothing.
    if (std::abs(zoomValue() - value) <= 0.01)
        return;
    // Raised around the call because valueChanged is emitted inside setValue(); without it a zoom
    // set from code would go straight back to the callback.
    m_updating = true;
    setValue(toUnits(value));
    m_updating = false;
}
