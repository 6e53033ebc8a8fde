/*
 * Shows the writing stats of one script: cards and a chart, with a welcome or goal panel that can
 * slide over them. The content is thrown away and built again by rebuild() whenever the store's
 * revision, the metric or the range changes, so its widgets hold no state worth keeping. The
 * panels live apart from it, on a scrim: setPanels() swaps them, a single animation drives
 * showMotion() frame by frame, and settleMotion() leaves the resting state. Goals go from the
 * store into m_goalTexts, from there into the fields, and back through saveGoals().
 */
#include "stats/WritingStatsView.h"

#include "stats/WritingStatsSnapshot.h"
#include "stats/WritingStatsStore.h"
#include "stats/WritingStatsText.h"

#include "icons/SystemSymbol.h"
#include "platform/Defaults.h"
#include "platform/PluralText.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QGraphicsBlurEffect>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// With `points` at 0 the label keeps the size of the font it starts with. Plain text is forced so
// that a value holding "<" or "&" is shown as it is and not read as markup. The secondary colour
// is a palette role, so it follows a change of theme.
QLabel* text(const QString& value, QWidget* parent, double points = 0, int weight = QFont::Normal,
             bool secondary = false)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    // Sizes are given in the points of the design, one device-independent pixel each.
    if (points > 0)
        f.setPixelSize(int(points));
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A rounded card: the quaternary fill at `fill` opacity and a hairline separator outline.
class Card : public QWidget {
public:
    Card(double radius, double fill, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(fill)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Mid);
        fill.setAlphaF(m_fill);
        QColor line = palette().color(QPalette::Mid);
        line.setAlphaF(0.65);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        // The half-pixel inset puts the 1-pixel outline on pixel centres; on the bare rect, half
        // of it would fall outside the widget and be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    double m_radius;
    double m_fill;
};

// A segmented picker: one checkable button per title, exactly one checked.
QWidget* segmented(const QStringList& titles, int checked, int width, QWidget* parent, std::function<void(int)> chosen)
{
    // The id of a button is its place in `titles`, and callers cast it back to an enum, so titles
    // must be listed in the order of the enum's values. idClicked comes from clicks and not from
    // setChecked(), so checking the first button here does not call `chosen`.
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i], box);
        button->setCheckable(true);
        button->setChecked(i == checked);
        group->addButton(button, i);
        row->addWidget(button);
    }
    QObject::connect(group, &QButtonGroup::idClicked, box, [chosen = std::move(chosen)](int id) { chosen(id); });
    return box;
}

// A spring of response 0.24 s and damping fraction 0.85, from rest at 0 to rest at 1, over the time it takes
// to settle to within a thousandth; it overshoots 1 by well under a hundredth on the way.
constexpr double springResponse = 0.24;
constexpr double springDamping = 0.85;
constexpr int springMilliseconds = 350;
constexpr double scrimOpacity = 0.42;
constexpr double coveredBlur = 1.5;
// Shared by the entering panel and the picture of the leaving one, so both move over the same
// range, 0.97 to 1.
constexpr double panelScaleFrom = 0.97;

// The easing function of the panel motion: it takes the elapsed fraction of the 350 ms and returns
// how far the motion has got. The sine term is weighted by decay / damped so that the speed at the
// start is 0.
double spring(double progress)
{
    // At 350 ms the formula still gives about 1.0006, so the end is pinned to exactly 1 and the
    // last frame matches the resting state.
    if (progress >= 1.0)
        return 1.0;
    const double t = progress * springMilliseconds / 1000.0;
    const double omega = 2.0 * M_PI / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1.0 - springDamping * springDamping);
    return 1.0 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

} // namespace

