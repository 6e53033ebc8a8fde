/*
 * Builds the changes panel and fills its blocks from the attribution model. A new caret element, a
 * change of the document's elements, a palette change or showing the panel leads to
 * refreshIfNeeded, which asks the model for fresh data only if its key differs from the last one.
 * The model answers through signals, and showLine, showScene and showChanges then rewrite their
 * blocks from what it holds. The close button and the colour switch write to the model, while a
 * changed scene's row posts a command.
 */
#include "shared_authorship_views/NativeChangesPanel.h"

#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"
#include "navigator/InspectorStyle.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship/NativeAttributionNames.h"
#include "shared_authorship_views/NativeAuthorDots.h"
#include "shared_authorship_views/NativeShareBar.h"
#include "window/ScreenplayWindowCommands.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace {

// Shared by the line and scene blocks for when there is no author to name.
const auto nothingWritten = "Nothing written here yet.";

// The parent must not be null, because the text colour is worked out from it.
QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InspectorStyle::secondary(*parent));
    label->setPalette(palette);
    label->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InspectorStyle::secondary(*parent));
    label->setPalette(palette);
    return label;
}

QLabel* groupTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(InspectorStyle::font(InspectorStyle::TextStyle::body, QFont::Medium));
    return label;
}

// A changed scene: its heading, then its authors' dots and who changed it; the whole row is a button.
class ChangedSceneRow : public QPushButton {
public:
    // The row is a button with labels laid out inside it. The labels let the mouse through, so
    // that a click or hover on them reaches the button.
    ChangedSceneRow(const QString& heading, const QList<QColor>& colors, const QString& byline, QWidget* parent)
        : QPushButton(parent)
        , m_heading(heading)
        , m_byline(byline)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button has no text of its own, so a screen reader gets the heading and byline from
        // here.
        setAccessibleName(heading + QStringLiteral(", ") + byline);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(3);
        auto* title = new QLabel(this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setWeight(QFont::DemiBold);
        title->setFont(mono);
        // Cut to 320 - 56 = 264 pixels so that a long heading cannot widen the row; the tooltip
        // keeps the whole of it.
        title->setText(title->fontMetrics().elidedText(heading, Qt::ElideRight, NativeChangesPanel::panelWidth - 56));
        title->setToolTip(heading);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(title);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* dots = new NativeAuthorDots(colors, this);
        dots->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(dots);
        auto* by = secondaryLabel(byline, this);
        by->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(by, 1);
        layout->addLayout(line);
    }

    QString text() const { return m_heading + QStringLiteral(" | ") + m_byline; }
    // The button's own hint would be worked out from its empty text. The height policy is fixed,
    // so the row needs the height of its layout to show both lines.
    QSize sizeHint() const override { return layout()->sizeHint(); }

private:
    QString m_heading;
    QString m_byline;
};

} // namespace

