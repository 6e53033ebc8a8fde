/*
 * Lays out the share sheet and redraws it from the controller whenever that signals a change. The
 * constructor builds the members page once, and refresh then picks the page to show and updates
 * texts, visibility and enabled states. The verify page is made when needed and dropped on return
 * to the members page. Request rows are rebuilt on every full refresh of the members page, while
 * member rows are left to the list. A refresh that arrives while a row's menu is open is put off
 * until the menu has closed.
 */
#include "shared_sheet/ShareSheetView.h"

#include "icons/SystemSymbol.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/NativeVerifyController.h"
#include "shared_sheet/ShareSheetInviteArea.h"
#include "shared_sheet/ShareSheetRequestRow.h"
#include "shared_sheet/ShareSheetStyle.h"
#include "shared_sheet/SharedMemberList.h"
#include "shared_sheet/SharedMemberRow.h"
#include "shared_sheet/SharedVerifyView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ShareSheetStyle;
using Question = NativeShareSheetController::Question;

namespace {

constexpr int SheetWidth = 440;
constexpr int TallestList = 360;

// The layout makes the new box the parent of content. Callers show or hide the box, not the
// content, so the margins disappear together with it.
QWidget* inset(QWidget* content, QMargins margins, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return box;
}

} // namespace

ShareSheetView::ShareSheetView(std::shared_ptr<NativeShareSheetController> controller, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_closeAction(std::move(close))
{
    setFixedWidth(SheetWidth);
    // A click on its background may take the keyboard (Escape answers there); Tab goes only to its controls.
    setFocusPolicy(Qt::ClickFocus);
    // Taking focus, it is something a screen reader moves to: it goes by the sheet's title.
    setAccessibleName(QStringLiteral("Share"));
    // One page at a time; the sheet is always as tall as the page it shows.
    m_pages = new QVBoxLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    // This constraint fixes the sheet to its layout's size hint, and hidden pages do not count in
    // that. The width therefore has to be set on each page as well.
    m_pages->setSizeConstraint(QLayout::SetFixedSize);
    m_members = makeMembersPage();
    m_members->setFixedWidth(SheetWidth);
    m_pages->addWidget(m_members);
    m_empty = new QWidget(this);
    // Stands in while the controller is off the members page but has no verify controller to show.
    m_empty->setFixedSize(SheetWidth, 0);
    m_pages->addWidget(m_empty);
    connect(m_controller.get(), &NativeShareSheetController::changed, this, &ShareSheetView::refresh);
    // The pages must exist by now, as refresh shows one of them. m_current is still null here, so
    // this pass counts as arriving on the page.
    refresh();
}

ShareSheetView::~ShareSheetView() = default;

bool ShareSheetView::showsMembersPage() const
{
    return m_current == m_members;
}

void ShareSheetView::showPage(QWidget* page)
{
    // The other pages are hidden before the new one is shown, so the layout does not have to fit
    // two at once. m_verify is null until a verify page is made.
    for (QWidget* one : {m_members, m_empty, static_cast<QWidget*>(m_verify)})
        if (one && one != page)
            one->hide();
    page->show();
    // Kept apart from isVisible, which is false for every page until the sheet itself is on
    // screen.
    m_current = page;
}

// The order of the calls on stack is the order from top to bottom. Parts that come and go are kept
// in members for refresh to show or hide.
QWidget* ShareSheetView::makeMembersPage()
{
    auto* page = new QWidget(this);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Title bar.
    auto* title = new QWidget(page);
    auto* bar = new QHBoxLayout(title);
    bar->setContentsMargins(16, 14, 16, 10);
    bar->addWidget(label(QStringLiteral("Share"), 14, QFont::DemiBold, title));
    bar->addStretch(1);
    m_close = new QToolButton(title);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(22, 22);
    m_close->setIconSize(QSize(11, 11));
    m_close->setIcon(SystemSymbol::icon(QStringLiteral("xmark")));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    // Calling an empty std::function throws, so a sheet made without a close action ignores the
    // click.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_closeAction)
            m_closeAction();
    });
    bar->addWidget(m_close);
    stack->addWidget(title);

    m_invite = new ShareSheetInviteArea(m_controller, page);
    stack->addWidget(m_invite);
    m_error = label(QString(), 12, QFont::Medium, page, true);
    setColor(m_error, red());
    m_errorBox = inset(m_error, {16, 0, 16, 10}, page);
    stack->addWidget(m_errorBox);

    // Question box.
    auto* box = new ShareSheetPanel(page);
    box->setLook(secondary(*page, 0.10 / 0.55), separator(*page), 1, 6);
    auto* boxStack = new QVBoxLayout(box);
    boxStack->setContentsMargins(12, 12, 12, 12);
    boxStack->setSpacing(10);
    m_questionText = label(QString(), 12, QFont::Medium, box, true);
    boxStack->addWidget(m_questionText);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), box);
    // Made without a text: refresh words and colours it for the kind of question.
    m_confirm = new QPushButton(box);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    boxStack->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_controller->setQuestion(std::nullopt); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { m_controller->confirm(); });
    m_question = inset(box, {16, 0, 16, 12}, page);
    stack->addWidget(m_question);

    // Access requests.
    m_requestsDivider = divider(page);
    stack->addWidget(m_requestsDivider);
    m_requests = new QWidget(page);
    m_requestsLayout = new QVBoxLayout(m_requests);
    m_requestsLayout->setContentsMargins(16, 10, 16, 10);
    m_requestsLayout->setSpacing(8);
    stack->addWidget(m_requests);

    stack->addWidget(divider(page));
    std::weak_ptr<NativeShareSheetController> weak = m_controller;
    m_list = new SharedMemberList(
        SheetWidth, TallestList,
        [weak](const NativeShareSheetRow& row, NativeMemberAction action) {
            // Started at the next turn: the menu that chose it has closed by then.
            QTimer::singleShot(0, [weak, row, action] {
                if (auto controller = weak.lock())
                    controller->perform(action, row);
            });
        },
        page);
    stack->addWidget(m_list);

    // Trash footer.
    m_trashDivider = divider(page);
    stack->addWidget(m_trashDivider);
    m_trashFooter = new QWidget(page);
    auto* footer = new QHBoxLayout(m_trashFooter);
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    m_trash = new QPushButton(QStringLiteral("Move to trash for everyone"), m_trashFooter);
    m_trash->setFlat(true);
    m_trash->setFont(ShareSheetStyle::font(*page, 11.5));
    connect(m_trash, &QPushButton::clicked, this, [this] {
        // An earlier error is cleared before the question is put. This click only asks; the
        // confirm button is what goes on to the controller's confirm.
        m_controller->setError(std::nullopt);
        m_controller->setQuestion(Question{Question::Trash{}});
    });
    footer->addWidget(m_trash);
    stack->addWidget(m_trashFooter);
    return page;
}