// Black over the whole window, as covering as the motion has got; it also draws a panel that is leaving, from
// a picture taken as it went. Clicks on it do nothing; while it fades out they go through to the content.
class WritingStatsView::Scrim : public QWidget {
public:
    explicit Scrim(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"statsScrim"_s);
    }

    double cover() const { return m_cover; }
    void setCover(double cover)
    {
        m_cover = cover;
        update();
    }
    // Takes the place of a picture still fading from an earlier change. `geometry` is in the
    // scrim's coordinates, and the amount starts at 1, so the first frame looks just like the
    // panel it stands for.
    void setLeaving(QPixmap picture, QRect geometry)
    {
        m_leaving = std::move(picture);
        m_leavingGeometry = geometry;
        m_leavingAmount = 1;
        update();
    }
    void setLeavingAmount(double amount)
    {
        m_leavingAmount = amount;
        update();
    }
    void clearLeaving()
    {
        m_leaving = QPixmap();
        update();
    }
    bool hasLeaving() const { return !m_leaving.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Full cover gives an alpha of 107 out of 255. The clamp is needed because the spring
        // overshoots: while the scrim fades out, m_cover dips a little below 0, which is no valid
        // alpha.
        p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * scrimOpacity * std::clamp(m_cover, 0.0, 1.0))));
        if (m_leaving.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(std::clamp(m_leavingAmount, 0.0, 1.0));
        const QPointF centre = QRectF(m_leavingGeometry).center();
        const double scale = panelScaleFrom + (1 - panelScaleFrom) * m_leavingAmount;
        // Moves the origin to the centre, scales and moves it back, so that the picture shrinks in
        // place and not towards the window's corner.
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
        QPainterPath corners; // the picture's corners hold what was behind the panel when it was taken
        // The radius of 16 is also the border-radius in the panel's style sheet; change both
        // together, or the outline of the picture will not fit the panel.
        corners.addRoundedRect(QRectF(m_leavingGeometry), 16, 16);
        p.setClipPath(corners);
        p.drawPixmap(m_leavingGeometry.topLeft(), m_leaving);
    }

private:
    double m_cover = 0;
    QPixmap m_leaving;
    QRect m_leavingGeometry;
    double m_leavingAmount = 0;
};

// Draws the panel it is set on scaled about its centre and faded, as far in as the motion has got.
class WritingStatsView::PanelEffect : public QGraphicsEffect {
public:
    explicit PanelEffect(QObject* parent)
        : QGraphicsEffect(parent)
    {}

    // Stays at 0, which draws the panel fully transparent, until the first call. Values a little
    // over 1 are expected from the spring: they enlarge the panel slightly, while draw() caps the
    // opacity.
    void setAmount(double amount)
    {
        m_amount = amount;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // The device-independent size keeps centre and scale right on high-density screens, where
        // the pixmap has more pixels than the area it covers.
        const QRectF shown(offset, picture.deviceIndependentSize());
        const double scale = panelScaleFrom + (1 - panelScaleFrom) * m_amount;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * std::clamp(m_amount, 0.0, 1.0));
        painter->translate(shown.center());
        painter->scale(scale, scale);
        painter->translate(-shown.center());
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double m_amount = 0;
};

// Holds references to the store and the defaults, so both must outlive the view. The layout has to
// exist before the first rebuild(), which puts its content there.
WritingStatsView::WritingStatsView(WritingStatsScript script, WritingStatsStore& store, Defaults& defaults,
                                   std::function<QDateTime()> now, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_script(std::move(script))
    , m_store(store)
    , m_defaults(defaults)
    , m_now(std::move(now))
    , m_done(std::move(done))
{
    // The size is fixed, and the code leans on it: m_main and the scrim take their geometry from
    // rect() once, and panels are centred once.
    setFixedSize(900, 720);
    setWindowTitle(u"Writing Stats"_s);
    setAutoFillBackground(true);
    m_main = new QWidget(this);
    m_main->setGeometry(rect());
    m_mainLayout = new QVBoxLayout(m_main);
    m_mainLayout->setContentsMargins(24, 24, 24, 24);
    m_mainLayout->setSpacing(18);
    m_panelMotion = new QVariantAnimation(this);
    m_panelMotion->setStartValue(0.0);
    m_panelMotion->setEndValue(1.0);
    m_panelMotion->setDuration(springMilliseconds);
    QEasingCurve curve;
    curve.setCustomType(spring);
    m_panelMotion->setEasingCurve(curve);
    connect(m_panelMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { showMotion(v.toDouble()); });
    connect(m_panelMotion, &QVariantAnimation::finished, this, [this] { settleMotion(); });
    // The signal does not say which script changed, so a save for another script rebuilds this
    // view too.
    connect(&m_store, &WritingStatsStore::revisionChanged, this, [this] { rebuild(); });
    rebuild();
}

// Falls back to 3 minutes when nothing is stored. The value is not clamped here: the stepper
// limits what it shows to 1 to 30, and record() raises anything below 1.
qint64 WritingStatsView::timeoutMinutes() const
{
    return m_defaults.intValue(QString::fromLatin1(timeoutKey)).value_or(3);
}

void WritingStatsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown many times, for example after being hidden. Later shows must neither
    // record again nor close a panel that is open.
    if (m_recorded)
        return;
    m_recorded = true;
    // The figures include the writing done up to this moment. Pages are the model's page total, the same
    // the document records, so opening the window never adds the gap between two estimates.
    m_store.record(m_script.documentID(), m_script.words(), m_script.pages(), m_now(), int(timeoutMinutes()));
    setPanels(!m_defaults.boolValue(QString::fromLatin1(onboardingSeenKey)).value_or(false), false);
}