// The model is held by reference and must outlive the panel. The document and the commands are
// held by guarded pointers, which turn null when their objects go, so they are checked before use.
NativeChangesPanel::NativeChangesPanel(NativeAttributionModel& model, ScreenplayDocument& document,
                                       ScreenplayWindowCommands* commands, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_document(&document)
    , m_commands(commands)
{
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Changes"));
    QPalette background = palette();
    background.setColor(QPalette::Window, InspectorStyle::windowBackground(*this));
    setPalette(background);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* edge = new QFrame(this);
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Plain);
    outer->addWidget(edge);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addLayout(column, 1);

    auto* bar = InspectorStyle::makeBar(*this, this);
    bar->setFixedHeight(37);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral("Changes"), bar);
    title->setFont(InspectorStyle::font(InspectorStyle::TextStyle::body, QFont::DemiBold));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    auto* close = new QToolButton(bar);
    close->setAutoRaise(true);
    close->setFixedSize(24, 24);
    close->setIconSize(QSize(11, 11));
    close->setIcon(SystemSymbol::icon(QStringLiteral("xmark")));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    barLayout->addWidget(close);
    m_close = close;
    // Closing only tells the model that the panel is no longer open; nothing here hides the
    // widget.
    connect(close, &QToolButton::clicked, this, [this] { m_model.setPanelOpen(false); });
    column->addWidget(bar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the scroller's width, so long labels wrap instead of needing the
    // horizontal bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its switch and rows take the keyboard; the scroller itself is no stop of Tab.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* blocks = new QVBoxLayout(content);
    blocks->setContentsMargins(12, 12, 12, 12);
    blocks->setSpacing(10);

    // Author colours.
    auto* colorsBox = new QWidget(content);
    auto* colorsLayout = new QHBoxLayout(colorsBox);
    colorsLayout->setContentsMargins(0, 0, 0, 0);
    auto* colorsText = new QVBoxLayout;
    colorsText->setSpacing(2);
    colorsText->addWidget(new QLabel(QStringLiteral("Author colors"), colorsBox));
    colorsText->addWidget(secondaryLabel(QStringLiteral("Each person's writing is tinted in their color."), colorsBox));
    colorsLayout->addLayout(colorsText, 1);
    m_colors = new QCheckBox(colorsBox);
    m_colors->setAccessibleName(QStringLiteral("Author colors"));
    // Set before the signal is connected, so that showing the current value does not write it back
    // to the model.
    m_colors->setChecked(m_model.authorColors());
    colorsLayout->addWidget(m_colors, 0, Qt::AlignVCenter);
    connect(m_colors, &QCheckBox::toggled, this, [this](bool on) { m_model.setAuthorColors(on); });
    // The switch also follows changes made elsewhere. The comparison leaves a box that already
    // agrees alone, which ends the round trip after the user toggles it.
    connect(&m_model, &NativeAttributionModel::authorColorsChanged, m_colors, [this](bool on) {
        if (m_colors->isChecked() != on)
            m_colors->setChecked(on);
    });
    blocks->addWidget(new InspectorCard(new InspectorRow(colorsBox), content));

    // Who wrote this.
    blocks->addWidget(sectionTitle(QStringLiteral("Who wrote this"), content));
    auto* who = new QWidget(content);
    auto* whoLayout = new QVBoxLayout(who);
    whoLayout->setContentsMargins(0, 0, 0, 0);
    whoLayout->setSpacing(4);
    whoLayout->addWidget(groupTitle(QStringLiteral("This line"), who));
    // Stays for the panel's life and only has its text replaced, unlike the scene and changes
    // blocks, whose widgets are rebuilt.
    m_line = secondaryLabel(QString(), who);
    whoLayout->addWidget(m_line);
    whoLayout->addSpacing(8);
    whoLayout->addWidget(groupTitle(QStringLiteral("This scene"), who));
    auto* sceneBox = new QWidget(who);
    // Kept as a member because showScene empties and refills it; the box it is set on becomes the
    // parent of the new widgets.
    m_scene = new QVBoxLayout(sceneBox);
    m_scene->setContentsMargins(0, 0, 0, 0);
    m_scene->setSpacing(4);
    whoLayout->addWidget(sceneBox);
    blocks->addWidget(new InspectorCard(new InspectorRow(who), content));

    // Changes since last opened.
    blocks->addWidget(sectionTitle(QStringLiteral("Changes since you last opened"), content));
    auto* changesBox = new QWidget(content);
    m_changes = new QVBoxLayout(changesBox);
    m_changes->setContentsMargins(0, 0, 0, 0);
    m_changes->setSpacing(2);
    blocks->addWidget(changesBox);
    // Takes up the spare height, so that the blocks stay together at the top.
    blocks->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    connect(&m_model, &NativeAttributionModel::lineChanged, this, &NativeChangesPanel::showLine);
    connect(&m_model, &NativeAttributionModel::sceneChanged, this, &NativeChangesPanel::showScene);
    // What the changes block shows depends both on the list and on whether it has been read, so
    // either signal rebuilds it.
    connect(&m_model, &NativeAttributionModel::changesChanged, this, &NativeChangesPanel::showChanges);
    connect(&m_model, &NativeAttributionModel::changesReadChanged, this, &NativeChangesPanel::showChanges);
    // The panel reads the elements alone.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        if (change.changes(ScriptChange::Part::Elements))
            refreshIfNeeded();
    });
    // The signals report only later changes, so what the model already holds is shown by hand
    // once.
    showLine();
    showScene();
    showChanges();
}

