/*
 * Builds the widget for one member or invite from its row data, and the menu through which a
 * chosen action leaves it. The constructor lays out avatar, name line, second line and notices,
 * then ends in either plain role text or a button with a menu. Nothing updates the widget
 * afterwards, so changed data or a changed busy state needs a new one, which
 * SharedMemberList::setRows arranges. The texts of badges and notices are also kept in lists as
 * they are added, so that they can be read back without searching the child widgets.
 */
#include "shared_sheet/SharedMemberRow.h"

#include "icons/SystemSymbol.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_sheet/ShareSheetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace ShareSheetStyle;

// The 30-point circle with the initials: filled in the member's colour, or a dashed outline for an invite.
class Avatar final : public QWidget {
public:
    // Without a colour the circle is drawn dashed and empty, so the optional alone decides the
    // look.
    Avatar(QString initials, std::optional<QString> color, QWidget* parent)
        : QWidget(parent)
        , m_initials(std::move(initials))
        , m_color(std::move(color))
    {
        setFixedSize(30, 30);
        setFont(ShareSheetStyle::font(*this, 11, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink;
        if (m_color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(NativeCollaboratorColors::color(*m_color));
            painter.drawEllipse(QRectF(rect()));
            ink = textBackground(*this);
        } else {
            QPen pen(secondary(*this, 0.6 / 0.55), 1);
            pen.setDashPattern({3, 2});
            // Dashes are counted in pen widths. A square cap, QPen's default, would lengthen each
            // dash by half a width at both ends, turning 3 on and 2 off into 4 on and 1 off.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The pen is centred on the outline, so half its width is taken off each side: the
            // ellipse runs from 0.5 to 29.5 and the stroke stays within 0 to 30 instead of being
            // clipped at the edge.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
            ink = secondary(*this);
        }
        // Set again in either case, since the filled circle was drawn with no pen and text is
        // drawn with the pen.
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
    std::optional<QString> m_color;
};

// The role menu: an item with the "destructive" property is drawn in red, except while highlighted or
// disabled, where the style's own colours stay readable.
class RoleMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        // The base call comes first because it fills in the option, palette included; red set
        // before it would be overwritten.
        QMenu::initStyleOption(option, action);
        if (!action || !action->property("destructive").toBool())
            return;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                option->palette.setColor(group, role, red());
    }
};

// Either the fill or the border is transparent, never both. The parent must not be null: its
// colours are read here, and it owns the panel.
QWidget* badge(const QString& text, bool filled, QWidget* parent)
{
    auto* panel = new ShareSheetPanel(parent);
    panel->setLook(filled ? secondary(*parent, 0.18 / 0.55) : QColor(Qt::transparent),
                   filled ? QColor(Qt::transparent) : secondary(*parent, 0.5 / 0.55), 1, 4);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(5, 1, 5, 1);
    layout->addWidget(label(text, 10, QFont::Medium, panel));
    return panel;
}

} // namespace

// An action that is none of the three named below counts as ordinary, so a new one that takes
// somebody off the list has to be added to the test. With leave, then some other action, then
// remove, the result is that other action in `ordinary` and leave, remove in `leaving`.
SharedMemberRow::Groups SharedMemberRow::menuGroups(const QList<NativeMemberAction>& actions)
{
    Groups groups;
    for (const NativeMemberAction action : actions) {
        const bool leaving = action == NativeMemberAction::remove || action == NativeMemberAction::cancelInvite
            || action == NativeMemberAction::leave;
        (leaving ? groups.leaving : groups.ordinary).append(action);
    }
    return groups;
}