// The topmost panel gets the key first: Enter leaves the welcome, else saves the goals, else
// closes the window through m_done. Escape closes the goal editor without saving; on the welcome
// it goes to the base class and so does not mark the welcome as seen.
void WritingStatsView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_showsWelcome)
        return leaveWelcome();
    if (enter && m_showsGoalEditor)
        return saveGoals();
    if (event->key() == Qt::Key_Escape && m_showsGoalEditor && !m_showsWelcome)
        return setPanels(false, false);
    if (enter && m_done)
        return m_done();
    QWidget::keyPressEvent(event);
}

void WritingStatsView::setMetric(WritingStatsMetric metric)
{
    m_metric = metric;
    rebuild();
}

void WritingStatsView::setRange(WritingStatsRange range)
{
    m_range = range;
    rebuild();
}

void WritingStatsView::leaveWelcome()
{
    m_defaults.setBool(QString::fromLatin1(onboardingSeenKey), true);
    // Hands the goal editor flag on unchanged: if both flags are set, setPanels() shows the
    // welcome, and the editor comes up once the welcome is left.
    setPanels(false, m_showsGoalEditor);
}

void WritingStatsView::openGoalEditor()
{
    const WritingGoals goals = m_store.goals(m_script.documentID());
    // The order pages, words, minutes is shared by m_goalTexts, m_fields, the units in setPanels()
    // and the braces in saveGoals(). Changing it in one place would store a goal under the wrong
    // metric.
    const std::optional<qint64> values[3] = {goals.pagesPerDay, goals.wordsPerDay, goals.minutesPerDay};
    for (int i = 0; i < 3; ++i)
        m_goalTexts[i] = values[i] ? QString::number(*values[i]) : QString();
    // Comes after the texts are filled, since setPanels() creates the fields from them.
    setPanels(false, true);
}

void WritingStatsView::saveGoals()
{
    // The texts are copied while the fields exist, as setPanels() deletes them. With no editor
    // open the pointers are null and the texts last held are used.
    for (int i = 0; i < 3; ++i)
        if (m_fields[i])
            m_goalTexts[i] = m_fields[i]->text();
    // Text that is not a positive whole number, such as "abc" or "0", clears its goal just as a
    // blank field does. The store emits its revision during this call, so the content behind the
    // panel is rebuilt with the new goals before the panel starts to leave.
    m_store.setGoals({WritingStatsText::positiveInteger(m_goalTexts[0]),
                      WritingStatsText::positiveInteger(m_goalTexts[1]),
                      WritingStatsText::positiveInteger(m_goalTexts[2])},
                     m_script.documentID());
    setPanels(false, false);
}

QLineEdit* WritingStatsView::goalField(int index) const
{
    return index >= 0 && index < 3 ? m_fields[index] : nullptr;
}

bool WritingStatsView::isMoving() const
{
    return m_panelMotion->state() == QAbstractAnimation::Running;
}

QWidget* WritingStatsView::scrim() const
{
    return m_scrim;
}

