#include "board/NativeBeatBoardCanvas.h"

#include "board/BeatBoardGrid.h"
#include "board/BeatBoardPalette.h"
#include "board/BeatCardView.h"
#include "board/NativeBeatBoardAccessibility.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardMetrics.h"
#include "board/NativeBoardPresenceMarks.h"
#include "board/NativeBoardPresenceModel.h"
#include "board/NativeBoardRestoredMarks.h"
#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

using namespace Qt::StringLiterals;
using NativeBeatBoardMetrics::cardHeight;
using NativeBeatBoardMetrics::cardWidth;

NativeBeatBoardCanvas::NativeBeatBoardCanvas(NativeBeatBoardController& controller,
                                             std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_clock(std::move(clock))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Before anything asks for the canvas's accessible interface, which is made once and kept.
    NativeBeatBoardAccessibility::install();
    setAccessibleName(u"Beat Board"_s);
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &NativeBeatBoardCanvas::runSingleClick);

    m_title = new QLineEdit(this);
    m_title->setFrame(false);
    m_title->setPlaceholderText(u"Beat Title"_s);
    m_title->hide();
    m_title->installEventFilter(this);
    m_note = new QPlainTextEdit(this);
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note->viewport()->setAutoFillBackground(false);
    m_note->hide();
    m_note->installEventFilter(this);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setDraftTitle(text); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_controller.submitTitle(); });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (m_note->isVisible())
            m_controller.setDraftNote(m_note->toPlainText());
    });
    connect(&m_controller, &NativeBeatBoardController::changed, this, &NativeBeatBoardCanvas::refresh);
    connect(&m_controller, &NativeBeatBoardController::focusRequested, this, &NativeBeatBoardCanvas::placeEditFields);
    refresh();
}

NativeBeatBoardCanvas::~NativeBeatBoardCanvas() = default;

QRectF NativeBeatBoardCanvas::visibleArea() const
{
    const QWidget* viewport = parentWidget();
    if (!viewport)
        return QRectF(QPointF(0, 0), QSizeF(size()));
    return QRectF(QPointF(-pos()), QSizeF(viewport->size()));
}

void NativeBeatBoardCanvas::updateSize()
{
    const QSizeF viewport = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
    const QSizeF canvas = NativeBeatBoardMetrics::canvasSize(viewport, m_controller.cards(), m_controller.scale());
    const QSize whole(int(std::ceil(canvas.width())), int(std::ceil(canvas.height())));
    if (whole != size())
        resize(whole);
}

void NativeBeatBoardCanvas::refresh()
{
    ensurePresence();
    updateSize();
    placeEditFields();
    update();
}

void NativeBeatBoardCanvas::ensurePresence()
{
    // Made once, the first time the script has a session; kept for the canvas's life.
    if (m_presence || !m_controller.presenceSession())
        return;
    m_presence = new NativeBoardPresenceModel(m_controller.presenceSession(), m_clock, this);
    m_presence->setDark(palette().color(QPalette::Window).lightness() < 128);
    connect(m_presence, &NativeBoardPresenceModel::changed, this, qOverload<>(&QWidget::update));
}

bool NativeBeatBoardCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_controller.document().sharedWindow()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (NativeBoardRestoredMarks::hit(restoredMarks(), help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromLatin1(NativeBoardRestoredMarks::text), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void NativeBeatBoardCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && m_presence)
        m_presence->setDark(palette().color(QPalette::Window).lightness() < 128);
    QWidget::changeEvent(event);
}

QColor NativeBeatBoardCanvas::accent() const
{
    return palette().color(QPalette::Highlight);
}

void NativeBeatBoardCanvas::placeEditFields()
{
    const std::optional<QString>& editing = m_controller.editingBeatID();
    const NativeBeatCard* card = editing ? m_controller.card(*editing) : nullptr;
    if (!card) {
        m_fieldsKey.clear();
        m_title->hide();
        m_note->hide();
        return;
    }
    const double s = m_controller.scale();
    const QPointF origin(card->x * s, card->y * s);
    QFont title;
    title.setPixelSize(std::max(1, int(std::lround(11 * s))));
    title.setWeight(QFont::DemiBold);
    QFont note;
    note.setPixelSize(std::max(1, int(std::lround(10 * s))));
    QPalette colors = palette();
    QColor text = BeatBoardPalette::text(card->color.value());
    colors.setColor(QPalette::Text, text);
    colors.setColor(QPalette::Base, Qt::transparent);
    QColor noteText = text;
    noteText.setAlphaF(text.alphaF() * 0.92f);
    QPalette noteColors = colors;
    noteColors.setColor(QPalette::Text, noteText);
    QColor placeholder = text;
    placeholder.setAlphaF(0.4f);
    colors.setColor(QPalette::PlaceholderText, placeholder);
    m_title->setFont(title);
    m_title->setPalette(colors);
    m_title->setTextMargins(0, 0, 0, 0);
    m_note->setFont(note);
    m_note->setPalette(noteColors);
    m_note->document()->setDocumentMargin(0);
    const double titleHeight = 16 * s;
    m_title->setGeometry(QRectF(origin + QPointF(10 * s, 8 * s), QSizeF(164 * s, titleHeight)).toRect());
    m_note->setGeometry(QRectF(origin + QPointF(10 * s, 8 * s + titleHeight + 3 * s),
                               QSizeF(164 * s, cardHeight * s - 19 * s - titleHeight))
                            .toRect());
    const QString label = BeatCardView::accessibleLabel(*card, true);
    m_title->setAccessibleName(label);
    m_note->setAccessibleName(label);
    if (m_fieldsKey != *editing) {
        // A new edit: the fields take the draft the edit started with.
        m_fieldsKey = *editing;
        m_title->setText(m_controller.draftTitle());
        m_note->setPlainText(m_controller.draftNote());
    }
    m_title->show();
    m_note->show();
    if (const auto& focus = m_controller.focusedField(); focus && focus->key == *editing) {
        QWidget* field =
            focus->part == NativeBeatBoardController::EditField::Part::title ? static_cast<QWidget*>(m_title) : m_note;
        if (!field->hasFocus())
            field->setFocus(Qt::OtherFocusReason);
    }
}

void NativeBeatBoardCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF exposed = event->rect();
    const double s = m_controller.scale();
    BeatBoardGrid{30 * s}.paint(painter, width(), height(), exposed);

    const QList<NativeBeatCard>& cards = m_controller.cards();
    if (cards.isEmpty()) {
        QFont font;
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        QColor hint(Qt::white);
        hint.setAlphaF(0.34f);
        painter.setPen(hint);
        const QSizeF viewport = visibleArea().size();
        painter.drawText(QRectF(QPointF(0, 0), viewport), Qt::AlignCenter,
                         QString::fromLatin1(NativeBeatBoardController::emptyHint));
    }
    const QColor highlight = accent();
    const std::optional<QString>& selected = m_controller.selectedBeatID();
    const std::optional<QString>& editing = m_controller.editingBeatID();
    for (const NativeBeatCard& card : cards) {
        QPointF origin(card.x * s, card.y * s);
        if (m_placement && m_placement->card.id == card.id)
            origin = m_placement->origin();
        // Shadows and borders reach a few points beyond the card.
        const QRectF drawn(origin - QPointF(8, 8), QSizeF(cardWidth * s + 16, cardHeight * s + 16));
        if (!drawn.intersects(exposed))
            continue;
        BeatCardView::paintCached(painter, origin, s, card, selected == card.id, editing == card.id, highlight);
    }
    if (m_presence) {
        const NativeBoardPresenceMarks::Marks marks =
            NativeBoardPresenceMarks::marks(m_presence->entries(), m_controller.places());
        NativeBoardPresenceMarks::paint(painter, marks, s);
    }
    NativeBoardRestoredMarks::paint(painter, restoredMarks(), highlight);
}

QList<NativeBoardRestoredMarks::Mark> NativeBeatBoardCanvas::restoredMarks() const
{
    if (!m_controller.document().sharedWindow())
        return {};
    return NativeBoardRestoredMarks::marks(m_controller.restoredCards(), m_controller.places(), m_controller.scale());
}

std::optional<QString> NativeBeatBoardCanvas::cardAt(QPointF point) const
{
    const double s = m_controller.scale();
    const QList<NativeBeatCard>& cards = m_controller.cards();
    for (auto it = cards.crbegin(); it != cards.crend(); ++it) {
        if (QRectF(it->x * s, it->y * s, cardWidth * s, cardHeight * s).contains(point))
            return it->id;
    }
    return std::nullopt;
}

void NativeBeatBoardCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    if (const std::optional<QString> key = NativeBoardRestoredMarks::hit(restoredMarks(), at)) {
        m_controller.acknowledgeRestored(*key);
        m_swallowRelease = true;
        return;
    }
    m_swallowRelease = false;
    m_placement.reset();
    if (const std::optional<QString> key = cardAt(at)) {
        BeatBoardCardPlacement placement;
        placement.card = *m_controller.card(*key);
        placement.scale = m_controller.scale();
        placement.draggingEnabled = m_controller.editingBeatID() != *key;
        const QString id = *key;
        placement.onDragBegan = [this, id] {
            m_clickTimer.stop();
            m_controller.dragBegan(id);
        };
        placement.onDragMoved = [this, id](QPointF p) {
            m_controller.dragMoved(id, p);
            update();
        };
        placement.onMove = [this, id](QPointF p) { m_controller.dragEnded(id, p); };
        placement.press(event->globalPosition());
        m_placement = std::move(placement);
    }
}

void NativeBeatBoardCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_placement && (event->buttons() & Qt::LeftButton)) {
        if (m_placement->move(event->globalPosition()))
            update();
    }
    m_controller.hover(event->position());
}

void NativeBeatBoardCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (std::exchange(m_swallowRelease, false))
        return;
    std::optional<QString> card = cardAt(event->position());
    if (m_placement) {
        const bool dragged = m_placement->release(event->globalPosition());
        card = m_placement->card.id;
        m_placement.reset();
        update();
        if (dragged)
            return;
    }
    // A single click counts once no second click followed within the double-click interval.
    m_pendingClickCard = card;
    m_clickTimer.start(QApplication::doubleClickInterval());
}

void NativeBeatBoardCanvas::runSingleClick()
{
    if (m_pendingClickCard)
        m_controller.clickCard(*m_pendingClickCard);
    else
        m_controller.clickCanvas();
}

void NativeBeatBoardCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_clickTimer.stop();
    m_swallowRelease = true; // the release of the second click is no single click
    m_placement.reset();
    if (const std::optional<QString> key = cardAt(event->position()))
        m_controller.doubleClickCard(*key);
    else
        m_controller.doubleClickCanvas(event->position());
}

std::unique_ptr<QMenu> NativeBeatBoardCanvas::canvasMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(u"New Beat"_s, this, [this] { m_controller.newBeatInView(visibleArea().size()); });
    menu->addAction(u"Sync Script Scenes"_s, this, [this] { m_controller.syncScenes(); });
    return menu;
}

std::unique_ptr<QMenu> NativeBeatBoardCanvas::cardMenu(const QString& key)
{
    auto menu = std::make_unique<QMenu>(this);
    const NativeBeatCard* card = m_controller.card(key);
    // No colour is current without a card; a card of a stored colour outside the five has none checked.
    const std::optional<BeatCardColorWord> current = card ? std::optional(card->color) : std::nullopt;
    QMenu* colors = menu->addMenu(u"Card Color"_s);
    for (const BeatCardColor color : BeatCardView::colors()) {
        QAction* action = colors->addAction(SystemSymbol::icon(BeatCardView::colorSymbol(color, current)),
                                            BeatCardView::colorTitle(color));
        action->setCheckable(false);
        action->setProperty("current", current && *current == color);
        connect(action, &QAction::triggered, this, [this, key, color] { m_controller.recolor(key, color); });
    }
    menu->addSeparator();
    menu->addAction(u"Delete Beat"_s, this, [this, key] { m_controller.deleteFromMenu(key); });
    return menu;
}

void NativeBeatBoardCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    std::optional<QString> key;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The Menu key's point is the middle of the whole canvas, most often beyond the view: the menu
        // is the selected card's, opened inside the card's top-left corner once the card is scrolled
        // into view, or with no card selected the board's, in the middle of what the view shows.
        const std::optional<QString>& selected = m_controller.selectedBeatID();
        if (const NativeBeatCard* card = selected ? m_controller.card(*selected) : nullptr) {
            const double s = m_controller.scale();
            const QRectF drawn = scrollCardIntoView(*card);
            key = card->id;
            at = mapToGlobal((drawn.topLeft() + QPointF(10 * s, 8 * s)).toPoint());
        } else {
            at = mapToGlobal(visibleArea().center().toPoint());
        }
    } else {
        key = cardAt(event->pos());
    }
    std::unique_ptr<QMenu> menu = key ? cardMenu(*key) : canvasMenu();
    menu->exec(at);
}

QRectF NativeBeatBoardCanvas::scrollCardIntoView(const NativeBeatCard& card)
{
    const double s = m_controller.scale();
    const QRectF drawn(card.x * s, card.y * s, cardWidth * s, cardHeight * s);
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr)
        area->ensureVisible(int(drawn.center().x()), int(drawn.center().y()), int(drawn.width() / 2) + 8,
                            int(drawn.height() / 2) + 8);
    return drawn;
}

void NativeBeatBoardCanvas::keyPressEvent(QKeyEvent* event)
{
    // With an edit open the arrows and Return belong to the edit fields; those the fields leave unused
    // come on to the canvas and must neither move the selection nor start the edit again.
    const bool unmodified = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (unmodified && !m_controller.editingBeatID()) {
        int step = 0;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // As a double click on the card: the selected card opens for editing.
            if (const auto& selected = m_controller.selectedBeatID(); selected && m_controller.card(*selected)) {
                m_controller.doubleClickCard(*selected);
                return;
            }
            break;
        default:
            break;
        }
        if (step != 0 && !m_controller.cards().isEmpty()) {
            // Reading order is the board order the cards are listed and announced in.
            m_controller.selectAdjacent(step);
            const std::optional<QString>& selected = m_controller.selectedBeatID();
            if (const NativeBeatCard* card = selected ? m_controller.card(*selected) : nullptr)
                scrollCardIntoView(*card);
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        m_controller.exitCommand();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        m_controller.deleteCommand();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool NativeBeatBoardCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_title || watched == m_note) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_controller.exitCommand();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if ((watched == m_title || watched == m_note) && event->type() == QEvent::FocusIn) {
        if (const auto& editing = m_controller.editingBeatID()) {
            using Part = NativeBeatBoardController::EditField::Part;
            m_controller.setFocusedField(
                NativeBeatBoardController::EditField{watched == m_title ? Part::title : Part::note, *editing});
        }
    }
    return QWidget::eventFilter(watched, event);
}