// `act` is called without a check when an item is chosen, so it may be empty only for a row whose
// menu is never used, such as the sample in SharedMemberList::measure. That method also caches
// heights by look(): whatever makes one row taller than another here has to be part of that key,
// or rows get a height measured for different content.
SharedMemberRow::SharedMemberRow(NativeShareSheetRow row, bool busy, std::function<void(NativeMemberAction)> act,
                                 QWidget* parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_act(std::move(act))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(10);
    setMinimumHeight(44);
    line->addWidget(new Avatar(m_row.initials, m_row.color, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(5);
    auto* name = label(m_row.name, 12.5, QFont::Medium, this);
    // An explicit minimum replaces the label's own, which is the width of its text, so a crowded
    // line can squeeze the name.
    name->setMinimumWidth(20);
    // Cut with the label's own metrics, hence after it has its font. A name wider than 260 ends in
    // an ellipsis; the accessible name of the role button below keeps it whole.
    name->setText(name->fontMetrics().elidedText(m_row.name, Qt::ElideRight, 260));
    nameLine->addWidget(name);
    const auto addBadge = [&](const QString& text, bool filled) {
        m_badges.append(text);
        nameLine->addWidget(badge(text, filled, this));
    };
    if (m_row.badges.contains(NativeShareSheetRow::Badge::owner))
        addBadge(QStringLiteral("Owner"), true);
    if (m_row.badges.contains(NativeShareSheetRow::Badge::you))
        addBadge(QStringLiteral("You"), false);
    if (m_row.verified)
        addBadge(QStringLiteral("Verified"), true);
    nameLine->addStretch(1);
    column->addLayout(nameLine);

    m_second = label(m_row.pending ? QStringLiteral("Invited") : m_row.email, 11.5, QFont::Normal, this);
    setColor(m_second, secondary(*this));
    column->addWidget(m_second);
    if (m_row.inviterGone) {
        auto* notice = label(QStringLiteral("Invite again to let them in."), 11.5, QFont::Normal, this, true);
        setColor(notice, secondary(*this));
        m_notices.append(notice->text());
        column->addWidget(notice);
    }
    // The same condition as in look(), which puts the name in the key only when this notice shows;
    // change both together.
    if (m_row.keyReset && !m_row.pending) {
        auto* notice = new QHBoxLayout;
        notice->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(
            SystemSymbol::pixmap(QStringLiteral("key"), QSize(12, 12), primary(*this), devicePixelRatioF()));
        notice->addWidget(icon, 0, Qt::AlignTop);
        auto* title = label(m_row.name + QStringLiteral("'s encryption was reset."), 11.5, QFont::Normal, this, true);
        m_notices.append(title->text());
        notice->addWidget(title, 1);
        column->addLayout(notice);
    }
    line->addLayout(column, 1);
    line->addSpacing(8);

    // The button and the menu stay null on this path, and callers of roleButton() and menu() have
    // to test for that.
    if (m_row.actions.isEmpty()) {
        auto* role = label(m_row.roleLabel, 11.5, QFont::Normal, this);
        setColor(role, secondary(*this));
        role->setContentsMargins(6, 0, 6, 0);
        line->addWidget(role, 0, Qt::AlignVCenter);
        return;
    }
    m_roleButton = new QToolButton(this);
    m_roleButton->setText(m_row.roleLabel);
    m_roleButton->setFont(ShareSheetStyle::font(*this, 11.5));
    m_roleButton->setAutoRaise(true);
    m_roleButton->setPopupMode(QToolButton::InstantPopup);
    // While busy the menu cannot be opened by mouse, and SharedMemberList::openCurrentMenu checks
    // the same state for the keyboard.
    m_roleButton->setEnabled(!busy);
    m_roleButton->setAccessibleName(m_row.name);
    m_roleButton->setAccessibleDescription(m_row.roleLabel);
    // setMenu() does not take ownership, so the button is made the parent and the menu goes with
    // the row.
    m_menu = new RoleMenu(m_roleButton);
    const Groups groups = menuGroups(m_row.actions);
    const auto addItem = [&](NativeMemberAction action) {
        QAction* item = m_menu->addAction(NativeMemberActions::label(action));
        item->setData(NativeMemberActions::rawValue(action));
        // The handler uses the captured action; the raw value stored as data only labels the item.
        // With `this` as context the connection ends with the row.
        connect(item, &QAction::triggered, this, [this, action] { m_act(action); });
        return item;
    };
    for (const NativeMemberAction action : groups.ordinary)
        addItem(action);
    // A separator needs items on both sides: two ordinary and one leaving action give two items,
    // the line and one item, while a row that offers only leave gets a single item and no line.
    if (!groups.ordinary.isEmpty() && !groups.leaving.isEmpty())
        m_menu->addSeparator();
    for (const NativeMemberAction action : groups.leaving) {
        // RoleMenu::initStyleOption looks this property up by name when it draws the item, so both
        // strings must match.
        addItem(action)->setProperty("destructive", true);
    }
    m_roleButton->setMenu(m_menu);
    line->addWidget(m_roleButton, 0, Qt::AlignVCenter);
}

QStringList SharedMemberRow::badgeTexts() const
{
    return m_badges;
}

QString SharedMemberRow::secondLine() const
{
    return m_second->text();
}

QStringList SharedMemberRow::notices() const
{
    return m_notices;
}
