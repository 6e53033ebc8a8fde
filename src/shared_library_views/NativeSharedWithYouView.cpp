#include "shared_library_views/NativeSharedWithYouView.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryActions.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library_views/NativeSharedEntryRow.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "window/ButtonKeys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QCoro::Task<void> markRead(QPointer<NativeSharedLibrary> shared, std::shared_ptr<bool> cancelled)
{
    if (!shared)
        co_return;
    auto marking = shared->markSharedWithYouRead(std::move(cancelled));
    co_await marking;
}

// A row's menu opens from the keyboard (the Menu key, Shift+F10) as a right click opens it, as in the
// library's other lists.
class MenuKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        auto* row = qobject_cast<QWidget*>(watched);
        if (!row || (!menuKey && !shiftF10))
            return false;
        Q_EMIT row->customContextMenuRequested(row->rect().center());
        return true;
    }
};

QWidget* emptyState(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->addStretch();
    const QColor secondary = LibraryStyle::secondary(*panel);
    auto* icon = new QLabel(panel);
    icon->setPixmap(
        SystemSymbol::pixmap(QStringLiteral("person.2"), QSize(40, 40), secondary, panel->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Shared with you"), panel);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = new QLabel(QStringLiteral("Scripts people share with you appear here."), panel);
    description->setObjectName(QStringLiteral("emptyDescription"));
    LibraryStyle::setTextColor(*description, secondary);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    column->addStretch();
    return panel;
}

} // namespace

NativeSharedWithYouView::NativeSharedWithYouView(NativeSharedLibrary& shared, bool marksRead,
                                                 std::shared_ptr<NativeSharedOpener> opener,
                                                 std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_shared(shared)
    , m_marksRead(marksRead)
    , m_opener(std::move(opener))
    , m_clock(std::move(clock))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 24, 28, 24);
    auto* title = new QLabel(QStringLiteral("Shared with you"), this);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::largeTitle, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    stack->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    m_lines = new NativeSharedNoticeLines(shared, m_opener, this);
    stack->addWidget(m_lines);
    m_empty = emptyState(this);
    stack->addWidget(m_empty, 1);
    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard, and the list scrolls to the one that has it; the list is no stop of Tab.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setWidgetResizable(true);
    m_rows = new QWidget(m_list);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(16, 8, 16, 8);
    m_rowsLayout->setSpacing(0);
    m_list->setWidget(m_rows);
    stack->addWidget(m_list, 1);
    m_message = new NativeSharedOpenMessage(shared, this);
    stack->addWidget(m_message);

    connect(&shared, &NativeSharedLibrary::changed, this, &NativeSharedWithYouView::redraw);
    redraw();
}

QList<QPushButton*> NativeSharedWithYouView::rowButtons() const
{
    QList<QPushButton*> buttons;
    for (int index = 0; index < m_rowsLayout->count(); ++index) {
        if (auto* button = qobject_cast<QPushButton*>(m_rowsLayout->itemAt(index)->widget()))
            buttons.append(button);
    }
    return buttons;
}

bool NativeSharedWithYouView::showsEmptyState() const
{
    return !m_empty->isHidden();
}

NativeSharedWithYouView::~NativeSharedWithYouView()
{
    endShowing();
}

void NativeSharedWithYouView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    endShowing();
    if (m_marksRead) {
        m_markCancelled = std::make_shared<bool>(false);
        markRead(QPointer(&m_shared), m_markCancelled);
    }
}

void NativeSharedWithYouView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    endShowing();
}

void NativeSharedWithYouView::endShowing()
{
    // The marking belongs to one showing: off screen, what it has not yet sent stays unsent.
    if (m_markCancelled)
        *m_markCancelled = true;
    m_markCancelled.reset();
}

void NativeSharedWithYouView::redraw()
{
    // Every change the library publishes draws the rows anew: the keyboard stays on its script's row.
    QString keyboardOn;
    for (QPushButton* button : rowButtons())
        if (button->hasFocus())
            keyboardOn = button->property("entryId").toString();
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // Later, not now: the button being clicked may be among them.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const QList<NativeSharedLibraryEntry> entries =
        NativeSharedLibraryModel::newestFirst(NativeSharedLibraryModel::sharedWithYou(m_shared.entries()));
    m_empty->setVisible(entries.isEmpty());
    m_list->setVisible(!entries.isEmpty());
    const std::optional<QString>& openingId = m_shared.openingId();
    const QPointer<NativeSharedLibrary> shared(&m_shared);
    for (const NativeSharedLibraryEntry& entry : entries) {
        auto* button = new QPushButton(m_rows);
        button->setFlat(true);
        button->setProperty("entryId", entry.id);
        button->setEnabled(!openingId);
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(8, 0, 8, 0);
        auto* row = new NativeSharedEntryRow(entry, openingId == entry.id, std::nullopt, {}, m_clock, button);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Named as the row reads; Return opens it too, as it opens the rows of the other lists.
        button->setAccessibleName(row->accessibleName());
        ButtonKeys::takeKeyboard(*button);
        inside->addWidget(row);
        button->setMinimumHeight(row->sizeHint().height() + 4);
        connect(button, &QPushButton::clicked, this, [shared, entry, opener = m_opener] {
            if (shared)
                NativeSharedLibraryActions::open(entry, *shared, opener);
        });
        // A script whose key waits for encryption here to be unlocked has one action, as a click on it:
        // Unlock…, the sheet that opens it.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        button->installEventFilter(new MenuKeys(button));
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, entry, opener = m_opener](const QPoint& at) {
                    if (!NativeSharedLibraryActions::waitsForUnlock(entry, opener.get()))
                        return;
                    // The pane's, not the row's: a change the library publishes meanwhile draws the rows anew.
                    auto* menu = new QMenu(this);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->addAction(QStringLiteral("Unlock…"), menu, [opener] { opener->presentUnlock(); });
                    menu->popup(button->mapToGlobal(at));
                });
        m_rowsLayout->addWidget(button);
        button->show();
        // Only Tab gives a row the keyboard, so it goes back as Tab gave it, ring and all.
        if (!keyboardOn.isEmpty() && entry.id == keyboardOn)
            button->setFocus(Qt::TabFocusReason);
    }
    m_rowsLayout->addStretch();
}
