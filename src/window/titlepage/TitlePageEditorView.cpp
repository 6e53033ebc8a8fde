/*
 * Builds the title-page window from top to bottom and keeps it in step with its model. Clicks, the
 * slider and the shortcuts only call the model; its changed() signal then runs refresh(), which
 * writes the model's state into the buttons, banner, ruler, zoom controls and page. The buttons
 * are found again by the text they were registered under in m_buttons, so those strings tie the
 * make functions to refresh(). The canvas class draws the page's surroundings from a cached
 * pixmap, and the image panel runs on its own until a file is picked.
 */
#include "window/titlepage/TitlePageEditorView.h"

#include "icons/SystemSymbol.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/TitlePageZoom.h"
#include "textservices/SpellChecker.h"
#include "window/NativeEditorPickers.h"
#include "window/titlepage/TitlePageEditorModel.h"
#include "window/titlepage/TitlePagePageView.h"
#include "window/titlepage/TitlePageRulerView.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Horizontal means a line lying across the window, between stacked rows; Vertical means an upright
// one between toolbar items, kept to 22 so that it does not fill the bar's height of 44.
QFrame* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    if (orientation == Qt::Vertical)
        line->setFixedHeight(22);
    return line;
}

// Shows `text` as a file panel's message, above everything the panel lays out itself (Qt's own panel
// has no message line): each of its items moves one row down.
void addPanelMessage(QFileDialog& panel, const QString& text)
{
    // Only a panel laid out by Qt in a grid can take the message. With any other layout the panel
    // is left as it is, without a message.
    auto* grid = qobject_cast<QGridLayout*>(panel.layout());
    if (!grid)
        return;
    auto* message = new QLabel(text, &panel);
    message->setObjectName(QStringLiteral("panelMessage"));
    message->setTextFormat(Qt::PlainText);
    // A grid item's place is known to the grid alone and is lost once the item is taken out, so it
    // is noted down here together with the item.
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    QList<Placed> items;
    // Index 0 is read and taken each time because takeAt() closes the gap; the loop ends when the
    // grid is empty. All items come out before any goes back, so none is moved twice.
    while (grid->count() > 0) {
        Placed placed{nullptr, 0, 0, 1, 1};
        grid->getItemPosition(0, &placed.row, &placed.column, &placed.rows, &placed.columns);
        placed.item = grid->takeAt(0);
        items.append(placed);
    }
    // Spans stay as they were: an item at row 2 covering one row and three columns goes to row 3
    // with the same spans. Row 0 is left free.
    for (const Placed& placed : items)
        grid->addItem(placed.item, placed.row + 1, placed.column, placed.rows, placed.columns);
    // The message spans the full width, so a long sentence does not widen just the first column.
    grid->addWidget(message, 0, 0, 1, grid->columnCount());
}

// The canvas around the page: its colour, the 40-point margin, and the page's outline and shadow.
class TitlePageCanvas : public QWidget {
public:
    // Takes over the page as its child. The margin of 40 also leaves room for the shadow, which
    // reaches at most 12 + 4 = 16 below the page.
    TitlePageCanvas(TitlePagePageView* page, QWidget* parent)
        : QWidget(parent)
        , m_page(page)
    {
        page->setParent(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 40, 40, 40);
        // Centred across, as the ruler takes it to be, while the canvas is wider than the page.
        layout->addWidget(page, 0, Qt::AlignHCenter | Qt::AlignTop);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The background changes only with the canvas's size and the page's place: drawn once for
        // them, so that a keystroke's repaint only copies it.
        const QRect page = m_page->geometry();
        // The pixmap's size is in device pixels, so the widget's size is scaled before comparing.
        // It is the same expression that sizes the pixmap below, so both round alike and a
        // fractional ratio causes no needless redraw.
        if (m_background.size() != size() * devicePixelRatioF() || m_backgroundPage != page) {
            m_background = QPixmap(size() * devicePixelRatioF());
            // From here on the painter works in the widget's own coordinates, whatever the
            // screen's pixel ratio.
            m_background.setDevicePixelRatio(devicePixelRatioF());
            m_backgroundPage = page;
            QPainter painter(&m_background);
            painter.fillRect(rect(), ScreenplayFormatting::canvasBackgroundColor(palette()));
            // A soft shadow 4 points below the page: rings of falling opacity, 12 points of blur in all.
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shadow = QRectF(page).translated(0, 4);
            painter.setPen(Qt::NoPen);
            // The rings are filled shapes painted from the largest inwards, so their opacities add
            // up towards the page. Alpha is 4.25 × (13 - ring) / 6, cut to a whole number: ring 12
            // gives 0, ring 7 gives 4 and ring 1 gives 8.
            for (int ring = 12; ring >= 1; --ring) {
                painter.setBrush(QColor(0, 0, 0, int(51.0 / 12 * (13 - ring) / 6)));
                painter.drawRoundedRect(shadow.adjusted(-ring, -ring, ring, ring), ring, ring);
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(palette().color(QPalette::Mid), 1));
            painter.setBrush(Qt::NoBrush);
            // Moving the outline out by half a unit centres the 1-wide pen on the row just outside
            // the page. Drawn on the edge itself, part of it would be hidden under the page
            // widget, which paints over the canvas.
            painter.drawRect(QRectF(page).adjusted(-0.5, -0.5, 0.5, 0.5));
        }
        QPainter painter(this);
        // The target is in widget coordinates but the source is in the pixmap's device pixels: at
        // ratio 2, the area (10, 20, 100 × 30) is copied from (20, 40, 200 × 60).
        painter.drawPixmap(event->rect(), m_background,
                           QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                                  QSizeF(event->rect().size()) * devicePixelRatioF())
                               .toRect());
    }