// Goes from the panels shown now to the ones asked for, also in the middle of a running motion.
// The old panel is deleted at once and lives on as a picture, the scrim and the blur are created
// on first need, and the new panel is built from scratch. With both flags set the welcome wins. A
// hidden window skips the motion and goes straight to rest.
void WritingStatsView::setPanels(bool welcome, bool goalEditor)
{
    m_showsWelcome = welcome;
    m_showsGoalEditor = goalEditor;
    // Stopping midway does not emit finished(), so settleMotion() does not run for the change that
    // is broken off.
    m_panelMotion->stop();
    // Starts from the cover reached so far. If the scrim is only 0.6 in when the panel closes, it
    // fades from 0.6 and does not jump to 1; going from the welcome to the goal editor it stays at
    // 1.
    m_coverFrom = m_cover;
    // The panel on screen leaves at once as far as the content and the controls go; a picture of it plays its
    // exit over the scrim.
    if (QWidget* leaving = m_welcome ? m_welcome : m_goalEditor) {
        if (m_scrim && isVisible())
            m_scrim->setLeaving(leaving->grab(), leaving->geometry());
        delete leaving;
    }
    // The effect belongs to the deleted panel, so this pointer and those to the fields are cleared
    // before showMotion() or saveGoals() can use them.
    m_entering = nullptr;
    m_welcome = m_goalEditor = nullptr;
    for (auto*& field : m_fields)
        field = nullptr;
    const bool covered = welcome || goalEditor;
    // The scrim stops the mouse, but not the keyboard: disabling the content keeps Tab and
    // shortcuts away from the controls behind the panel.
    m_main->setEnabled(!covered);
    // Nothing was open and nothing is to open, as on the first show once the welcome has been
    // seen: there is no motion to run.
    if (!m_scrim && !covered)
        return;
    if (!m_scrim) {
        m_scrim = new Scrim(this);
        m_scrim->setGeometry(rect());
        m_scrim->show();
    }
    m_scrim->setAttribute(Qt::WA_TransparentForMouseEvents, !covered);
    if (!m_main->graphicsEffect())
        m_main->setGraphicsEffect(new QGraphicsBlurEffect(m_main));
    if (!covered) {
        if (isVisible())
            m_panelMotion->start();
        else
            settleMotion();
        return;
    }
    auto* panel = new QWidget(this);
    // As a child of the scrim the panel is painted over the black and over the picture of the
    // panel before it, and its geometry is in the coordinates in which setLeaving() expects it.
    panel->setParent(m_scrim);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setObjectName(u"statsPanel"_s);
    // The selector names the panel alone; a bare rule would hand the border and the background
    // down to the labels and buttons inside.
    panel->setStyleSheet(
        u"QWidget#statsPanel { background: palette(window); border: 1px solid palette(mid); border-radius: 16px; }"_s);
    auto* column = new QVBoxLayout(panel);
    auto* buttons = new QHBoxLayout;
    if (welcome) {
        m_welcome = panel;
        panel->setFixedWidth(710);
        column->setContentsMargins(34, 34, 34, 34);
        column->setSpacing(20);
        column->addWidget(text(u"Welcome to Writing Stats"_s, panel, 34, QFont::DemiBold), 0, Qt::AlignHCenter);
        QLabel* note = text(u"Your writing activity and insights appear here automatically and stay on this "
                            u"computer."_s,
                            panel, 15, QFont::Medium, true);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        note->setFixedWidth(560);
        // Reserves the height of the wrapped text at this width, so that adjustSize() below makes
        // the panel tall enough for every line.
        note->setMinimumHeight(note->heightForWidth(560));
        column->addWidget(note, 0, Qt::AlignHCenter);
        const struct {
            const char16_t* icon;
            const char16_t* title;
            const char16_t* description;
        } rows[] = {
            {u"trophy", u"Set Goals", u"Define daily targets for pages, words, and focused writing time."},
            {u"chart.bar.xaxis", u"See Progress", u"Review activity by day, week, month, or year."},
            {u"lightbulb", u"Gain Insights", u"See streaks and discover your strongest writing days and times."}};
        for (const auto& row : rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(18);
            auto* icon = new QLabel(panel);
            icon->setFixedWidth(42);
            icon->setPixmap(
                SystemSymbol::pixmap(QString::fromUtf16(row.icon), {27, 27}, palette().color(QPalette::Highlight)));
            line->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            texts->addWidget(text(QString::fromUtf16(row.title), panel, 0, QFont::DemiBold));
            texts->addWidget(text(QString::fromUtf16(row.description), panel, 0, QFont::Normal, true));
            line->addLayout(texts, 1);
            column->addLayout(line);
        }
        auto* notNow = new QPushButton(u"Not Now"_s, panel);
        auto* setGoals = new QPushButton(u"Set Goals"_s, panel);
        auto* gotIt = new QPushButton(u"Got It"_s, panel);
        // Enter itself is handled in keyPressEvent(), which does the same as this button.
        gotIt->setDefault(true);
        connect(notNow, &QPushButton::clicked, this, [this] { leaveWelcome(); });
        connect(gotIt, &QPushButton::clicked, this, [this] { leaveWelcome(); });
        // Marks the welcome as seen and opens the editor directly. Going through leaveWelcome()
        // would first start a fade-out of the scrim and then turn it round.
        connect(setGoals, &QPushButton::clicked, this, [this] {
            m_defaults.setBool(QString::fromLatin1(onboardingSeenKey), true);
            openGoalEditor();
        });
        buttons->addWidget(notNow);
        buttons->addStretch(1);
        buttons->addWidget(setGoals);
        buttons->addWidget(gotIt);
    } else {
        m_goalEditor = panel;
        panel->setFixedWidth(470);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(22);
        column->addWidget(text(u"Writing Goals"_s, panel, 20, QFont::DemiBold), 0, Qt::AlignHCenter);
        column->addWidget(text(u"Leave a field blank to disable that goal."_s, panel, 0, QFont::Normal, true), 0,
                          Qt::AlignHCenter);
        const QString units[3] = {u"pages"_s, u"words"_s, u"minutes"_s};
        for (int i = 0; i < 3; ++i) {
            auto* row = new QHBoxLayout;
            m_fields[i] = new QLineEdit(m_goalTexts[i], panel);
            m_fields[i]->setPlaceholderText(u"—"_s);
            m_fields[i]->setFixedWidth(100);
            row->addWidget(m_fields[i]);
            row->addWidget(text(units[i] + u" / day"_s, panel, 15));
            row->addStretch(1);
            column->addLayout(row);
        }
        auto* cancel = new QPushButton(u"Cancel"_s, panel);
        auto* save = new QPushButton(u"Save Goals"_s, panel);
        save->setDefault(true);
        connect(cancel, &QPushButton::clicked, this, [this] {
            for (int i = 0; i < 3; ++i)
                m_goalTexts[i] = m_fields[i]->text();
            setPanels(false, false);
        });
        connect(save, &QPushButton::clicked, this, [this] { saveGoals(); });
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        buttons->addWidget(save);
    }
    column->addLayout(buttons);
    // The size must be final before the panel is centred, and the panel must be in place before
    // the effect draws it.
    panel->adjustSize();
    panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
    // setGraphicsEffect() hands ownership to the panel; m_entering only borrows the effect, so it
    // has to be cleared whenever the panel or the effect goes.
    m_entering = new PanelEffect(panel);
    panel->setGraphicsEffect(m_entering);
    panel->show();
    if (isVisible()) {
        // Puts the first frame in place before the animation ticks: the scrim at the cover it had,
        // the new panel at 0 and the leaving picture at 1.
        showMotion(0);
        m_panelMotion->start();
    } else {
        settleMotion();
    }
}

