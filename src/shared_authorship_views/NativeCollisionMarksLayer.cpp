/*
 * Builds one widget per marked line and keeps it placed against the text. rebuild() turns `marks`
 * into views stored by element id, and relayout() finds each line's rectangle and sets the view's
 * geometry from it. Changes of the text, its size or the viewport go through scheduleLayout(),
 * which folds a burst of them into one relayout(). The layer's mask is the union of the views in
 * sight, so the rest of the text stays clickable.
 */
#include "shared_authorship_views/NativeCollisionMarksLayer.h"

#include "editor/ScreenplayTextView.h"
#include "icons/SystemSymbol.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "navigator/InspectorStyle.h"
#include "shared_authorship_views/NativeCollisionPanel.h"
#include "shared_authorship_views/NativeTextGeometry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const auto header = "Two people rewrote this line, so both versions are kept.";
const auto restoredTip = "Restored, because someone edited it while it was deleted.";

QLabel* smallBold(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

NativeCollisionMarksLayer::NativeCollisionMarksLayer(ScreenplayTextView& view)
    : ScreenplayCollisionMarksLayer(view.viewport())
{
    // Only the mark views take the mouse: the layer hides while it shows none, and masks itself to them.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    textView = &view;
    canEdit = true;
    // No layout manages this layer, so it watches the viewport and takes over its size on each
    // resize.
    view.viewport()->installEventFilter(this);
    if (QTextDocument* document = view.document()) {
        connect(document, &QTextDocument::contentsChanged, this, &NativeCollisionMarksLayer::scheduleLayout);
        if (QAbstractTextDocumentLayout* layout = document->documentLayout())
            connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    &NativeCollisionMarksLayer::scheduleLayout);
    }
    connect(&view, &ScreenplayTextView::logicalSizeChanged, this, &NativeCollisionMarksLayer::scheduleLayout);
    setGeometry(view.viewport()->rect());
}

bool NativeCollisionMarksLayer::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is acted on but not swallowed: the base class still decides what the filter
    // returns.
    if (textView && watched == textView->viewport() && event->type() == QEvent::Resize) {
        setGeometry(textView->viewport()->rect());
        scheduleLayout();
    }
    return ScreenplayCollisionMarksLayer::eventFilter(watched, event);
}

// Draws nothing: a paint is taken as the moment to compare the elements with those last placed.
// relayout() stores the current ones in m_laidOut, so an ordinary repaint asks for no layout.
void NativeCollisionMarksLayer::paintEvent(QPaintEvent*)
{
    // The owner asks for layout with update() after it changes the elements.
    if (elements != m_laidOut)
        scheduleLayout();
}

void NativeCollisionMarksLayer::scheduleLayout()
{
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    // Waits for the next turn of the event loop, so several signals from one edit cost one layout.
    // With `this` as context the call is dropped if the layer is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before relayout(), so a request raised while it runs is queued and not lost.
        m_layoutQueued = false;
        relayout();
    });
}

QList<QAbstractButton*> NativeCollisionMarksLayer::buttons(qint64 elementId) const
{
    QWidget* panel = m_panels.value(elementId);
    return panel ? panel->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
}

void NativeCollisionMarksLayer::rebuild()
{
    ScreenplayCollisionMarksLayer::rebuild();
    qDeleteAll(m_panels);
    m_panels.clear();
    m_isVersions.clear();
    for (const NativeSharedLineMark& mark : marks) {
        QWidget* view = nullptr;
        // Two or more versions win over a restored flag. A mark with fewer versions that isn't
        // restored gets no view.
        if (mark.versions.size() >= 2)
            view = versionsPanel(mark);
        else if (mark.restored)
            view = restoredMark(mark);
        if (!view)
            continue;
        const qint64 id = mark.element.id();
        // For two marks with the same id the later one stays; the earlier view would otherwise
        // remain a child that nothing places or removes.
        if (QWidget* earlier = m_panels.value(id))
            delete earlier;
        m_panels.insert(id, view);
        m_isVersions.insert(id, mark.versions.size() >= 2);
    }
    relayout();
}

QWidget* NativeCollisionMarksLayer::versionsPanel(const NativeSharedLineMark& mark)
{
    // Made without a parent, since the NativeCollisionPanel created at the end takes it over.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(10, 8, 10, 8);
    stack->setSpacing(6);
    auto* title = smallBold(QString::fromLatin1(header), content);
    title->setWordWrap(true);
    stack->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const qint64 id = mark.element.id();
    // Each button's handler keeps its own copy of this list, so a click sends the text its column
    // shows even if `marks` has changed since.
    const QStringList texts(mark.versions.cbegin(), mark.versions.cend());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        // Titles count from 1 while the index and the button's tag count from 0: index 0 is
        // "Version 1".
        auto* label = smallBold(QStringLiteral("Version %1").arg(i + 1), content);
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, InspectorStyle::secondary(*content));
        label->setPalette(secondary);
        column->addWidget(label);
        auto* text = new QLabel(texts[i], content);
        text->setWordWrap(true);
        text->setFont(ScreenplayFormatting::font());
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        column->addWidget(text);
        // Read while the view is built, so a view that exists keeps its buttons until the next
        // rebuild().
        if (canEdit) {
            auto* keep = new QPushButton(QStringLiteral("Keep this version"), content);
            keep->setObjectName(QString::number(id));
            keep->setProperty("tag", int(i));
            connect(keep, &QPushButton::clicked, this, [this, id, texts, i] {
                // Nothing changes here: the line's new marks arrive from the document.
                if (resolve && i >= 0 && i < texts.size())
                    resolve(id, texts[i]);
            });
            column->addWidget(keep, 0, Qt::AlignLeft);
        }
        // Takes up the spare height, so a shorter version stays at the top beside a longer one.
        column->addStretch(1);
        // Equal columns.
        row->addLayout(column, 1);
    }
    stack->addLayout(row);
    auto* panel = new NativeCollisionPanel(content, this);
    panel->setAccessibleDescription(QString::fromLatin1(header));
    return panel;
}