private:
    TitlePagePageView* m_page;
    QPixmap m_background;
    QRect m_backgroundPage;
};

} // namespace

// The model is made before the widgets because the page keeps using it by reference. The make
// functions must all have run before the first refresh(), which uses their buttons and labels
// without checking for null.
TitlePageEditorView::TitlePageEditorView(ScreenplayDocument& document, std::shared_ptr<SpellChecker> checker,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<TitlePageEditorModel>(document))
    , m_checker(std::move(checker))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeBanner());
    m_ruler = new TitlePageRulerView(this);
    layout->addWidget(m_ruler);
    // Created without a parent; the canvas adopts it two lines further on, and the scroll area
    // then owns the canvas.
    m_page = new TitlePagePageView(*m_model, m_checker);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new TitlePageCanvas(m_page, scroll));
    // Lets the canvas grow with the view, which gives the layout spare width to centre the page
    // in. Once the view is smaller than page and margins, the canvas keeps its minimum size and
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Scroll bars only while the page is larger than the view: an empty bar reads as hidden content.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Gives the scroll area the colour the canvas paints, so no differently coloured strip can
    // show around it.
    QPalette canvas = scroll->palette();
    canvas.setColor(QPalette::Window, ScreenplayFormatting::canvasBackgroundColor(palette()));
    scroll->setPalette(canvas);
    layout->addWidget(scroll, 1);
    m_ruler->follow(m_page);
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeStatusBar());
    // Connected only now, when everything refresh() touches exists.
    connect(m_model.get(), &TitlePageEditorModel::changed, this, &TitlePageEditorView::refresh);
    // Undo and redo are the script's wherever the focus is in this window (the fields pass them on too).
    auto* undo = new QShortcut(QKeySequence::Undo, this, this, [this] { m_model->undo(); });
    auto* redo = new QShortcut(QKeySequence::Redo, this, this, [this] { m_model->redo(); });
    // Limits both shortcuts to focus within this view and its children, so the image panel, a
    // window of its own, keeps its own undo and redo.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    // Nothing has been emitted yet, so the first state is fetched by hand.
    refresh();
}

// Defined here because destroying the unique_ptr needs the complete TitlePageEditorModel, which
// the header only declares.
TitlePageEditorView::~TitlePageEditorView() = default;

// Makes one checkable styling button. The help text doubles as its key in m_buttons, so it must be
// unique and match the table in refresh().
QToolButton* TitlePageEditorView::formatButton(const QString& help, const QString& symbol, std::function<void()> action)
{
    auto* button = new QToolButton(this);
    button->setIcon(SystemSymbol::icon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 24);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    // A click must not take the keyboard focus from the field being edited, so typing can go on
    // after styling.
    button->setFocusPolicy(Qt::NoFocus);
    // The highlight follows the model, not the click.
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
        action();
        // Needed besides the changed() signal: Qt flips a checkable button on each click, but
        // pressing "Align left" on text already aligned left changes no style. Without this call
        // the button would lose its highlight.
        refresh();
    });
    m_buttons.insert(help, button);
    return button;
}