// Joins the names and closes with a full stop. The reader's own entry becomes a lower-case "you",
// since it stands inside the sentence; the legend in showScene writes "You".
QString NativeChangesPanel::sentence(const QString& lead, const QList<NativeAuthorView>& authors)
{
    QStringList names;
    for (const NativeAuthorView& author : authors)
        names.append(author.you ? QStringLiteral("you") : author.name);
    return lead + NativeAttributionNames::joinNames(names) + u'.';
}

// A total of zero or less gives 0 instead of a division by zero. 1 of 8 is 12.5 and gives 13. Each
// share is rounded alone, so the figures need not add up to 100: three equal shares show 33 each.
int NativeChangesPanel::percent(qint64 units, qint64 total)
{
    return total <= 0 ? 0 : int(std::lround(double(units) / double(total) * 100.0));
}

// The id is kept even while the panel is hidden, and showEvent then refreshes with it.
void NativeChangesPanel::setSelectedElementID(std::optional<qint64> id)
{
    m_selected = id;
    refreshIfNeeded();
}

// Gathers what decides whether the model must be asked again: the selection, the appearance, the
// number of elements and the texts of the selected scene. Rewording a line in another scene leaves
// the key equal, while adding or removing one anywhere changes the count.
NativeChangesPanel::RefreshKey NativeChangesPanel::key() const
{
    RefreshKey made;
    made.selected = m_selected;
    made.dark = NativeCollaboratorColors::isDark(palette());
    // Without a document only the selection and appearance are filled in.
    if (!m_document)
        return made;
    const auto& elements = m_document->model().elements;
    made.count = elements.size();
    if (m_selected) {
        const QList<qint64> ids = NativeAttributionNames::sceneLines(elements, *m_selected);
        for (const ScreenplayElement& element : elements) {
            if (ids.contains(element.id()))
                made.scene.append(element.text());
        }
    }
    return made;
}

// A hidden panel does no work and leaves the last key as it was, however often the document
// changes.
void NativeChangesPanel::refreshIfNeeded()
{
    if (!isVisible() || !m_document)
        return;
    const RefreshKey now = key();
    if (m_lastKey && *m_lastKey == now)
        return;
    // Stored before the model is called, so that a call back into this method during the refresh
    // finds an equal key and stops.
    m_lastKey = now;
    ++m_refreshes;
    m_model.refresh(m_selected, m_document->model().elements, now.dark);
}

void NativeChangesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Forgetting the key makes each showing refresh, even if nothing in the key changed while the
    // panel was hidden. The model may have been given other data meanwhile.
    m_lastKey.reset();
    refreshIfNeeded();
}

void NativeChangesPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The key holds only whether the palette is dark, so a palette change that keeps that answer
    // asks for nothing.
    if (event->type() == QEvent::PaletteChange)
        refreshIfNeeded();
}

// Empties a block before it is filled again. takeAt hands the item over to the caller, and a
// widget's item does not own the widget, so both have to be deleted.
void NativeChangesPanel::clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            delete inner;
        delete item;
    }
}

void NativeChangesPanel::showLine()
{
    const auto& line = m_model.line();
    m_line->setText(line.isEmpty() ? QString::fromLatin1(nothingWritten)
                                   : sentence(QStringLiteral("Written by "), line));
}

