/*
 * Draws the chips, draft text, role choice and message that the controller holds, and hands the
 * user's actions back to it. Signals from the widgets call take, submit, invite or setRole, and
 * refresh later copies the controller's state into the widgets. The m_shown members remember what
 * refresh last drew, so chips and roles are rebuilt only when they differ from that. The text
 * field shares one flow layout with the chips and has to stay last in it.
 */
#include "shared_sheet/ShareSheetInviteArea.h"

#include "shared/engine/NativeSharedCopy.h"
#include "shared_sheet/NativeChipFlow.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/ShareSheetChip.h"
#include "shared_sheet/ShareSheetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ShareSheetStyle;

ShareSheetInviteEdit::ShareSheetInviteEdit(std::shared_ptr<NativeShareSheetController> controller, QWidget* parent)
    : QLineEdit(parent)
    , m_controller(std::move(controller))
{
    // The panel around the field draws the outline and the fill, so the field has no frame and a
    // transparent base.
    setFrame(false);
    setFont(ShareSheetStyle::font(*this, 12.5));
    setMinimumWidth(150);
    setAccessibleName(NativeSharedCopy::invitePlaceholder());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

QSize ShareSheetInviteEdit::sizeHint() const
{
    return QSize(std::max(150, QLineEdit::sizeHint().width()), 20);
}

void ShareSheetInviteEdit::keyPressEvent(QKeyEvent* event)
{
    // The test is on the controller's draft, not on the field's own text. With no chips left, the
    // key goes to QLineEdit as usual.
    if (event->key() == Qt::Key_Backspace && m_controller->draft().isEmpty() && !m_controller->chips().isEmpty()) {
        m_controller->removeLastChip();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ShareSheetInviteEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged();
}

void ShareSheetInviteEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged();
}

ShareSheetInviteArea::ShareSheetInviteArea(std::shared_ptr<NativeShareSheetController> controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 0, 16, 12);
    stack->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);

    m_box = new ShareSheetPanel(this);
    m_box->setMinimumHeight(30);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(7, 5, 7, 5);
    m_flow = new NativeChipFlow(4);
    boxLayout->addLayout(m_flow);
    m_field = new ShareSheetInviteEdit(m_controller, m_box);
    m_flow->addWidget(m_field);
    // Top alignment keeps the picker and the button level with the first line of chips when the
    // box grows taller.
    row->addWidget(m_box, 1, Qt::AlignTop);

    m_role = new QComboBox(this);
    m_role->setAccessibleName(QStringLiteral("Invite"));
    m_role->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_role, 0, Qt::AlignTop);
    m_invite = new QPushButton(QStringLiteral("Invite"), this);
    makeProminent(m_invite);
    row->addWidget(m_invite, 0, Qt::AlignTop);
    stack->addLayout(row);

    m_message = label(QString(), 12, QFont::Medium, this, true);
    setColor(m_message, red());
    m_message->setAccessibleDescription(QStringLiteral("static text"));
    stack->addWidget(m_message);

    auto* self = this;
    // textEdited fires for the user's edits but not for setText, so refresh can write the draft
    // back without calling take again.
    connect(m_field, &QLineEdit::textEdited, this,
            [self](const QString& text) { self->m_controller->take(text, false); });
    connect(m_field, &QLineEdit::returnPressed, this, [self] { self->m_controller->submit(); });
    connect(m_field, &ShareSheetInviteEdit::focusChanged, this, [self] { self->updateOutline(); });
    connect(m_invite, &QPushButton::clicked, this, [self] { self->m_controller->invite(); });
    // activated likewise comes from the user's choice alone; refilling the picker or setting its
    // index in refresh does not reach setRole. The item data is the role as an int, stored there
    // by refresh.
    connect(m_role, &QComboBox::activated, this, [self](int index) {
        self->m_controller->setRole(NativeInviteRole(self->m_role->itemData(index).toInt()));
    });
    // No focus event has come yet, so the first outline is set by hand.
    updateOutline();
}

QWidget* ShareSheetInviteArea::chipBox() const
{
    return m_box;
}

void ShareSheetInviteArea::updateOutline()
{
    const bool focused = m_field->hasFocus();
    m_box->setLook(textBackground(*this), focused ? accent(*this) : separator(*this), focused ? 2 : 1, 5);
}

void ShareSheetInviteArea::refresh(const NativeShareSheetModel& model)
{
    const bool busy = m_controller->busy();
    // Busy counts as a change too, because a chip is given that state when it is made.
    if (m_controller->chips() != m_shownChips || busy != m_shownBusy) {
        // The field is taken out first and added again after the loop, which keeps it behind the
        // last chip. Leaving the layout neither hides nor deletes it.
        m_flow->removeWidget(m_field);
        // A chip whose remove button asked is still on the stack: it goes at the next turn.
        for (QWidget* chip : std::as_const(m_chips)) {
            m_flow->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
        m_chips.clear();
        for (const QString& text : m_controller->chips()) {
            std::weak_ptr<NativeShareSheetController> weak = m_controller;
            auto* chip = new ShareSheetChip(
                text, busy,
                [weak, text] {
                    if (auto controller = weak.lock()) {
                        QStringList chips = controller->chips();
                        // Removal goes by text, not by position: with chips a, b, a, the button on
                        // either a leaves just b.
                        chips.removeAll(text);
                        controller->setChips(chips);
                    }
                },
                m_box);
            m_flow->addWidget(chip);
            m_chips.append(chip);
        }
        m_flow->addWidget(m_field);
        m_shownChips = m_controller->chips();
        m_shownBusy = busy;
    }
    // setText moves the cursor to the end and drops the undo history, so it is skipped when the
    // text already matches, as it does while the user types in the middle.
    if (m_field->text() != m_controller->draft())
        m_field->setText(m_controller->draft());
    m_field->setPlaceholderText(m_controller->chips().isEmpty() ? NativeSharedCopy::invitePlaceholder() : QString());
    m_field->setEnabled(!busy);

    // Refilling the picker clears its selection, so it is done only for a changed list; the index
    // is set again below in either case.
    if (model.inviteRoles != m_shownRoles) {
        m_role->clear();
        for (const NativeInviteRole role : model.inviteRoles)
            m_role->addItem(role == NativeInviteRole::owner ? QStringLiteral("Owner") : QStringLiteral("Editor"),
                            int(role));
        m_shownRoles = model.inviteRoles;
    }
    // With one role there is nothing to choose, so the picker hides.
    m_role->setVisible(model.inviteRoles.size() >= 2);
    // findData gives -1 for a role that is not on offer, which leaves the picker with no
    // selection.
    m_role->setCurrentIndex(m_role->findData(int(m_controller->role())));
    m_role->setEnabled(!busy);
    m_invite->setEnabled(m_controller->canInvite());

    const std::optional<QString> message = m_controller->fieldMessage();
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
}