bool ShareSheetView::menuOpen() const
{
    return m_list->menuOpen();
}

QList<SharedMemberRow*> ShareSheetView::memberRows() const
{
    return m_list->madeRows();
}

QAbstractScrollArea* ShareSheetView::memberList() const
{
    return m_list;
}

void ShareSheetView::refresh()
{
    // A row's menu may be open over the list: its row stays until the menu closes.
    if (menuOpen()) {
        // The flag lets one waiting refresh stand for many: three changes under an open menu
        // connect once and redraw once, with the state the controller has by then.
        if (!m_refreshAfterMenu) {
            m_refreshAfterMenu = true;
            for (const SharedMemberRow* row : m_list->madeRows())
                if (row->menu() && row->menu()->isVisible())
                    connect(
                        row->menu(), &QMenu::aboutToHide, this,
                        [this] {
                            // aboutToHide is emitted before the menu is hidden, so a refresh right
                            // there could still find it open. The next turn comes after that, and
                            // passing this as context drops the call if the view is destroyed
                            // first.
                            QTimer::singleShot(0, this, [this] {
                                // Reset before refresh, so that a menu opened in the meantime can
                                // put the redraw off again.
                                m_refreshAfterMenu = false;
                                refresh();
                            });
                        },
                        Qt::SingleShotConnection);
        }
        return;
    }

    const auto& page = m_controller->page();
    if (!page.isMembers()) {
        const auto& verify = m_controller->verifyController();
        if (!verify) {
            showPage(m_empty);
            return;
        }
        // The address only tells whether the page on hand belongs to this verify controller; it is
        // not used to reach the object. A different controller gets a new page.
        if (m_verifyFor != verify.get()) {
            if (m_verify)
                m_verify->deleteLater();
            std::weak_ptr<NativeShareSheetController> weak = m_controller;
            m_verify = new SharedVerifyView(
                verify,
                [weak] {
                    if (auto controller = weak.lock())
                        controller->closeVerify();
                },
                this);
            m_verifyFor = verify.get();
            m_verify->setFixedWidth(SheetWidth);
            m_pages->addWidget(m_verify);
        }
        showPage(m_verify);
        return;
    }
    if (m_verify) {
        // Taken out of the layout at once so that its size stops counting, but deleted later,
        // because the page's own close callback may have led here.
        m_pages->removeWidget(m_verify);
        m_verify->deleteLater();
        // Both are cleared, so the next verify controller gets a new page even if it happens to be
        // allocated at the same address.
        m_verify = nullptr;
        m_verifyFor = nullptr;
    }
    // Has to be read before showPage, which overwrites m_current.
    const bool wasMembers = m_current == m_members;
    showPage(m_members);

    const bool busy = m_controller->busy();
    const NativeShareSheetModel model = m_controller->model(isDark(*this));
    m_close->setEnabled(!busy);

    const bool invites = !model.inviteRoles.isEmpty();
    m_invite->setVisible(invites);
    if (invites) {
        // Focus is taken on arrival only: when the area was hidden before, or when another page
        // was showing. Taking it on every refresh would pull the keyboard away from whatever
        // control the user had moved to.
        m_invite->refresh(model);
        // The field takes the focus each time the area comes into view.
        if (!m_inviteShown || !wasMembers)
            m_invite->field()->setFocus();
    }
    m_inviteShown = invites;
    const std::optional<QString>& error = m_controller->error();
    // With the invite area in view, its own message line takes the place of this one.
    m_errorBox->setVisible(!invites && error.has_value());
    m_error->setText(error.value_or(QString()));

    const std::optional<Question>& question = m_controller->question();
    m_question->setVisible(question.has_value());
    if (question) {
        m_questionText->setText(question->text());
        // The starting values are those of the trash question. Remove and Leave change the words
        // and stay red, while Transfer also clears destructive and gets the primary text colour.
        QString confirm = QStringLiteral("Move to trash for everyone");
        bool destructive = true;
        if (std::holds_alternative<Question::Remove>(question->value)) {
            confirm = QStringLiteral("Remove");
        } else if (std::holds_alternative<Question::Transfer>(question->value)) {
            confirm = QStringLiteral("Transfer ownership");
            destructive = false;
        } else if (std::holds_alternative<Question::Leave>(question->value)) {
            confirm = QStringLiteral("Leave anyway");
        }
        m_confirm->setText(confirm);
        m_confirm->setProperty("destructive", destructive);
        QPalette palette = m_confirm->palette();
        // Red while it can be pressed; a disabled button keeps the style's dimmed text.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, destructive ? red() : primary(*this));
        m_confirm->setPalette(palette);
    }
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);

    refreshRequests();
    refreshMembers();

    m_trashDivider->setVisible(m_controller->trashes());
    m_trashFooter->setVisible(m_controller->trashes());
    m_trash->setEnabled(!busy);
}