// Rebuilds the scene block as a bar of shares with a legend row for each author below it.
void NativeChangesPanel::showScene()
{
    clear(m_scene);
    QWidget* box = m_scene->parentWidget();
    const auto& scene = m_model.scene();
    qint64 total = 0;
    for (const NativeAuthorShareView& share : scene)
        total += share.units;
    // Covers both a scene without authors and one whose shares are all zero, so the bar and
    // percentages are only made for a positive total.
    if (total < 1) {
        m_scene->addWidget(secondaryLabel(QString::fromLatin1(nothingWritten), box));
        return;
    }
    // The bar gets the raw units, in the same order as the legend rows; only the legend rounds
    // them.
    QList<NativeShareBar::Segment> segments;
    for (const NativeAuthorShareView& share : scene)
        segments.append({share.author.color, share.units});
    auto* bar = new NativeShareBar(segments, box);
    m_scene->addWidget(bar);
    for (const NativeAuthorShareView& share : scene) {
        auto* row = new QWidget(box);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new NativeAuthorDots({share.author.color}, row));
        const QString name = share.author.you ? QStringLiteral("You") : share.author.name;
        auto* nameLabel = secondaryLabel(name, row);
        // Undoes the wrapping that secondaryLabel switches on, so that each legend row stays one
        // line high.
        nameLabel->setWordWrap(false);
        layout->addWidget(nameLabel, 1);
        auto* amount = secondaryLabel(QString::number(percent(share.units, total)) + u'%', row);
        amount->setWordWrap(false);
        // Right-aligned in a width for "100%", so that the numbers line up.
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMinimumWidth(amount->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
        layout->addWidget(amount);
        // Read aloud as, for example, "Ann, 40%".
        row->setAccessibleName(name + QStringLiteral(", ") + amount->text());
        // sceneTexts recognises legend rows by this name and reads their accessible name, so the
        // two methods must change together.
        row->setObjectName(QStringLiteral("legend"));
        m_scene->addWidget(row);
    }
}

// The order of the checks matters. Until the changes have been read, an absent list means nothing
// yet, so the progress indicator comes first; once read, an absent list gives the message about
// next time, and an empty one says that nothing changed.
void NativeChangesPanel::showChanges()
{
    clear(m_changes);
    QWidget* box = m_changes->parentWidget();
    if (!m_model.changesRead()) {
        auto* busy = new QProgressBar(box);
        // Equal ends make Qt show a busy indicator with no percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(60, 6);
        m_changes->addWidget(busy);
        return;
    }
    const auto& changes = m_model.changes();
    if (!changes) {
        m_changes->addWidget(secondaryLabel(
            QStringLiteral("From now on, what others change shows here the next time you open this script."), box));
        return;
    }
    if (changes->isEmpty()) {
        m_changes->addWidget(secondaryLabel(QStringLiteral("Nothing changed since you last opened this script."), box));
        return;
    }
    for (const NativeChangedScene& scene : *changes) {
        QList<QColor> colors;
        for (const NativeAuthorView& author : scene.authors)
            colors.append(author.color);
        // A missing heading and an empty one are treated alike.
        const QString heading =
            scene.heading && !scene.heading->isEmpty() ? *scene.heading : QStringLiteral("Before the first scene");
        auto* row = new ChangedSceneRow(heading, colors, sentence(QStringLiteral("Changed by "), scene.authors), box);
        // Copied out because the click comes long after this loop, when the scene it refers to may
        // no longer be in the model.
        const qint64 target = scene.firstElementId;
        connect(row, &QPushButton::clicked, this, [this, target] {
            // Checked at the click, since the document or the commands may have gone since the row
            // was made.
            if (m_document && m_commands)
                m_commands->post(QString::fromLatin1(ScreenplayWindowCommands::goToElement), m_document.data(),
                                 {{QStringLiteral("elementID"), target}});
        });
        m_changes->addWidget(row);
    }
}

QString NativeChangesPanel::lineText() const
{
    return m_line->text();
}

// Reads the block back from its widgets, in layout order, so it reports what is shown and not what
// the model holds.
QStringList NativeChangesPanel::sceneTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_scene->count(); ++i) {
        QWidget* widget = m_scene->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
        else if (widget && widget->objectName() == u"legend")
            texts.append(widget->accessibleName());
        else if (qobject_cast<NativeShareBar*>(widget))
            texts.append(QStringLiteral("[bar]"));
    }
    return texts;
}

QStringList NativeChangesPanel::changesTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_changes->count(); ++i) {
        QWidget* widget = m_changes->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
        else if (qobject_cast<QProgressBar*>(widget))
            texts.append(QStringLiteral("…"));
        else if (auto* row = dynamic_cast<ChangedSceneRow*>(widget))
            texts.append(row->text());
    }
    return texts;
}

// The rows are the only buttons in this block, so the list is empty while the progress indicator
// or a message is shown.
QList<QAbstractButton*> NativeChangesPanel::changeRows() const
{
    QList<QAbstractButton*> rows;
    for (int i = 0; i < m_changes->count(); ++i) {
        if (auto* row = qobject_cast<QAbstractButton*>(m_changes->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}
