/*
 * Builds the bottom row once and then keeps it current from signals of the editor session and the
 * document. Those signals lead to a refresh of the location, the zoom or the editing controls, and
 * a change of view mode runs all three. Location texts and editing controls can alter the width
 * the row needs, so their refreshes lead to fit, which measures the items and decides which step
 * aside. Whether an item of the row shows thus depends on two things: that it has something to
 * show, and that the last fit did not put it away.
 */
#include "window/ScreenplayStatusBar.h"

#include "window/ScreenplayWindowServices.h"

#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "icons/SystemSymbol.h"
#include "navigator/AccessibleRoles.h"
#include "document/ScreenplayDocument.h"
#include "platform/NativeDictation.h"
#include "window/ButtonKeys.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeEditorPickers.h"
#include "window/ScreenplayDocumentView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(SystemSymbol::icon(symbol));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    button->setFixedSize(28, 24);
    button->setToolTip(help);
    button->setAccessibleName(help);
    ButtonKeys::takeKeyboard(*button);
    return button;
}

} // namespace

ScreenplayStatusBar::ScreenplayStatusBar(ScreenplayDocumentView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    AccessibleRoles::markStatusBar(*this);
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(29);
    setAutoFillBackground(true);
    QFont caption = font();
    // A font sized in pixels reports a point size of -1, so the lower bound also keeps the size
    // valid there: -1 - 1 gives 7, while 10 gives 9.
    caption.setPointSizeF(std::max(7.0, caption.pointSizeF() - 1));
    setFont(caption);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    setPalette(secondary);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    // The three labels are made once and stay; refreshLocation fills as many as the view has texts
    // for, and wanted() keeps the rest hidden.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        m_location.append(label);
        row->addWidget(label);
    }
    row->addStretch(1);

    ScreenplayDocument& document = *view.document();
    m_saveStatus = new DocumentSaveStatus(document, view.saveStatusHelp(), this);
    row->addWidget(m_saveStatus);

    // The icon group: full screen always; dictation and the sprint only while the script can be edited.
    m_icons = new QWidget(this);
    auto* icons = new QHBoxLayout(m_icons);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(0);
    m_fullScreen = iconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                              QStringLiteral("Enter or exit full screen"), m_icons);
    connect(m_fullScreen, &QToolButton::clicked, this, [this] {
        QWidget* top = window();
        if (!top)
            return;
        if (top->isFullScreen())
            top->showNormal();
        else
            top->showFullScreen();
    });
    icons->addWidget(m_fullScreen);
    // Dictation starts in the editor: the button gives it the keyboard, where the desktop's dictation
    // service takes over. Without that service the button is left out rather than doing nothing.
    if (NativeDictation::isAvailable()) {
        m_dictation = iconButton(QStringLiteral("mic.fill"), QStringLiteral("Start Dictation"), m_icons);
        connect(m_dictation, &QToolButton::clicked, this, [this] {
            if (QWidget* text = m_view.editorSession().textView(); text && text->window()) {
                text->window()->activateWindow();
                text->setFocus(Qt::OtherFocusReason);
            }
        });
        icons->addWidget(m_dictation);
    }
    // Both the maker and the widget it returns may be null, so m_sprint stays null without sprints
    // and later code has to test it.
    if (const auto& sprintControl = view.services().sprintControl)
        m_sprint = sprintControl(view, m_icons);
    if (m_sprint)
        icons->addWidget(m_sprint);
    row->addWidget(m_icons);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(14);
    row->addWidget(divider);

    m_zoomOut = iconButton(QStringLiteral("minus"), QStringLiteral("Zoom Out"), this);
    m_slider = new NativeZoomSlider(
        50, 200, [this](double value) { m_view.setActiveZoom(value); }, this);
    m_zoomIn = iconButton(QStringLiteral("plus"), QStringLiteral("Zoom In"), this);
    // The buttons only ask the view for a new zoom. Slider and percentage follow through the
    // session's zoom signals, so they show the value that was taken rather than the one asked for.
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_view.setActiveZoom(m_view.activeZoom() - 10); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_view.setActiveZoom(m_view.activeZoom() + 10); });
    m_percentage = new QLabel(this);
    m_percentage->setFixedWidth(42);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = m_percentage->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    m_percentage->setFont(digits);
    row->addWidget(m_zoomOut);
    row->addWidget(m_slider);
    row->addWidget(m_zoomIn);
    row->addWidget(m_percentage);
    // Every width calculation runs over this list, so an item added to the layout must be added
    // here too or the row is measured too narrow. Dictation and sprint are not listed: they count
    // through the icon group that holds them.
    m_row = {m_location[0], m_location[1], m_location[2], m_saveStatus, m_icons,
             divider,       m_zoomOut,     m_slider,      m_zoomIn,     m_percentage};
    // The order is the order of leaving: element kind, scene, zoom slider, save status.
    m_yielding = {m_location[2], m_location[1], m_slider, m_saveStatus};

    ScreenplayEditorSession& session = view.editorSession();
    // Page and element changes touch only the location texts. The view mode decides both which
    // texts and which zoom apply, so it refreshes everything, and the two zoom signals share one
    // slot because activeZoom is read afresh there.
    connect(&session, &ScreenplayEditorSession::pageLocationChanged, this, &ScreenplayStatusBar::refreshLocation);
    connect(&session, &ScreenplayEditorSession::selectedElementChanged, this, &ScreenplayStatusBar::refreshLocation);
    connect(&session, &ScreenplayEditorSession::viewModeChanged, this, &ScreenplayStatusBar::refresh);
    connect(&session, &ScreenplayEditorSession::zoomChanged, this, &ScreenplayStatusBar::refreshZoom);
    connect(&session, &ScreenplayEditorSession::beatBoardZoomChanged, this, &ScreenplayStatusBar::refreshZoom);
    // Where the caret is follows the elements (the view's counts have taken the change by now); whether
    // the script can be edited and the save status follow whatever the document publishes.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        if (change.changes(ScriptChange::Part::Elements))
            refreshLocation();
    });
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayStatusBar::refreshEditing);
    connect(&document, &ScreenplayDocument::changed, this,
            [this] { m_saveStatus->setFileHelp(m_view.saveStatusHelp()); });
    connect(&document, &ScreenplayDocument::editedChanged, this,
            [this] { m_saveStatus->setFileHelp(m_view.saveStatusHelp()); });
    // Has to come last: the refreshes use the labels, the slider, the percentage and the two item
    // lists filled above.
    refresh();
}