// Rows are made anew on each call because a row reads the busy state only in its constructor.
void ShareSheetView::refreshRequests()
{
    const bool shown = m_controller->answersRequests() && !m_controller->requests().isEmpty();
    m_requestsDivider->setVisible(shown);
    m_requests->setVisible(shown);
    // The row whose button asked may still be on the stack: it goes at the next turn.
    for (ShareSheetRequestRow* row : std::as_const(m_requestRows)) {
        // A hidden row takes no room in the layout, so the new rows close up at once while the old
        // ones wait for deletion.
        row->hide();
        row->deleteLater();
    }
    m_requestRows.clear();
    if (!shown)
        return;
    for (const NativeAccessRequest& request : m_controller->requests()) {
        auto* row = new ShareSheetRequestRow(request, m_controller, m_requests);
        m_requestsLayout->addWidget(row);
        // A widget made under a parent that is already on screen stays hidden until it is shown.
        row->show();
        m_requestRows.append(row);
    }
}

void ShareSheetView::refreshMembers()
{
    const NativeShareSheetModel model = m_controller->model(isDark(*this));
    // The list gets the full set of rows and the busy state each time; which of them become
    // widgets is its own business.
    m_list->setRows(model.rows, m_controller->busy());
}

void ShareSheetView::keyPressEvent(QKeyEvent* event)
{
    // Escape is the question box's Cancel, and the safety-code page's Close.
    if (event->key() == Qt::Key_Escape && !m_controller->busy()) {
        if (showsMembersPage() && m_controller->question()) {
            m_controller->setQuestion(std::nullopt);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ShareSheetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor's refresh set the focus before the sheet was on screen and marked the area
    // as shown, so later refreshes will not do it again. Each showing of the sheet therefore puts
    // the focus in the field here, provided the invite area is visible.
    if (m_invite->isVisible())
        m_invite->field()->setFocus();
}
