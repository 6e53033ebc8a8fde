#include "analysis/panel/AnalysisFindingRows.h"

#include "analysis/panel/AnalysisPalette.h"
#include "analysis/panel/AnalysisPanelText.h"

#include "icons/SystemSymbol.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTransform>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using NativeAnalysis::FindingState;

namespace {

// An 8-point dot in a colour, with its help text.
class Dot : public QWidget {
public:
    Dot(AnalysisPalette::Adaptive tint, double opacity, const QString& help, QWidget* parent)
        : QWidget(parent), m_tint(tint), m_opacity(opacity)
    {
        setFixedSize(8, 8);
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = m_tint.resolved(palette());
        color.setAlphaF(m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect());
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            update(); // the appearance changed: the dot takes its other value
        QWidget::changeEvent(event);
    }

private:
    AnalysisPalette::Adaptive m_tint;
    double m_opacity;
};

QLabel* label(const QString& text, QWidget* parent, bool secondary, double pointScale = 1.0, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * pointScale);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

AnalysisPalette::Adaptive severityTint(NativeAnalysis::Severity severity)
{
    switch (severity) {
    case NativeAnalysis::Severity::error: return AnalysisPalette::significant;
    case NativeAnalysis::Severity::warning: return AnalysisPalette::worthALook;
    case NativeAnalysis::Severity::note: return AnalysisPalette::minor;
    }
    return AnalysisPalette::minor;
}

} // namespace

StructuralFindingRow::StructuralFindingRow(const NativeAnalysis::Finding& finding, std::function<void()> onGo,
                                           QWidget* parent)
    : QWidget(parent), m_button(new QPushButton(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(AnalysisPanelText::goHelp(finding.elementIDs.size()));
    m_button->setAccessibleName(finding.title);
    auto* row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* dot = new Dot(severityTint(finding.severity), 1.0, AnalysisPanelText::severityHelp(finding.severity), m_button);
    row->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(finding.title, m_button, false, 1.0, QFont::Medium));
    texts->addWidget(label(finding.detail, m_button, true, 0.9));
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(m_button);
    arrow->setPixmap(SystemSymbol::pixmap(u"arrow.forward"_s, {12, 12}, palette().color(QPalette::PlaceholderText)));
    row->addWidget(arrow, 0, Qt::AlignTop);
    m_button->setMinimumHeight(row->sizeHint().height());
    connect(m_button, &QPushButton::clicked, this, [onGo = std::move(onGo)] { onGo(); });
}

TriageButtons::TriageButtons(FindingState state, std::function<void(FindingState)> onMark, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (FindingState item : {FindingState::working, FindingState::done, FindingState::dismissed}) {
        auto* button = new QPushButton(AnalysisPanelText::triageTitle(item), this);
        QFont f = button->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        button->setFont(f);
        // Mini buttons: the current state's in the accent colour.
        button->setStyleSheet(item == state ? u"QPushButton { padding: 1px 6px; background: palette(highlight);"
                                              " color: palette(highlighted-text); border-radius: 4px; }"_s
                                            : u"QPushButton { padding: 1px 6px; border: 1px solid palette(mid);"
                                              " border-radius: 4px; }"_s);
        connect(button, &QPushButton::clicked, this,
                [onMark, item, state] { onMark(item == state ? FindingState::open : item); });
        row->addWidget(button);
    }
}

CraftFindingRow::CraftFindingRow(const NativeAnalysisAPI::ModelFinding& finding, FindingState state, bool isNew,
                                 bool expanded, std::function<void(FindingState)> onMark, std::function<void()> onGo,
                                 std::function<void(bool)> onExpanded, QWidget* parent)
    : QWidget(parent), m_state(state), m_onMark(std::move(onMark)), m_onGo(std::move(onGo)),
      m_onExpanded(std::move(onExpanded)), m_headline(new QPushButton(this)), m_chevron(new QLabel(this)),
      m_body(new QWidget(this))
{
    const auto importance = AnalysisPanelText::importance(finding.importance);
    const bool settled = NativeAnalysis::isSettled(state);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);

    m_headline->setFlat(true);
    m_headline->setAccessibleName(finding.title);
    auto* head = new QHBoxLayout(m_headline);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    head->addWidget(new Dot(importance.tint, settled ? 0.35 : 1.0, importance.label, m_headline), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = label(finding.title, m_headline, settled, 1.0, QFont::Medium);
    if (state == FindingState::done) {
        QFont f = title->font();
        f.setStrikeOut(true);
        title->setFont(f);
    }
    texts->addWidget(title);
    texts->addWidget(label(AnalysisPanelText::subtitle(finding), m_headline, true, 0.9));
    head->addLayout(texts, 1);
    if (const auto tag = AnalysisPanelText::tag(state, isNew)) {
        QLabel* tagLabel = label(*tag, m_headline, state != FindingState::open, 0.8, QFont::DemiBold);
        tagLabel->setWordWrap(false);
        if (state == FindingState::open)
            tagLabel->setStyleSheet(u"color: %1;"_s.arg(AnalysisPalette::moved.resolved(palette()).name()));
        head->addWidget(tagLabel, 0, Qt::AlignTop);
    }
    head->addWidget(m_chevron, 0, Qt::AlignTop);
    m_headline->setMinimumHeight(head->sizeHint().height());
    column->addWidget(m_headline);
    connect(m_headline, &QPushButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        if (m_onExpanded)
            m_onExpanded(m_expanded);
    });

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(18, 10, 0, 0);
    body->setSpacing(10);
    QLabel* detail = label(finding.detail, m_body, true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(detail);
    if (finding.consider && !finding.consider->isEmpty()) {
        QLabel* consider = label(*finding.consider, m_body, false);
        consider->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QColor bar = importance.tint.resolved(palette());
        bar.setAlphaF(0.5);
        consider->setStyleSheet(u"QLabel { border-left: 2px solid %1; padding-left: 10px; }"_s.arg(bar.name(QColor::HexArgb)));
        body->addWidget(consider);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto* go = new QPushButton(u"Go to It"_s, m_body);
    go->setFlat(true);
    go->setCursor(Qt::PointingHandCursor);
    connect(go, &QPushButton::clicked, this, [this] { m_onGo(); });
    actions->addWidget(go);
    actions->addStretch(1);
    actions->addWidget(new TriageButtons(state, m_onMark, m_body));
    body->addLayout(actions);
    column->addWidget(m_body);
    setExpanded(expanded);
}

void CraftFindingRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    // Points down while open.
    const QPixmap chevron = SystemSymbol::pixmap(u"chevron.right"_s, {12, 12}, palette().color(QPalette::PlaceholderText));
    m_chevron->setPixmap(expanded ? chevron.transformed(QTransform().rotate(90)) : chevron);
}

void CraftFindingRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(u"Go to It"_s, this, [this] { m_onGo(); });
    menu.addSeparator();
    for (FindingState item : {FindingState::working, FindingState::done, FindingState::dismissed}) {
        const FindingState chosen = item == m_state ? FindingState::open : item;
        menu.addAction(AnalysisPanelText::contextMenuTitle(item, m_state), this, [this, chosen] { m_onMark(chosen); });
    }
    menu.exec(event->globalPos());
}