QStringList ScreenplayStatusBar::locationTexts() const
{
    QStringList texts;
    for (const QLabel* label : m_location) {
        // Visibility is asked relative to this bar, so the answer holds even while the window
        // itself is not on screen.
        if (label->isVisibleTo(this))
            texts.append(label->text());
    }
    return texts;
}

QString ScreenplayStatusBar::percentageText() const
{
    return m_percentage->text();
}

void ScreenplayStatusBar::refresh()
{
    refreshLocation();
    refreshZoom();
    refreshEditing();
}

void ScreenplayStatusBar::refreshEditing()
{
    // A reader, or a script frozen for its first share, gets neither: a sprint would turn on forward-only
    // typing in a script that cannot be typed in.
    const bool editable = m_view.document() && m_view.document()->accessPolicy().canEdit;
    // Either pointer may be null, where there is no dictation service or no sprint control.
    for (QWidget* item : {static_cast<QWidget*>(m_dictation), m_sprint}) {
        if (item && item->isVisibleTo(this) != editable)
            item->setVisible(editable);
    }
    fit();
}

void ScreenplayStatusBar::refreshLocation()
{
    const QStringList texts = m_view.locationTexts();
    // Set before fit or the loop below runs, since wanted() compares each label's index with it.
    m_locationCount = texts.size();
    bool changed = false;
    for (int i = 0; i < m_location.size(); ++i) {
        QLabel* label = m_location[i];
        // Only what changed is set again: this runs on every keystroke.
        if (i < texts.size() && label->text() != texts[i]) {
            label->setText(texts[i]);
            changed = true;
        }
    }
    // A full width of 0 means that no fit has measured the row yet, so the first call fits even
    // when no text differs from the empty labels.
    if (changed || m_fullWidth == 0)
        fit();
    else
        for (int i = 0; i < m_location.size(); ++i) {
            QLabel* label = m_location[i];
            const bool shown = wanted(label) && !m_putAway.contains(label);
            if (label->isVisibleTo(this) != shown)
                label->setVisible(shown);
        }
}

bool ScreenplayStatusBar::wanted(const QWidget* item) const
{
    // Only the location labels can lack content: with two texts the third label is unwanted.
    // Anything else in the row counts as wanted, whether or not it has been put away.
    if (const qsizetype index = m_location.indexOf(item); index >= 0)
        return index < m_locationCount;
    return true;
}

int ScreenplayStatusBar::widthOf(const QList<QWidget*>& leftOut) const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (const QWidget* item : m_row) {
        if (!wanted(item) || leftOut.contains(item))
            continue;
        // As the layout sizes it: the hint, within the item's own bounds (fixed widths hold).
        width += std::clamp(item->sizeHint().width(), item->minimumWidth(), item->maximumWidth());
        ++shown;
    }
    // Spacing lies only between shown items: widths 40, 50 and 60 with margins of 12 and spacing
    // of 10 give 24 + 150 + 20 = 194. The lower bound keeps a row without items from subtracting a
    // gap.
    return width + spacing * std::max(0, shown - 1);
}

int ScreenplayStatusBar::fullWidth() const
{
    return widthOf({});
}

QSize ScreenplayStatusBar::minimumSizeHint() const
{
    // Counts the row as if all the yielding items had gone, so the layout lets the window shrink
    // past the full width and fit can do its work.
    return {widthOf(m_yielding), 29};
}

void ScreenplayStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ScreenplayStatusBar::fit()
{
    // Until the constructor has filled the row there is nothing to measure.
    if (m_row.isEmpty())
        return;
    // The list starts empty on each run, so items return as soon as the row is wide enough again.
    // With 700 needed and 600 available, dropping a 60-wide label and its gap leaves 630, and
    // dropping an 80-wide one leaves 540, where the loop stops.
    QList<QWidget*> putAway;
    for (QWidget* item : m_yielding) {
        if (widthOf(putAway) <= width())
            break;
        putAway.append(item);
    }
    m_putAway = putAway;
    for (QWidget* item : m_row) {
        const bool shown = wanted(item) && !m_putAway.contains(item);
        if (item->isVisibleTo(this) != shown)
            item->setVisible(shown);
    }
    // The full width ignores what was put away, so a mere resize does not announce a change. It is
    // stored before the signal, so a listener that resizes the window and brings fit back in finds
    // it up to date.
    if (const int full = fullWidth(); full != m_fullWidth) {
        m_fullWidth = full;
        updateGeometry();
        Q_EMIT fullWidthChanged();
    }
}

void ScreenplayStatusBar::refreshZoom()
{
    const double zoom = m_view.activeZoom();
    m_slider->setZoomValue(zoom);
    // Fractions are cut off, not rounded: 99.9 shows as 99%. A value that is not finite shows as
    // 0%, since converting it to an integer would be undefined.
    const QString percentage = QString::number(std::isfinite(zoom) ? qint64(std::trunc(zoom)) : 0) + u'%';
    if (m_percentage->text() != percentage)
        m_percentage->setText(percentage);
}