QWidget* TitlePageEditorView::makeToolbar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(44);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(5);

    auto* icon = new QLabel(bar);
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("doc.text"), QSize(14, 14), palette().color(QPalette::Text),
                                         devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Title Page"), bar);
    QFont font = title->font();
    // Comes to 12 points: 12 × 0.75 = 9, and 9 × 96 / 72 = 12.
    font.setPointSizeF(12 * 0.75 * 96 / 72.0);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setContentsMargins(0, 0, 6, 0);
    row->addWidget(icon);
    row->addWidget(title);
    row->addWidget(divider(Qt::Vertical, bar));
    row->addWidget(formatButton(QStringLiteral("Bold"), QStringLiteral("bold"), [this] { m_model->toggleBold(); }));
    row->addWidget(
        formatButton(QStringLiteral("Italic"), QStringLiteral("italic"), [this] { m_model->toggleItalic(); }));
    row->addWidget(
        formatButton(QStringLiteral("Underline"), QStringLiteral("underline"), [this] { m_model->toggleUnderline(); }));
    row->addWidget(divider(Qt::Vertical, bar));
    const std::tuple<TitlePageAlign, const char*, const char*> alignments[] = {
        {TitlePageAlign::Left, "Align left", "text.alignleft"},
        {TitlePageAlign::Center, "Align center", "text.aligncenter"},
        {TitlePageAlign::Right, "Align right", "text.alignright"},
    };
    // The alignment is captured by copy, as the click comes long after this loop and its array are
    // gone.
    for (const auto& [align, help, symbol] : alignments) {
        row->addWidget(formatButton(QString::fromLatin1(help), QString::fromLatin1(symbol),
                                    [this, align] { m_model->setAlignment(align); }));
    }
    row->addStretch(1);

    // Makes the plain command buttons at the right end. With a text the button is registered under
    // that text; without one it shows only its icon and is registered under the help, so the print
    // button's key is "Print title page". The lambda captures locals by reference and is used only
    // while this function runs.
    auto textButton = [&](const QString& text, const QString& help, const QString& symbol) {
        auto* button = new QToolButton(bar);
        button->setText(text);
        button->setIcon(SystemSymbol::icon(symbol));
        button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setToolTip(help);
        button->setAccessibleName(text.isEmpty() ? help : text);
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons.insert(text.isEmpty() ? help : text, button);
        row->addWidget(button);
        return button;
    };
    connect(textButton(QStringLiteral("Remove Image"), QStringLiteral("Remove the title page image"),
                       QStringLiteral("trash")),
            &QToolButton::clicked, this, [this] { m_model->removeImage(); });
    connect(textButton(QStringLiteral("Insert Image"), QStringLiteral("Insert an image on the title page"),
                       QStringLiteral("photo.badge.plus")),
            &QToolButton::clicked, this, &TitlePageEditorView::chooseImage);
    connect(textButton({}, QStringLiteral("Print title page"), QStringLiteral("printer")), &QToolButton::clicked, this,
            [this] { m_model->print(); });
    return bar;
}

// Builds the notice row once and leaves it hidden; refresh() fills in the text and decides whether
// it shows.
QWidget* TitlePageEditorView::makeBanner()
{
    m_banner = new QWidget(this);
    m_banner->setAutoFillBackground(true);
    QPalette palette = m_banner->palette();
    QColor accent = palette.color(QPalette::Highlight);
    // Mixed by hand into an opaque colour, channel by channel: a window value of 1.0 and an accent
    // of 0.2 give 0.9 + 0.02 = 0.92.
    const QColor base = palette.color(QPalette::Window);
    // The accent at opacity 0.1 over the window.
    palette.setColor(QPalette::Window,
                     QColor::fromRgbF(base.redF() * 0.9f + accent.redF() * 0.1f,
                                      base.greenF() * 0.9f + accent.greenF() * 0.1f,
                                      base.blueF() * 0.9f + accent.blueF() * 0.1f));
    m_banner->setPalette(palette);
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    auto* icon = new QLabel(m_banner);
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("photo"), QSize(14, 14), palette.color(QPalette::Text),
                                         devicePixelRatioF()));
    m_noticeLabel = new QLabel(m_banner);
    auto* dismiss = new QToolButton(m_banner);
    dismiss->setText(QStringLiteral("Dismiss"));
    dismiss->setAutoRaise(true);
    // The banner is not hidden here. Dismissing clears the notice in the document, and the next
    // refresh() finds none and hides the row.
    connect(dismiss, &QToolButton::clicked, this, [this] { m_model->dismissNotice(); });
    m_buttons.insert(QStringLiteral("Dismiss"), dismiss);
    row->addWidget(icon);
    row->addWidget(m_noticeLabel);
    row->addStretch(1);
    row->addWidget(dismiss);
    m_banner->hide();
    return m_banner;
}

