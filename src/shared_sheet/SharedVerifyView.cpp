/*
 * Shows a safety code and the means to confirm it, as a view that keeps no state of its own about
 * the verification. The constructor builds every widget once; after that refresh() copies the
 * controller's state into them, at the start and on each `changed` signal. Clicks go the other
 * way, to the controller or to the close action, and their effect comes back through that signal.
 * Each showing starts a load with a fresh cancel flag, and hiding or destroying the page sets that
 * flag.
 */
#include "shared_sheet/SharedVerifyView.h"

#include "shared_keys/NativeSafetyCodeCache.h"
#include "icons/SystemSymbol.h"
#include "shared_sheet/NativeVerifyController.h"
#include "shared_sheet/ShareSheetStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ShareSheetStyle;

// The controller must not be null, as it is read from here on. The widget pointers have no initial
// values in the class, so all of them have to be set before refresh() runs at the end.
SharedVerifyView::SharedVerifyView(std::shared_ptr<NativeVerifyController> controller, std::function<void()> close,
                                   QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_closeAction(std::move(close))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->setSpacing(10);
    auto* icon = new ShareSheetPanel(this);
    icon->setFixedSize(28, 28);
    icon->setLook(secondary(*this, 0.12 / 0.55), Qt::transparent, 1, 6);
    auto* iconLayout = new QHBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(icon);
    symbol->setPixmap(
        SystemSymbol::pixmap(QStringLiteral("checkmark.shield"), QSize(14, 14), secondary(*this), devicePixelRatioF()));
    iconLayout->addWidget(symbol, 0, Qt::AlignCenter);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    // The name is read once; refresh() leaves the title alone.
    m_title = label(QStringLiteral("Verify ") + m_controller->target().name, 14, QFont::DemiBold, this);
    // The page takes focus (Escape answers there), so a screen reader hears its title.
    setAccessibleName(m_title->text());
    titleLine->addWidget(m_title);
    auto* badge = new ShareSheetPanel(this);
    badge->setLook(secondary(*this, 0.18 / 0.55), Qt::transparent, 1, 4);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(5, 1, 5, 1);
    badgeLayout->addWidget(label(QStringLiteral("Verified"), 10, QFont::Medium, badge));
    m_badge = badge;
    titleLine->addWidget(m_badge);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    m_intro = label(QString(), 12, QFont::Normal, this, true);
    setColor(m_intro, secondary(*this));
    texts->addWidget(m_intro);
    header->addLayout(texts, 1);
    page->addLayout(header);

    // The code.
    m_codeSection = new QWidget(this);
    auto* section = new QVBoxLayout(m_codeSection);
    section->setContentsMargins(16, 0, 16, 12);
    m_codeFailed =
        label(QStringLiteral("The safety code couldn't be shown. Try again."), 12, QFont::Medium, m_codeSection, true);
    setColor(m_codeFailed, red());
    section->addWidget(m_codeFailed);
    auto* box = new ShareSheetPanel(m_codeSection);
    box->setLook(secondary(*this, 0.10 / 0.55), Qt::transparent, 1, 6);
    box->setAccessibleName(QStringLiteral("Safety code"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 10, 14, 10);
    auto* rows = new QWidget(box);
    // Keeps the box at a steady least height while it has no rows, so the page moves less when the
    // code arrives.
    rows->setMinimumHeight(72);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    // This stretch stays the last item of the layout; refresh() relies on it when it inserts rows.
    m_rows->addStretch(1);
    boxLayout->addWidget(rows);
    m_codeBox = box;
    section->addWidget(box);
    page->addWidget(m_codeSection);

    m_error = label(QString(), 12, QFont::Medium, this, true);
    setColor(m_error, red());
    // The margins belong to this wrapper, so hiding it removes the error's space as well as its
    // text.
    m_errorBox = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(16, 0, 16, 10);
    errorLayout->addWidget(m_error);
    page->addWidget(m_errorBox);

    page->addWidget(divider(this));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(8);
    bar->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_mark = new QPushButton(QStringLiteral("Mark as verified"), this);
    makeProminent(m_mark);
    bar->addWidget(m_close);
    bar->addWidget(m_mark);
    page->addLayout(bar);
    page->addStretch(1);

    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_closeAction)
            m_closeAction();
    });
    // lock() holds the controller for the whole of markVerified(), even if the view and its own
    // pointer go during the call.
    std::weak_ptr<NativeVerifyController> weak = m_controller;
    connect(m_mark, &QPushButton::clicked, this, [weak] {
        if (auto controller = weak.lock())
            controller->markVerified();
    });
    // Connected before the first refresh(), which then picks up the state the controller already
    // has without waiting for a signal.
    connect(m_controller.get(), &NativeVerifyController::changed, this, &SharedVerifyView::refresh);
    refresh();
}

