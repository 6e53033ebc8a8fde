#include "window/SidePanelHost.h"

#include "window/DocumentWindowTools.h"
#include "window/ScreenplayDocumentView.h"

#include <QStackedLayout>

#include <algorithm>
#include <cmath>

double SidePanelHost::shownWidth(double stored)
{
    if (!std::isfinite(stored))
        return ScreenplayDocumentView::defaultSidePanelWidth;
    return std::clamp(stored, ScreenplayDocumentView::minimumSidePanelWidth,
                      ScreenplayDocumentView::maximumSidePanelWidth);
}

SidePanelHost::SidePanelHost(DocumentListenPlayer& player, Bindings bindings, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_bindings(std::move(bindings))
{
    setObjectName(QStringLiteral("sidePanel"));
    m_stack = new QStackedLayout(this);
    if (m_bindings.analysis)
        m_analysis = m_bindings.analysis(this);
    if (m_bindings.listen)
        m_listen = m_bindings.listen(this);
    for (QWidget* pane : {m_analysis, m_listen}) {
        if (pane)
            m_stack->addWidget(pane);
    }
    connect(&player, &DocumentListenPlayer::statusChanged, this, &SidePanelHost::refresh);
    refresh();
}

bool SidePanelHost::isListening() const { return DocumentListenPlayer::isListening(m_player.status()); }

void SidePanelHost::refresh()
{
    setFixedWidth(int(std::lround(shownWidth(m_bindings.width ? m_bindings.width() : 340))));
    const std::optional<InspectorPane> pane = m_bindings.pane ? m_bindings.pane() : std::nullopt;
    const bool analysis = m_bindings.showsAnalysis && m_bindings.showsAnalysis() && m_analysis;
    // A closed pane, while the panel is still drawn, shows Analysis when it is offered, else Listen.
    QWidget* shown = (pane == InspectorPane::Listen || !analysis) ? m_listen : m_analysis;
    if (shown && m_stack->currentWidget() != shown)
        m_stack->setCurrentWidget(shown);
}
