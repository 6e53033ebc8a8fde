/*
 * Shows the analysed scenes as a row of chips in a timeline lane, beside a column with the title
 * and scene count. Document changes, a new analysis, zoom, selection and lane resizes all lead to
 * render(), which weighs the scenes, fits their widths to the lane and then does the least it can:
 * nothing, an update of the chips whose scenes may differ, or a new row that reuses the chips of
 * scenes still present. Clicks and menu choices come back through the actions set in chipValue(),
 * which change the selection, the editor session or the document.
 */
#include "window/SceneOutlineStrip.h"

#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "document/ScreenplayDocument.h"
#include "platform/PluralText.h"
#include "window/NativeSceneTimelineViewport.h"
#include "window/SceneOutlineButton.h"
#include "window/SceneOutlineStripMetrics.h"
#include "window/SceneTimelineContainerView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMultiHash>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The row of chips, as wide as its chips together.
class SceneOutlineRow final : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {m_naturalWidth, SceneTimelineContainerView::rowHeight}; }
    void setNaturalWidth(int width)
    {
        m_naturalWidth = width;
        // Tells a layout around the row that its size hint has changed; without it the old width
        // could stay in use.
        updateGeometry();
    }

private:
    int m_naturalWidth = 0;
};

QFont captionFont(QFont font, bool semibold)
{
    font.setPointSizeF(10 * 0.75); // 10 view points
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SceneOutlineStrip::SceneOutlineStrip(ScreenplayDocument& document, ScreenplayEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_session(&session)
    , m_analysis(std::make_shared<const NativeScreenplayAnalysis>())

{
    setFixedHeight(stripHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* labels = new QWidget(this);
    labels->setFixedSize(labelColumnWidth, stripHeight);
    labels->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(labels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QWidget(labels);
    title->setFixedSize(labelColumnWidth, SceneTimelineContainerView::rowHeight);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->setSpacing(5);
    auto* outline = new QLabel(tr("Outline"), title);
    outline->setFont(captionFont(font(), true));
    m_count = new QLabel(title);
    m_count->setFont(captionFont(font(), false));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    titleRow->addWidget(outline);
    titleRow->addWidget(m_count);
    titleRow->addStretch(1);
    column->addWidget(title);
    // Leaves the height of the timeline's controls empty below the title, which keeps the title
    // level with the chips.
    column->addSpacing(SceneTimelineContainerView::controlsHeight);
    layout->addWidget(labels);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_timeline = new NativeSceneTimelineViewport(this);
    m_timeline->container()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timeline->container()->setFixedHeight(stripHeight);
    // The render at the end of the constructor runs before the strip is laid out; the lane's
    // resize events bring the chips to their real widths.
    m_timeline->container()->installEventFilter(this);
    layout->addWidget(m_timeline->container(), 1);
    // Made without a parent; render() hands it to the timeline once the chips are placed.
    m_row = new SceneOutlineRow;
    connect(m_timeline, &NativeSceneTimelineViewport::zoomChanged, this, &SceneOutlineStrip::setTimelineZoom);

    // The chips follow the elements (their widths) and the scene colours; the rest of the document's
    // content, and its other news, leave them as they are, but for whether the colours may be set.
    connect(&document, &ScreenplayDocument::contentChanged, this, &SceneOutlineStrip::contentChanged);
    // Compares with what was last drawn, so this signal costs a render only when the permission to
    // edit has turned.
    connect(&document, &ScreenplayDocument::changed, this, [this] {
        if (m_document && m_drawn && m_drawn->layout.colorsEnabled != m_document->accessPolicy().canEdit)
            render();
    });
    render();
}

void SceneOutlineStrip::contentChanged(const ScriptChange& change)
{
    using Part = ScriptChange::Part;
    // Taken in before render(), which passes the gathered changes on to the weighing.
    if (change.changes(Part::Elements))
        m_sinceWeighed.take(change.elements);
    if (change.parts & (Part::Elements | Part::Settings))
        render();
}

void SceneOutlineStrip::setAnalysis(std::shared_ptr<const NativeScreenplayAnalysis> analysis)
{
    // A null analysis becomes an empty one, because countText() and render() use m_analysis
    // without testing it.
    m_analysis = analysis ? std::move(analysis) : std::make_shared<const NativeScreenplayAnalysis>();
    render();
}

void SceneOutlineStrip::setTimelineZoom(double zoom)
{
    if (zoom == m_timelineZoom)
        return;
    m_timelineZoom = zoom;
    render();
}

QString SceneOutlineStrip::countText() const
{
    return PluralText::count("%n scene(s)", m_analysis->scenes.size());
}

// In row order. A later render() can remove a chip whose scene is gone, so the list should not be
// kept across one.
QList<NativeSceneOutlineButton::Coordinator*> SceneOutlineStrip::chips() const
{
    QList<NativeSceneOutlineButton::Coordinator*> result;
    for (const auto& [id, chip] : m_chips)
        result.append(chip);
    return result;
}

bool SceneOutlineStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The chips fill the lane: a new lane width gives new widths.
    if (watched == m_timeline->container() && event->type() == QEvent::Resize)
        render();
    // The event is only observed, and the lane still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

NativeSceneOutlineButton SceneOutlineStrip::chipValue(const NativeParsedScene& scene,
                                                      const QMap<qint64, QString>& colors, bool colorsEnabled)
{
    const qint64 id = scene.id;
    NativeSceneOutlineButton value;
    value.scene = scene;
    value.isSelected = m_selectedSceneID == id;
    const auto color = colors.constFind(id);
    if (color != colors.cend())
        value.sceneColor = *color;
    value.colorsEnabled = colorsEnabled;
    // The actions hold a guarded pointer and the scene's id, not its position: called after the
    // strip is gone they do nothing, and after a new analysis they still mean the same scene.
    QPointer<SceneOutlineStrip> self(this);
    value.selectAction = [self, id] {
        if (self)
            self->selectScene(id);
    };
    value.showAction = [self, id] {
        if (self)
            self->showScene(id);
    };
    value.hideOutlineAction = [self] {
        if (!self)
            return;
        if (self->m_session)
            self->m_session->setShowsSceneStrip(false);
        // Sent whether or not there is still a session to record the choice.
        Q_EMIT self->hideRequested();
    };
    // Writes to the document and leaves the chip alone; the chip takes the colour when the
    // document reports a change of its settings.
    value.colorAction = [self, id](std::optional<QString> text) {
        if (self && self->m_document)
            self->m_document->settings().updateSceneColor(id, text);
    };
    return value;
}

void SceneOutlineStrip::selectScene(qint64 id)
{
    if (m_selectedSceneID == id)
        return;
    m_selectedSceneID = id;
    render();
}

void SceneOutlineStrip::showScene(qint64 id)
{
    // Returns early inside when the scene is already selected, but the jump below still runs, so
    // asking again brings the text back to the scene.
    selectScene(id);
    if (m_session) {
        if (ScreenplayTextView* view = m_session->textView())
            view->goToElement(id, false);
    }
}

void SceneOutlineStrip::render()
{
    // Turns away a nested call, such as a lane resize that arrives while chips are being placed.
    // Each return after the flag is set has to clear it, or the strip would stop rendering for
    // good.
    if (!m_document || m_rendering)
        return;
    m_rendering = true;
    const QuirewellDocumentModel& model = m_document->model();
    const NativeParsedSceneList& scenes = m_analysis->scenes;

    QList<SceneTimelineWeights::Scene> spans;
    spans.reserve(scenes.size());
    for (const NativeParsedScene& scene : scenes)
        spans.append({scene.id, scene.index});
    // The weights get the changes gathered since the last weighing, and only then is the collector
    // told they were read. Both happen before the early return below, so a render that draws
    // nothing still uses up its changes.
    const QList<double> weights = m_weights.weights(model.elements, spans, m_sinceWeighed);
    m_sinceWeighed.readAt(model.elements.size());
    m_chipWidths =
        SceneOutlineStripMetrics::fittedSceneWidths(weights, m_timelineZoom, m_timeline->container()->width());

    const QMap<qint64, QString> colors = model.sceneColors();
    const bool colorsEnabled = m_document->accessPolicy().canEdit;
    const int laneWidth = m_timeline->container()->width();
    // Gathers what the chips are drawn from, with the analysis known by its address. Another input
    // to the chips has to be added here as well, or a change in it alone would end at the
    // comparison below.
    Drawn drawn{m_analysis.get(), {m_chipWidths, colors, colorsEnabled, m_selectedSceneID, laneWidth, m_timelineZoom}};
    if (drawn == m_drawn) {
        m_rendering = false;
        return;
    }
    // A new analysis with the chips where they were (a letter's pause, mostly): only the scenes between
    // the two analyses' shared chunks can read otherwise, and only their chips are told.
    if (m_drawn && m_drawn->layout == drawn.layout && m_chips.size() == scenes.size()
        && m_drawnScenes.size() == scenes.size()) {
        // The suffix is asked for within the n - prefix scenes that the prefix leaves. With ten
        // scenes, four shared in front and five behind, prefix is 4 and end is 10 - 5 = 5, so only
        // chip 4 is updated.
        const qsizetype n = scenes.size();
        const qsizetype prefix = scenes.sharedPrefix(m_drawnScenes);
        const qsizetype end = n - scenes.sharedSuffix(m_drawnScenes, n - prefix);
        bool sameScenes = true;
        // Chips are matched by position here, so a different id in the range, as when one scene
        // replaces another, falls through to the full pass.
        for (qsizetype i = prefix; i < end && sameScenes; ++i)
            sameScenes = m_chips[i].first == scenes[i].id;
        if (sameScenes) {
            for (qsizetype i = prefix; i < end; ++i)
                m_chips[i].second->update(chipValue(scenes[i], colors, colorsEnabled));
            m_drawn = std::move(drawn);
            m_drawnScenes = scenes;
            m_count->setText(countText());
            m_rendering = false;
            return;
        }
    }
    m_drawn = std::move(drawn);
    m_drawnScenes = scenes;

    // Each chip keeps its coordinator (and an open summary) for as long as its scene is shown.
    QMultiHash<qint64, NativeSceneOutlineButton::Coordinator*> previous;
    // A multi-hash finds the latest inserted value of a key first. Inserting from the back
    // therefore gives scenes that share an id their old chips in row order: for chips A and B, B
    // goes in first and A is found first.
    for (auto it = m_chips.crbegin(); it != m_chips.crend(); ++it)
        previous.insert(it->first, it->second);
    QList<std::pair<qint64, NativeSceneOutlineButton::Coordinator*>> chips;
    chips.reserve(scenes.size());
    double sum = 0;
    int x = 0;
    for (qsizetype i = 0; i < scenes.size(); ++i) {
        const NativeParsedScene& scene = scenes[i];
        NativeSceneOutlineButton value = chipValue(scene, colors, colorsEnabled);
        NativeSceneOutlineButton::Coordinator* chip = nullptr;
        if (auto found = previous.find(scene.id); found != previous.end()) {
            chip = found.value();
            // A claimed chip leaves the hash, so a second scene with this id cannot take it too
            // and what remains at the end is unused.
            previous.erase(found);
            chip->update(std::move(value));
        } else {
            chip = new NativeSceneOutlineButton::Coordinator(std::move(value), m_row);
            // A child added to a parent already on screen stays hidden until it is shown.
            chip->button()->show();
        }
        // Whole points from the running total, so that rounding never adds up along the row.
        sum += m_chipWidths[i];
        // Three widths of 10.4 give totals 10.4, 20.8 and 31.2, so the chips end at 10, 21 and 31;
        // rounding each width alone would end the row at 30.
        const int end = int(std::lround(sum));
        chip->button()->setGeometry(x, 0, std::max(end - x, 0), SceneTimelineContainerView::rowHeight);
        x = end;
        chips.append({scene.id, chip});
    }
    for (NativeSceneOutlineButton::Coordinator* gone : std::as_const(previous))
        delete gone->button();
    m_chips = std::move(chips);

    // After the loop x is the right edge of the last chip, or 0 without scenes. It is set before
    // the timeline's update, so that the row already has its new width there.
    static_cast<SceneOutlineRow*>(m_row)->setNaturalWidth(x);
    m_count->setText(countText());
    m_timeline->update(m_row, m_timelineZoom);
    m_rendering = false;
}
