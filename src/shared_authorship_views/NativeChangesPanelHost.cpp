/*
 * Holds a panel while it is wanted or still moving out, and drives its width and opacity from one
 * fraction. A new model, a change of its open flag or of the other pane's state leads to update(),
 * which creates the panel when needed and then either jumps to the target or starts m_motion. The
 * motion calls place() as it runs and settle() when it ends; settle() deletes a panel that has
 * moved out.
 */
#include "shared_authorship_views/NativeChangesPanelHost.h"

#include "document/ScreenplayDocument.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAnimationScope.h"
#include "shared_authorship_views/NativeChangesPanel.h"
#include "window/ScreenplayWindowCommands.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

NativeChangesPanelHost::NativeChangesPanelHost(NativeAttributionModel& model, ScreenplayDocument& document,
                                               ScreenplayWindowCommands* commands, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_document(&document)
    , m_commands(commands)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_motion.setStartValue(0.0);
    m_motion.setEndValue(1.0);
    // The animation's value runs evenly from 0 to 1, so value times duration is the elapsed time:
    // 0.5 of a 400 ms move is 0.2 s into the spring.
    connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double seconds = value.toDouble() * m_motion.duration() / 1000.0;
        place(m_from + (m_to - m_from) * m_spring.value(seconds));
    });
    // stop() does not emit finished, so a move cut short by its opposite skips settle() and keeps
    // its panel.
    connect(&m_motion, &QVariantAnimation::finished, this, [this] { settle(); });
    connect(&model, &NativeAttributionModel::panelOpenChanged, this, &NativeChangesPanelHost::update);
    update();
}

void NativeChangesPanelHost::setModel(NativeAttributionModel& model)
{
    if (m_model == &model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // The panel shows the old model: it goes with it, never moving out.
    m_motion.stop();
    // Deleting clears the QPointer, so update() below builds a fresh panel if the new model is
    // open.
    if (m_panel)
        delete m_panel.data();
    m_model = &model;
    connect(&model, &NativeAttributionModel::panelOpenChanged, this, &NativeChangesPanelHost::update);
    const NativeAnimationScope atOnce(std::nullopt);
    update();
}

void NativeChangesPanelHost::setSelectedElementID(std::optional<qint64> id)
{
    m_selected = id;
    if (m_panel)
        m_panel->setSelectedElementID(id);
}

void NativeChangesPanelHost::setOtherPanelOpen(bool open)
{
    const bool opened = open && !m_otherPanelOpen;
    m_otherPanelOpen = open;
    if (opened && m_model) {
        // Giving way to the other pane is never animated, whatever scope the window opened it in.
        const NativeAnimationScope atOnce(std::nullopt);
        m_model->setPanelOpen(false);
    }
    update();
}

double NativeChangesPanelHost::panelOpacity() const
{
    if (!m_panel)
        return 0;
    return m_fade ? m_fade->opacity() : 1.0;
}

void NativeChangesPanelHost::update()
{
    const bool shows = m_model && m_document && m_model->panelOpen() && !m_otherPanelOpen;
    if (shows && !m_panel) {
        m_panel = new NativeChangesPanel(*m_model, *m_document, m_commands, this);
        m_panel->setSelectedElementID(m_selected);
        m_panel->setGeometry(0, 0, NativeChangesPanel::panelWidth, height());
        m_panel->show();
    }
    const double target = shows ? 1 : 0;
    const std::optional<NativeSpring> spring = NativeAnimationScope::current();
    if (!spring) {
        m_motion.stop();
        m_to = target;
        place(target);
        settle();
        return;
    }
    // A repeated call for the same target must not restart a running move; one stopped short of
    // its target starts again.
    if (m_to == target && (m_motion.state() == QAbstractAnimation::Running || m_shown == target))
        return;
    // From wherever the panel is now, also halfway through the opposite move.
    m_motion.stop();
    m_spring = *spring;
    // Closing at 0.4 runs from 0.4 down to 0, without a jump.
    m_from = m_shown;
    m_to = target;
    m_motion.setDuration(m_spring.settleMilliseconds());
    m_motion.start();
}

void NativeChangesPanelHost::place(double fraction)
{
    m_shown = fraction;
    // The slot widens with the spring while the panel keeps its width: the panel's leading edge follows
    // the workspace's, so it comes in from the trailing edge.
    const double within = std::clamp(fraction, 0.0, 1.0);
    setFixedWidth(int(std::lround(NativeChangesPanel::panelWidth * within)));
    if (!m_panel)
        return;
    // The panel owns the effect: setGraphicsEffect(nullptr) deletes it and m_fade, a QPointer,
    // reads null. A spring that dips back under 1 gets a new one.
    if (within < 1) {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(m_panel);
            m_panel->setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(within);
    } else if (m_fade) {
        // Drawn straight again once wholly in.
        m_panel->setGraphicsEffect(nullptr);
    }
}

void NativeChangesPanelHost::settle()
{
    if (m_to == 0 && m_panel) {
        if (m_fade)
            m_panel->setGraphicsEffect(nullptr);
        delete m_panel.data();
    }
    // The spring's last value is only close to its target; this lands on exactly 0 or 1.
    place(m_to);
}

void NativeChangesPanelHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_panel)
        m_panel->setGeometry(0, 0, NativeChangesPanel::panelWidth, height());
}
