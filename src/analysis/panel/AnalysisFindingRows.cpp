/*
 * Builds the rows that show findings in the analysis panel and reports clicks through the
 * callbacks handed to them. StructuralFindingRow is one big button, while CraftFindingRow adds a
 * body that opens and closes, with triage offered both by TriageButtons and by a context menu. The
 * rows never change a note's triage themselves: they pass the chosen state to onMark, and a new
 * state shows only in a newly built row. Opening and closing goes through setExpanded(), which
 * drives an animation whose values showProgress() turns into chevron angle, opacity and height.
 */
#include "analysis/panel/AnalysisFindingRows.h"

#include "analysis/panel/AnalysisPalette.h"
#include "analysis/panel/AnalysisPanelText.h"

#include "icons/SystemSymbol.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;
using NativeAnalysis::FindingState;

namespace {

// An 8-point dot in a colour, with its help text.
class Dot : public QWidget {
public:
    // The tint is kept unresolved, as a light and dark pair, so that each paint can choose the
    // value that suits the current palette.
    Dot(AnalysisPalette::Adaptive tint, double opacity, const QString& help, QWidget* parent)
        : QWidget(parent)
        , m_tint(tint)
        , m_opacity(opacity)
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
        // Set after resolving, since the resolved colour is opaque. Settled notes pass 0.35 here
        // to look faded.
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

// Makes a wrapping label whose font is scaled from the default one, so it keeps its proportion to
// the user's font size. The scaling needs a font sized in points, because pointSizeF() is -1 for
// one sized in pixels.
QLabel* label(const QString& text, QWidget* parent, bool secondary, double pointScale = 1.0, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Finding texts are shown literally: with automatic detection, text that looks like markup
    // would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * pointScale);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    // A palette role rather than a fixed colour, so the label follows a change of appearance.
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

AnalysisPalette::Adaptive severityTint(NativeAnalysis::Severity severity)
{
    switch (severity) {
    case NativeAnalysis::Severity::error:
        return AnalysisPalette::significant;
    case NativeAnalysis::Severity::warning:
        return AnalysisPalette::worthALook;
    case NativeAnalysis::Severity::note:
        return AnalysisPalette::minor;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new severity is not handled.
    return AnalysisPalette::minor;
}

// The ease-out timing curve: quick at first, settling gently.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Half the progress is reached after about 34% of the time, which is roughly 62 ms of a full
    // 180 ms motion.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Time for a full opening or closing; a motion that starts part of the way takes a proportional
// share of it.
constexpr int expandMilliseconds = 180;

} // namespace

// The row's chevron, drawn turned about its centre.
class CraftFindingRow::Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(12, 12);
    }
    double angle() const { return m_angle; }
    void setAngle(double angle)
    {
        m_angle = angle;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the origin to the centre, turns, then moves it back; without the two shifts the
        // symbol would swing about its top left corner. Positive angles turn clockwise on screen,
        // so 90 takes the right-pointing chevron to pointing down.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(0, 0,
                     SystemSymbol::pixmap(u"chevron.right"_s, size(), palette().color(QPalette::PlaceholderText)));
    }

private:
    double m_angle = 0;
};

// Lays the dot, the texts and the arrow out inside the button itself, so that a click on any of
// them counts as a click on the button. onGo is called without a check, so it must hold a
// function.
StructuralFindingRow::StructuralFindingRow(const NativeAnalysis::Finding& finding, std::function<void()> onGo,
                                           QWidget* parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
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
    auto* dot =
        new Dot(severityTint(finding.severity), 1.0, AnalysisPanelText::severityHelp(finding.severity), m_button);
    row->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(finding.title, m_button, false, 1.0, QFont::Medium));
    texts->addWidget(label(finding.detail, m_button, true, 0.9));
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(m_button);
    arrow->setPixmap(SystemSymbol::pixmap(u"arrow.forward"_s, {12, 12}, palette().color(QPalette::PlaceholderText)));
    row->addWidget(arrow, 0, Qt::AlignTop);
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the row would collapse to the height of an empty button.
    m_button->setMinimumHeight(row->sizeHint().height());
    connect(m_button, &QPushButton::clicked, this, [onGo = std::move(onGo)] { onGo(); });
}

