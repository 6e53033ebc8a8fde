/*
 * Wraps the window's bindings for the panel and keeps the host as wide as the panel it holds. The
 * constructor builds the panel once from the bindings; refresh() then passes on the listening
 * state, refreshes the panel and copies its width. Player status changes trigger refresh() by
 * themselves.
 */
#include "window/SidePanelHost.h"

#include "navigator/DocumentSidePanel.h"
#include "window/DocumentWindowTools.h"

#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

double SidePanelHost::shownWidth(double stored)
{
    // Checked first because std::clamp would return NaN unchanged, its comparisons with NaN being
    // false. Finite values outside the range go to the nearer limit, so 600 gives 520.
    if (!std::isfinite(stored))
        return DocumentSidePanel::defaultWidth;
    return std::clamp(stored, DocumentSidePanel::minimumWidth, DocumentSidePanel::maximumWidth);
}

SidePanelHost::SidePanelHost(DocumentListenPlayer& player, Bindings bindings, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
{
    setObjectName(QStringLiteral("sidePanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SidePanelBinding<std::optional<InspectorPane>> pane{bindings.pane, bindings.setPane};
    // Reads are clamped; writes are stored as the panel's edge gives them (already within the range).
    const auto read = bindings.width;
    // The getter holds its own copy of the read function, so it stays callable after the
    // constructor's bindings are gone.
    SidePanelBinding<double> width{[read] { return shownWidth(read ? read() : DocumentSidePanel::defaultWidth); },
                                   bindings.setWidth};
    QWidget* analysis = bindings.analysis ? bindings.analysis(nullptr) : nullptr;
    QWidget* listen = bindings.listen ? bindings.listen(nullptr) : nullptr;
    const bool showsAnalysis = bindings.showsAnalysis && bindings.showsAnalysis();
    m_panel =
        new DocumentSidePanel(std::move(pane), std::move(width), isListening(), showsAnalysis, analysis, listen, this);
    layout->addWidget(m_panel);
    connect(&player, &DocumentListenPlayer::statusChanged, this, &SidePanelHost::refresh);
    refresh();
}

bool SidePanelHost::isListening() const
{
    return DocumentListenPlayer::isListening(m_player.status());
}

void SidePanelHost::refresh()
{
    m_panel->setListening(isListening());
    m_panel->refresh();
    // Taken last, since the calls above may change the panel's width.
    setFixedWidth(m_panel->width());
}