// `progress` runs from 0 to 1 (a little past it on the spring's overshoot) from the state the change left to
// the state it leads to.
void WritingStatsView::showMotion(double progress)
{
    // Opening from nothing, a progress of 0.5 gives a cover of 0.5 and a blur radius of 0.75.
    // Closing from a cover of 0.6, it gives 0.3.
    const double coverTo = m_showsWelcome || m_showsGoalEditor ? 1.0 : 0.0;
    m_cover = m_coverFrom + (coverTo - m_coverFrom) * progress;
    if (m_scrim) {
        m_scrim->setCover(m_cover);
        // The picture follows the progress and not the cover: when one panel replaces another the
        // cover stays at 1, yet the old panel still has to fade.
        m_scrim->setLeavingAmount(1.0 - progress);
    }
    if (auto* blur = qobject_cast<QGraphicsBlurEffect*>(m_main->graphicsEffect()))
        blur->setBlurRadius(std::max(0.0, coveredBlur * m_cover));
    // Null while the panels are closing, as only a panel that comes in carries the effect.
    if (m_entering)
        m_entering->setAmount(progress);
}

// At rest: a shown panel drawn as itself on the full scrim over the blurred content, or no scrim, no blur and
// nothing drawn over the content.
void WritingStatsView::settleMotion()
{
    const bool covered = m_showsWelcome || m_showsGoalEditor;
    m_cover = covered ? 1.0 : 0.0;
    // Removing the effect deletes it, hence the null below. From here the panel paints itself
    // directly, and not through a pixmap that is scaled on each update.
    if (QWidget* panel = m_welcome ? m_welcome : m_goalEditor)
        panel->setGraphicsEffect(nullptr);
    m_entering = nullptr;
    if (!covered) {
        // The old panel was already deleted in setPanels(), so the scrim takes no live panel with
        // it. The null makes the next opening create a fresh one.
        delete m_scrim;
        m_scrim = nullptr;
        m_main->setGraphicsEffect(nullptr);
        return;
    }
    // A covered state has a scrim, as setPanels() creates it before it can get here, so no check
    // is needed.
    m_scrim->clearLeaving();
    m_scrim->setCover(1.0);
    if (auto* blur = qobject_cast<QGraphicsBlurEffect*>(m_main->graphicsEffect()))
        blur->setBlurRadius(coveredBlur);
}