QWidget* TitlePageEditorView::makeStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(29);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    bar->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = bar->font();
    // Relative to the inherited size, so 10 points become 8.5. The labels in the bar take this
    // font from their parent.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    bar->setFont(caption);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new QLabel(QStringLiteral("Title page"), bar));
    row->addStretch(1);
    // Adds the button to the row at once, so the order of the calls below is the order on screen:
    // minus, slider, plus, percentage label.
    auto symbolButton = [&](const QString& symbol, const QString& name) {
        auto* button = new QToolButton(bar);
        button->setIcon(SystemSymbol::icon(symbol));
        button->setAutoRaise(true);
        button->setAccessibleName(name);
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons.insert(name, button);
        row->addWidget(button);
        return button;
    };
    connect(symbolButton(QStringLiteral("minus"), QStringLiteral("Zoom Out")), &QToolButton::clicked, this,
            [this] { m_model->zoomOut(); });
    // The slider shares the model's zoom limits. A drag goes to the model, and the value comes
    // back through refresh(), so the slider, label, ruler and page show one zoom.
    m_slider = new NativeZoomSlider(
        TitlePageZoom::minimum, TitlePageZoom::maximum, [this](double value) { m_model->setZoom(value); }, bar);
    m_slider->setFixedWidth(130);
    row->addWidget(m_slider);
    connect(symbolButton(QStringLiteral("plus"), QStringLiteral("Zoom In")), &QToolButton::clicked, this,
            [this] { m_model->zoomIn(); });
    m_zoomLabel = new QLabel(bar);
    // A fixed width keeps the slider and buttons from shifting when the text gets longer or
    // shorter.
    m_zoomLabel->setFixedWidth(42);
    m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_zoomLabel);
    return bar;
}

// Rewrites the whole view from the model on each call, with no record of what changed, so it may
// be called at any time after construction.
void TitlePageEditorView::refresh()
{
    const NativeTitlePageStyle style = m_model->activeStyle();
    const std::pair<const char*, bool> highlights[] = {
        {"Bold", style.bold},
        {"Italic", style.italic},
        {"Underline", style.underline},
        {"Align left", style.align == TitlePageAlign::Left},
        {"Align center", style.align == TitlePageAlign::Center},
        {"Align right", style.align == TitlePageAlign::Right},
    };
    // value() returns null for an unknown key and the result is used straight away, so each name
    // in the table must match a button's help text exactly.
    for (const auto& [help, on] : highlights)
        m_buttons.value(QString::fromLatin1(help))->setChecked(on);
    // Depends on the stored image member, not on whether it can be drawn, so an image that does
    // not decode can still be removed.
    m_buttons.value(QStringLiteral("Remove Image"))->setVisible(m_model->canRemoveImage());
    const std::optional<QString> notice = m_model->notice();
    m_noticeLabel->setText(notice.value_or(QString()));
    m_banner->setVisible(notice.has_value());
    m_ruler->setScale(m_model->zoom().scale());
    m_slider->setZoomValue(m_model->zoom().value());
    m_zoomLabel->setText(m_model->zoom().text());
    m_page->refresh();
}

void TitlePageEditorView::chooseImage()
{
    // A free-standing panel: the editor stays usable while it is open. Its title bar names the command;
    // the sentence is the panel's message, shown above the files.
    auto* panel = new QFileDialog(window(), QStringLiteral("Insert Image"));
    panel->setObjectName(QStringLiteral("titlePageImagePanel"));
    // The panel deletes itself on closing, so no pointer to it is kept; each call opens a new one.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::NonModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    // Must come before addPanelMessage(), which needs the grid of Qt's own panel; a native dialog
    // has none to offer.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    addPanelMessage(*panel, QStringLiteral("Choose an image for the title page."));
    panel->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.tif *.tiff *.gif)"));
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    // With this view as the context object, the connection ends if the view is destroyed first.
    // The panel belongs to the window and might still be open then.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            m_model->insertImageFile(path);
    });
    panel->show();
}