QWidget* NativeCollisionMarksLayer::restoredMark(const NativeSharedLineMark& mark)
{
    auto* view = new QWidget(this);
    auto* stack = new QHBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* icon = new QLabel(view);
    icon->setPixmap(SystemSymbol::icon(QStringLiteral("arrow.uturn.backward.circle")).pixmap(14, 14));
    icon->setToolTip(QString::fromLatin1(restoredTip));
    stack->addWidget(icon);
    if (canEdit) {
        auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), view);
        dismiss->setFlat(true);
        const qint64 id = mark.element.id();
        dismiss->setObjectName(QString::number(id));
        connect(dismiss, &QPushButton::clicked, this, [this, id] {
            // The local button has the same name as the callback, hence the explicit this->.
            if (this->dismiss)
                this->dismiss(id);
        });
        stack->addWidget(dismiss);
    }
    view->setToolTip(QString::fromLatin1(restoredTip));
    view->setAccessibleName(QString::fromLatin1(restoredTip));
    return view;
}

void NativeCollisionMarksLayer::relayout()
{
    // Recorded even when nothing gets placed, or paintEvent() would keep asking for a layout.
    m_laidOut = elements;
    QRegion shown;
    ScreenplayTextView* view = textView;
    const qsizetype length = view ? view->textLength() : 0;
    // Without marks there is nothing to place: the lines' places are worked out only for a layer that shows
    // some, so that a keystroke in a script without any costs no walk over its lines.
    if (!m_panels.isEmpty() && view && view->layoutManager() && view->document() && length > 0) {
        // Works out where each element starts in the text, with one character between elements for
        // the paragraph break. Texts of 5, 3 and 4 characters start at 0, 6 and 10.
        QHash<qint64, std::pair<qsizetype, qsizetype>> ranges;
        qsizetype at = 0;
        for (const ScreenplayElement& element : elements) {
            ranges.insert(element.id(), {at, element.text().size()});
            at += element.text().size() + 1;
        }
        const QPointF origin = NativeTextGeometry::origin(*view);
        const double container = NativeTextGeometry::containerWidth(*view);
        for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it) {
            QWidget* mark = it.value();
            const auto range = ranges.constFind(it.key());
            // The elements and the text can be out of step: a mark whose element is gone, or
            // starts past the end of the text, is hidden.
            if (range == ranges.cend() || range->first >= length) {
                mark->hide();
                continue;
            }
            // Cut to what the text still holds, but at least 1: an empty line would give an empty
            // range, for which no rectangle is found.
            const qsizetype measured = std::max<qsizetype>(std::min(range->second, length - range->first), 1);
            const auto line = NativeTextGeometry::bounds(*view, range->first, range->first + measured);
            if (!line) {
                mark->hide();
                continue;
            }
            const QSize fitting = mark->sizeHint();
            QRect frame;
            if (m_isVersions.value(it.key())) {
                // The hinted width, raised to the minimum and then capped by the text column: a
                // hint of 300 becomes 360 in a column of 500, but 320 in a column of 320.
                const int width = int(std::min<double>(std::max(fitting.width(), minimumPanelWidth), container));
                // The version texts wrap, so the height depends on the width just chosen.
                const int height = mark->hasHeightForWidth() ? mark->heightForWidth(width) : fitting.height();
                frame = QRect(int(origin.x()), int(line->bottom() + 4), width, height);
            } else {
                // Stands 8 pixels left of the text, level with the line's top, and is held at the
                // viewport's left edge when the margin is too narrow.
                frame = QRect(std::max(0, int(origin.x() - fitting.width() - 8)), int(line->top()), fitting.width(),
                              fitting.height());
            }
            mark->setGeometry(frame);
            mark->show();
        }
    }
    // Without a layout to go by, marks stay where they were.
    for (QWidget* mark : std::as_const(m_panels)) {
        // isHidden() asks about the mark's own state. isVisible() would be false for every mark
        // while the layer itself is hidden, and the layer would then stay hidden.
        if (!mark->isHidden())
            shown += mark->geometry();
    }
    if (shown.isEmpty()) {
        hide();
    } else {
        setMask(shown);
        show();
        raise();
    }
}