// Offers the three states other than open; open is reached by pressing the button of the current
// state. The state is not stored beyond the click handlers and the styling, so the highlight stays
// as built until the owner makes a new widget.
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
        // With state done, pressing "Done" sends open, while pressing "Working" sends working.
        // onMark is copied into each of the three handlers.
        connect(button, &QPushButton::clicked, this,
                [onMark, item, state] { onMark(item == state ? FindingState::open : item); });
        row->addWidget(button);
    }
}

// Title, tag and styling are fixed here from state and isNew. Passing the last value reported by
// onExpanded as expanded lets a rebuilt row come back as open or closed as it was. onMark and onGo
// must hold functions; onExpanded may be empty.
CraftFindingRow::CraftFindingRow(const NativeAnalysisAPI::ModelFinding& finding, FindingState state, bool isNew,
                                 bool expanded, std::function<void(FindingState)> onMark, std::function<void()> onGo,
                                 std::function<void(bool)> onExpanded, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_onMark(std::move(onMark))
    , m_onGo(std::move(onGo))
    , m_onExpanded(std::move(onExpanded))
    , m_headline(new QPushButton(this))
    , m_chevron(new Chevron(this))
    , m_body(new QWidget(this))
    , m_motion(new QVariantAnimation(this))
{
    m_motion->setDuration(expandMilliseconds);
    m_motion->setEasingCurve(easeOut());
    connect(m_motion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { showProgress(v.toDouble()); });
    // Lands on the exact end state for the current direction, which also removes the fade and the
    // height limit.
    connect(m_motion, &QVariantAnimation::finished, this, [this] { showProgress(m_expanded ? 1.0 : 0.0); });
    const auto importance = AnalysisPanelText::importance(finding.importance);
    // A settled note steps back visually: its dot is faded and its title takes the secondary
    // colour.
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
    // Only done strikes the title out; another settled state is just dimmed.
    if (state == FindingState::done) {
        QFont f = title->font();
        f.setStrikeOut(true);
        title->setFont(f);
    }
    texts->addWidget(title);
    texts->addWidget(label(AnalysisPanelText::subtitle(finding), m_headline, true, 0.9));
    head->addLayout(texts, 1);
    // No tag for an open note that is not new, and then the chevron follows the texts directly.
    if (const auto tag = AnalysisPanelText::tag(state, isNew)) {
        QLabel* tagLabel = label(*tag, m_headline, state != FindingState::open, 0.8, QFont::DemiBold);
        tagLabel->setWordWrap(false);
        // The only tag an open note can have is "New", so this colour marks new notes.
        if (state == FindingState::open)
            tagLabel->setStyleSheet(u"color: %1;"_s.arg(AnalysisPalette::moved.resolved(palette()).name()));
        head->addWidget(tagLabel, 0, Qt::AlignTop);
    }
    // Adding it to this layout makes the headline its parent, so it moves from the row into the
    // button.
    head->addWidget(m_chevron, 0, Qt::AlignTop);
    // As in the structural row, the button would not take its height from the layout inside it.
    m_headline->setMinimumHeight(head->sizeHint().height());
    column->addWidget(m_headline);
    // The flip comes first, so onExpanded receives the new value, not the one before the click.
    connect(m_headline, &QPushButton::clicked, this, [this] {
        setExpanded(!m_expanded, true);
        if (m_onExpanded)
            m_onExpanded(m_expanded);
    });

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(18, 10, 0, 0);
    body->setSpacing(10);
    QLabel* detail = label(finding.detail, m_body, true);
    // Selectable text makes the label handle mouse presses itself. That suits the body, but the
    // headline's labels must stay unselectable so that presses reach the button beneath them.
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(detail);
    // The suggestion may be absent or an empty string; both leave the block out, so that no bare
    // bar is drawn.
    if (finding.consider && !finding.consider->isEmpty()) {
        QLabel* consider = label(*finding.consider, m_body, false);
        consider->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QColor bar = importance.tint.resolved(palette());
        bar.setAlphaF(0.5);
        // The HexArgb form keeps the half opacity, which the default name() would drop: 0x2C5470
        // becomes #802c5470.
        consider->setStyleSheet(
            u"QLabel { border-left: 2px solid %1; padding-left: 10px; }"_s.arg(bar.name(QColor::HexArgb)));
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
    // Gets a copy of the callback, because the context menu goes on using the member.
    actions->addWidget(new TriageButtons(state, m_onMark, m_body));
    body->addLayout(actions);
    column->addWidget(m_body);
    // Comes last because it touches the chevron and the finished body. It is not animated, so a
    // new row appears at once in its given state.
    setExpanded(expanded, false);
}

double CraftFindingRow::chevronAngle() const
{
    return m_chevron->angle();
}

// Sets the target state first, since showProgress() and the finished handler read m_expanded, then
// either jumps to the end or animates towards it. A click during a motion turns it round from
// where it stands.
void CraftFindingRow::setExpanded(bool expanded, bool animated)
{
    m_expanded = expanded;
    // From wherever a motion under way has got to.
    const double from =
        m_motion->state() == QAbstractAnimation::Running ? m_motion->currentValue().toDouble() : (expanded ? 0.0 : 1.0);
    // Stopping comes after the current value is read and before the new range is set, so the old
    // motion cannot go on with mixed end points.
    m_motion->stop();
    if (!animated) {
        showProgress(expanded ? 1.0 : 0.0);
        return;
    }
    m_motion->setStartValue(from);
    m_motion->setEndValue(expanded ? 1.0 : 0.0);
    // Keeps the pace even when a motion is reversed: closing from 0.25 takes 180 * 0.25 = 45 ms
    // instead of the full 180.
    m_motion->setDuration(int(expandMilliseconds * std::abs((expanded ? 1.0 : 0.0) - from)));
    showProgress(from);
    m_motion->start();
}

// 0: closed, the detail hidden; 1: open, the detail as laid out; between, the detail partly down from its top
// edge and partly opaque, the chevron partly turned.
void CraftFindingRow::showProgress(double progress)
{
    m_chevron->setAngle(90.0 * progress); // points down while open
    // While closing, m_expanded is already false, so the progress keeps the body visible until it
    // reaches 0.
    m_body->setVisible(m_expanded || progress > 0.0);
    const bool settled = progress <= 0.0 || progress >= 1.0;
    if (settled) {
        // Lifts the limit left by the motion; otherwise the open body could not grow when its text
        // wraps onto more lines.
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setGraphicsEffect(nullptr); // deletes the fade
        // The effect has just been deleted by its widget, so the pointer must be cleared before
        // the next motion tests it.
        m_bodyFade = nullptr;
        return;
    }
    // Created on the first step between the ends and reused for the rest of the motion. The body
    // owns it once it is set.
    if (!m_bodyFade) {
        m_bodyFade = new QGraphicsOpacityEffect(m_body);
        m_body->setGraphicsEffect(m_bodyFade);
    }
    m_bodyFade->setOpacity(progress);
    // At progress 0.5 a body with a height hint of 81 is limited to 41 pixels, its opacity is 0.5
    // and the chevron stands at 45 degrees.
    m_body->setMaximumHeight(int(std::ceil(m_body->sizeHint().height() * progress)));
}

void CraftFindingRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(u"Go to It"_s, this, [this] { m_onGo(); });
    menu.addSeparator();
    for (FindingState item : {FindingState::working, FindingState::done, FindingState::dismissed}) {
        // Same toggle as the triage buttons: choosing the state the note already has sends open,
        // which clears it.
        const FindingState chosen = item == m_state ? FindingState::open : item;
        menu.addAction(AnalysisPanelText::contextMenuTitle(item, m_state), this, [this, chosen] { m_onMark(chosen); });
    }
    menu.exec(event->globalPos());
}