// Read back from the labels, so it tells what is on the page; refresh() compares the controller's
// code with it.
QStringList SharedVerifyView::codeRows() const
{
    QStringList rows;
    for (const QLabel* row : m_rowLabels)
        rows.append(row->text());
    return rows;
}

// Sets everything from the current state, whatever changed, so it can be called at any time and
// repeated without effect.
void SharedVerifyView::refresh()
{
    const auto& offer = m_controller->offer();
    // At most one of the two is true. With no offer, or one of another kind, both the badge and
    // the mark button are hidden.
    const bool verified = offer && std::holds_alternative<NativeVerifyOffer::Verified>(offer->value);
    const bool mark = offer && std::holds_alternative<NativeVerifyOffer::Mark>(offer->value);
    m_badge->setVisible(verified);
    m_intro->setText(m_controller->intro());

    m_codeSection->setVisible(m_controller->showsCode());
    m_codeFailed->setVisible(m_controller->codeFailed());
    m_codeBox->setVisible(!m_controller->codeFailed());
    const QStringList rows = m_controller->code() ? NativeSafetyCodeCache::rows(*m_controller->code()) : QStringList();
    // Labels are rebuilt only when the text differs, so a change of busy or error leaves them in
    // place. A code that has gone gives an empty list, which clears them.
    if (rows != codeRows()) {
        // Deleting a label also takes it out of the layout, which leaves just the stretch for the
        // loop below to count from.
        qDeleteAll(m_rowLabels);
        m_rowLabels.clear();
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(15);
        for (const QString& text : rows) {
            auto* row = new QLabel(text, m_codeBox);
            row->setFont(mono);
            // Goes in before the stretch: with the stretch alone the count is 1 and the first row
            // lands at 0, the next at 1, so the order holds.
            m_rows->insertWidget(m_rows->count() - 1, row);
            m_rowLabels.append(row);
        }
        m_codeBox->setAccessibleDescription(rows.join(u' '));
    }

    const std::optional<QString>& error = m_controller->error();
    m_errorBox->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_close->setEnabled(!m_controller->busy());
    m_mark->setVisible(mark);
    // The button can be visible yet disabled: marking needs a code to be there and no work under
    // way.
    m_mark->setEnabled(m_controller->code().has_value() && !m_controller->busy());
}

SharedVerifyView::~SharedVerifyView()
{
    endLoad();
}

void SharedVerifyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing loads again; the cache answers a code it already has at once.
    endLoad();
    // A new flag for each showing, not the old one set back to false: a load from an earlier
    // showing that still holds its flag must go on seeing true.
    m_loadCancelled = std::make_shared<bool>(false);
    m_controller->load(m_loadCancelled);
    // The page comes in place of the control that opened it: the keyboard goes to its first control, with the
    // ring Tab would give it, not to nowhere.
    if (!event->spontaneous()) {
        // A disabled button cannot take focus, so the page takes it and Escape still arrives in
        // keyPressEvent. An event from the window system, such as a restored window, moves no
        // focus.
        if (m_close->isEnabled())
            m_close->setFocus(Qt::TabFocusReason);
        else
            setFocus(Qt::TabFocusReason);
    }
}

void SharedVerifyView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    endLoad();
}

// The flag is set before the pointer is dropped, so whoever shares it sees the end. With no load
// running the pointer is null and nothing happens, which lets showEvent, hideEvent and the
// destructor all call this freely.
void SharedVerifyView::endLoad()
{
    if (m_loadCancelled)
        *m_loadCancelled = true;
    m_loadCancelled.reset();
}

void SharedVerifyView::keyPressEvent(QKeyEvent* event)
{
    // Follows the Close button, which is disabled while busy; then the key goes on to QWidget.
    // Accepting it otherwise keeps a parent from acting on the same Escape.
    if (event->key() == Qt::Key_Escape && !m_controller->busy()) {
        event->accept();
        if (m_closeAction)
            m_closeAction();
        return;
    }
    QWidget::keyPressEvent(event);
}