// The value's size depends on its length, so a list of several peak days gets smaller type. The
// suffix sits on the same baseline as the number, and without one the row holds the value alone.
QWidget* WritingStatsView::statCard(const QString& title, const QString& value, const std::optional<QString>& suffix,
                                    QWidget* parent)
{
    auto* card = new Card(10, 0.3, parent);
    card->setMinimumHeight(86);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(12);
    column->addWidget(text(title, card, 11, QFont::Bold, true));
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(text(value, card, WritingStatsText::cardValuePointSize(value), QFont::DemiBold), 0,
                   Qt::AlignBaseline);
    if (suffix)
        row->addWidget(text(*suffix, card, 0, QFont::DemiBold, true), 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return card;
}

QWidget* WritingStatsView::chartCard(QWidget* parent)
{
    // One reading of the clock serves the samples, the chart's periods and the date line, so
    // around midnight they cannot fall on different days.
    const QDateTime now = m_now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const WritingStatsSnapshot snapshot = m_store.snapshot(m_script.documentID(), now, zone);
    const QList<WritingChartPoint> points = snapshot.chartPoints(m_metric, m_range, now, zone);
    const std::optional<qint64> goal = WritingStatsText::goalOf(m_store.goals(m_script.documentID()), m_metric);

    auto* card = new Card(12, 0.35, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    QStringList ranges;
    // In the order of the enum, since the picker's button number is cast straight back to a
    // WritingStatsRange.
    for (auto r : {WritingStatsRange::day, WritingStatsRange::week, WritingStatsRange::month, WritingStatsRange::year})
        ranges.append(WritingStatsText::rangeTitle(r));
    column->addWidget(segmented(ranges, int(m_range), 470, card, [this](int i) { setRange(WritingStatsRange(i)); }), 0,
                      Qt::AlignHCenter);

    auto* summary = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(text(u"TOTAL"_s, card, 11, QFont::Bold, true));
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(6);
    // The unrounded sum goes to unitWord(), which rounds it as currentTotal() rounds the same
    // points: 0.96 minutes reads "1 minute".
    double total = 0;
    for (const WritingChartPoint& point : points)
        total += point.value;
    totalRow->addWidget(text(WritingStatsText::currentTotal(points, m_metric), card, 34, QFont::Medium), 0,
                        Qt::AlignBaseline);
    totalRow->addWidget(text(WritingStatsText::unitWord(m_metric, total), card, 0, QFont::Normal, true), 0,
                        Qt::AlignBaseline);
    totalRow->addStretch(1);
    left->addLayout(totalRow);
    left->addWidget(
        text(QLocale().toString(now.toTimeZone(zone).date(), QLocale::LongFormat), card, 0, QFont::DemiBold, true));
    summary->addLayout(left);
    summary->addStretch(1);
    if (goal) {
        QLabel* badge = text(WritingStatsText::goalBadge(*goal, m_metric), card, 0, QFont::DemiBold);
        badge->setObjectName(u"goalBadge"_s);
        badge->setStyleSheet(
            u"QLabel#goalBadge { color: black; background: rgba(255, 204, 0, 217); border-radius: 14px;"
            " padding: 7px 14px; }"_s);
        summary->addWidget(badge, 0, Qt::AlignBottom);
    }
    column->addLayout(summary);

    // Has no parent here: the chart takes over the series and axes added to it, and the QChartView
    // made below takes over the chart.
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(QColor(0, 0, 0, 33));
    auto* set = new QBarSet(WritingStatsText::metricTitle(m_metric));
    QLinearGradient fill(0, 1, 0, 0);
    // Coordinates are fractions of each bar's own box, so each bar, short or tall, runs from the
    // softer colour at its foot (0, 1) to the full accent at its top (0, 0).
    fill.setCoordinateMode(QGradient::ObjectMode);
    QColor accent = palette().color(QPalette::Highlight);
    QColor soft = accent;
    soft.setAlphaF(0.72);
    fill.setColorAt(0, soft);
    fill.setColorAt(1, accent);
    set->setBrush(fill);
    set->setPen(Qt::NoPen);
    QStringList categories;
    double top = 0;
    for (const WritingChartPoint& point : points) {
        set->append(point.value);
        categories.append(point.label);
        top = std::max(top, point.value);
    }
    auto* bars = new QBarSeries;
    bars->setName(u"Period"_s);
    bars->append(set);
    chart->addSeries(bars);
    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(categories);
    // Only the listed values carry a label.
    const QStringList shown = WritingStatsText::axisValues(m_range, points);
    QStringList labels;
    // Stays parallel to `categories`, with an empty string for each bar without a label. For week
    // and year the two lists are the same, and the extra axis below is not needed.
    for (const QString& category : categories)
        labels.append(shown.contains(category) ? category : QString());
    xAxis->setCategories(categories);
    QColor grid = palette().color(QPalette::PlaceholderText);
    grid.setAlphaF(0.12);
    xAxis->setGridLineColor(grid);
    xAxis->setLabelsColor(palette().color(QPalette::PlaceholderText));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    xAxis->setLabelsFont(small);
    chart->addAxis(xAxis, Qt::AlignBottom);
    // An axis can be attached to a series once both are in the chart, so addSeries() and addAxis()
    // come first.
    bars->attachAxis(xAxis);
    auto* yAxis = new QValueAxis;
    grid.setAlphaF(0.22);
    yAxis->setGridLineColor(grid);
    yAxis->setLabelsColor(palette().color(QPalette::PlaceholderText));
    yAxis->setLabelFormat(u"%g"_s);
    chart->addAxis(yAxis, Qt::AlignRight);
    bars->attachAxis(yAxis);
    if (m_range == WritingStatsRange::day && goal && !points.isEmpty()) {
        auto* line = new QLineSeries;
        line->setName(u"Daily goal"_s);
        // Bar i is centred on x = i and its slot is one wide, so for 24 hours the line runs from
        // -0.5 to 23.5, the full width of the plot.
        line->append(-0.5, double(*goal));
        line->append(double(points.size()) - 0.5, double(*goal));
        QPen dashed(QColor(255, 204, 0), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; with a width of 1 that is 5 pixels drawn and 4 left
        // out.
        dashed.setDashPattern({5, 4});
        line->setPen(dashed);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
        // The goal takes part in the scale. Without this, a goal of 500 on a day of 120 words
        // would lie above the axis and not be seen.
        top = std::max(top, double(*goal));
    }
    const WritingStatsText::ValueAxisScale scale = WritingStatsText::valueAxisScale(top, m_metric);
    // The tick count includes the mark at 0: a top of 800 with a step of 200 needs 5. Range and
    // count must come from the same scale, or the marks fall on uneven numbers.
    yAxis->setRange(0, scale.top);
    yAxis->setTickCount(scale.tickCount());
    // A category axis fits each label into its own bar's width ("12 AM" under one of 24 bars reads "1…"):
    // when only some bars are labelled, the labels stand on a value axis over the same places instead, where
    // each has the room up to its neighbour. The category axis keeps the bars and the grid; its names must be
    // distinct, so the unlabelled ones get distinct invisible names.
    if (labels != categories) {
        QStringList distinct;
        // Bar i gets i + 1 zero-width spaces, so no two names have the same length; the axis would
        // drop repeated names, and the bars would no longer match their places.
        for (qsizetype i = 0; i < labels.size(); ++i)
            distinct.append(labels[i].isEmpty() ? QString(i + 1, QChar(0x200B)) : labels[i]);
        xAxis->setCategories(distinct);
        xAxis->setLabelsVisible(false);
        auto* marks = new QCategoryAxis;
        marks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // No series is attached to this axis, so its range is set by hand to that of the bars,
        // half a slot beyond the first and last centre. Otherwise the labels would drift away from
        // their bars.
        marks->setRange(-0.5, double(labels.size()) - 0.5);
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (!labels[i].isEmpty())
                marks->append(labels[i], double(i));
        marks->setLabelsColor(palette().color(QPalette::PlaceholderText));
        marks->setLabelsFont(small);
        marks->setLineVisible(false);
        marks->setGridLineVisible(false);
        chart->addAxis(marks, Qt::AlignBottom);
    }
    // Belongs to the card and goes with it at the next rebuild(), which sets this pointer anew; do
    // not keep a copy of it.
    m_chart = new QChartView(chart, card);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(285);
    // A picture to read, with nothing in it to work: Tab passes it by.
    m_chart->setFocusPolicy(Qt::NoFocus);
    // The viewport is a widget of its own inside the view and needs the same setting.
    m_chart->viewport()->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_chart, 1);
    return card;
}

void WritingStatsView::rebuild()
{
    // Takes the cards, the chart and the controls with it, and the layout lets go of a deleted
    // widget by itself. An open panel is not touched, as it is a child of the scrim and not of the
    // content.
    delete m_content;
    m_content = new QWidget(m_main);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const QDateTime now = m_now();
    const WritingStatsSnapshot snapshot = m_store.snapshot(m_script.documentID(), now, QTimeZone::systemTimeZone());

    auto* header = new QHBoxLayout;
    header->addWidget(text(u"Writing Stats"_s, m_content, 24, QFont::DemiBold));
    header->addStretch(1);
    auto* done = new QPushButton(u"Done"_s, m_content);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_done)
            m_done();
    });
    header->addWidget(done);
    column->addLayout(header);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(statCard(u"CURRENT STREAK"_s, QString::number(snapshot.currentStreak),
                              WritingStatsText::streakSuffix(snapshot.currentStreak), m_content),
                     1);
    cards->addWidget(statCard(u"LONGEST STREAK"_s, QString::number(snapshot.longestStreak),
                              WritingStatsText::streakSuffix(snapshot.longestStreak), m_content),
                     1);
    cards->addWidget(statCard(u"PEAK DAYS"_s, snapshot.peakDays, std::nullopt, m_content), 1);
    cards->addWidget(statCard(u"PEAK TIMES"_s, snapshot.peakTimes, std::nullopt, m_content), 1);
    column->addLayout(cards);

    QStringList metrics;
    // The same rule as for the ranges: the order here must be that of WritingStatsMetric.
    for (auto m : {WritingStatsMetric::words, WritingStatsMetric::pages, WritingStatsMetric::time})
        metrics.append(WritingStatsText::metricTitle(m));
    column->addWidget(
        segmented(metrics, int(m_metric), 360, m_content, [this](int i) { setMetric(WritingStatsMetric(i)); }), 0,
        Qt::AlignHCenter);
    column->addWidget(chartCard(m_content), 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(text(u"Session timeout"_s, m_content, 0, QFont::Normal, true));
    auto* stepper = new QSpinBox(m_content);
    stepper->setRange(1, 30);
    // Value and suffix are set before the signal is connected, so building the row never writes to
    // the defaults. A stored 45 shows as 30 and stays 45 until the writer changes the number.
    stepper->setValue(int(std::clamp<qint64>(timeoutMinutes(), 1, 30)));
    // The unit follows the number: "1 minute", "2 minutes".
    const auto suffix = [](int value) -> QString { return u" "_s + PluralText::count("minute(s)", value); };
    stepper->setSuffix(suffix(stepper->value()));
    stepper->setObjectName(u"sessionTimeout"_s);
    stepper->setAccessibleName(u"Session timeout"_s);
    connect(stepper, &QSpinBox::valueChanged, this, [this, stepper, suffix](int value) {
        stepper->setSuffix(suffix(value));
        // Storing the timeout does not change the store's revision, so the stepper is not rebuilt
        // under the writer's hand while the number is being changed.
        m_defaults.setInt(QString::fromLatin1(timeoutKey), value);
    });
    footer->addWidget(stepper);
    footer->addStretch(1);
    auto* setGoals = new QPushButton(u"Set Goals"_s, m_content);
    connect(setGoals, &QPushButton::clicked, this, [this] { openGoalEditor(); });
    footer->addWidget(setGoals);
    column->addLayout(footer);
    m_mainLayout->addWidget(m_content);
    // A child made after its parent is on screen stays hidden until it is shown, which is the case
    // for every rebuild after the first show.
    m_content->show();
}
