/*
 * Pairs a label with a mini switch whose whole look is worked out from the coordinator's
 * availability, the document's storage and its access policy. Signals from the document and the
 * coordinator lead into a refresh, which computes a fresh state value and touches the widgets when
 * that value differs from the last one applied. A click takes the opposite path, from the toggle
 * or the row into a request to the coordinator. That request sets nothing on the widgets itself;
 * the switch turns when a later refresh reads a new storage.
 */
#include "window/NativeAutoSaveSwitch.h"

#include "document/NativeAutoSaveCoordinating.h"
#include "document/ScreenplayDocument.h"
#include "window/NativeSwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Pixels left and right of the row while it shows; the layout and the width computed in
// shownWidth() must use the same number.
constexpr int shownMargin = 6;

} // namespace

NativeAutoSaveSwitch::NativeAutoSaveSwitch(ScreenplayDocument& document, NativeAutoSaveCoordinating& coordinator,
                                           QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_coordinator(&coordinator)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shownMargin, 0, shownMargin, 0);
    row->setSpacing(7);
    m_label = new QLabel(QStringLiteral("AutoSave"), this);
    QFont font = m_label->font();
    font.setPointSizeF(12 * 0.75); // 12 view points
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_toggle = new NativeSwitchToggle(NativeSwitchToggle::Size::Mini, this);
    m_toggle->setAccessibleName(QStringLiteral("AutoSave"));
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    setFixedHeight(38);
    setAccessibleName(QStringLiteral("AutoSave"));

    connect(m_toggle, &NativeSwitchToggle::toggleRequested, this, &NativeAutoSaveSwitch::request);
    connect(&document, &ScreenplayDocument::changed, this, &NativeAutoSaveSwitch::refresh);
    connect(&coordinator, &NativeAutoSaveCoordinating::availabilityChanged, this, &NativeAutoSaveSwitch::refresh);
    // Gives the row its first state, before either object has signalled anything.
    refresh();
}

void NativeAutoSaveSwitch::refresh()
{
    // Both are QPointers, so they read null once their object is destroyed; the switch then keeps
    // what it last showed.
    if (!m_document || !m_coordinator)
        return;
    const NativeScriptStorage storage = m_document->storage();
    const NativeAutoSaveSwitchState state = NativeAutoSaveSwitchState::of(m_coordinator->autoSaveAvailability(storage),
                                                                          storage, m_document->accessPolicy().canSave);
    // The document's state moves often (every save, every edited mark); the toolbar is laid out again
    // only when the switch shows something else.
    if (m_applied && state == m_state)
        return;
    // Lets the first call through whatever m_state holds by default; from then on the comparison
    // alone decides.
    m_applied = true;
    m_state = state;
    m_label->setVisible(state.shown);
    m_toggle->setVisible(state.shown);
    m_toggle->setChecked(state.on);
    m_toggle->setEnabled(state.enabled);
    QColor text = palette().color(QPalette::WindowText);
    text.setAlphaF(state.labelTertiary ? 0.4f : 0.6f);
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, text);
    m_label->setPalette(colors);
    setToolTip(state.help);
    setAccessibleDescription(state.accessibleValue);
    m_toggle->setAccessibleDescription(state.accessibleValue);
    // An empty switch takes no room in the toolbar.
    const int margin = state.shown ? shownMargin : 0;
    layout()->setContentsMargins(margin, 0, margin, 0);
    layout()->invalidate();
    // A fixed width of 0 together with the zeroed margins removes the row's space without hiding
    // this widget itself.
    setFixedWidth(state.shown ? shownWidth() : 0);
}

int NativeAutoSaveSwitch::shownWidth() const
{
    // Counts the margins of the shown state instead of the layout's current ones, which are 0
    // while hidden, so the answer is the same in both states. A layout can report a negative
    // spacing, which max() turns into 0.
    return 2 * shownMargin + m_label->sizeHint().width() + std::max(0, layout()->spacing())
        + m_toggle->sizeHint().width();
}

void NativeAutoSaveSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row cancels the click, and a hidden or disabled toggle leaves the
    // event to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_toggle->isVisible()
        && m_toggle->isEnabled()) {
        request(!m_state.on);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NativeAutoSaveSwitch::request(bool on)
{
    // Checked here as well because the toggle's own signal arrives without passing the tests in
    // mouseReleaseEvent().
    if (!m_document || !m_coordinator || !m_state.enabled)
        return;
    if (on)
        m_coordinator->turnOnAutoSave(*m_document);
    else
        m_coordinator->turnOffAutoSave(*m_document);
}
