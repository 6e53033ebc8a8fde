#pragma once

#include "shared_sheet/NativeShareSheetRow.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

// One member or invite of the share sheet: avatar, name with badges, address, notices and the role, a
// menu of the row's actions when it has any. Shows only its row; a chosen item goes to `act`.
class SharedMemberRow final : public QWidget {
    Q_OBJECT

public:
    struct Groups {
        QList<NativeMemberAction> ordinary;
        QList<NativeMemberAction> leaving;
        friend bool operator==(const Groups&, const Groups&) = default;
    };
    // Removing, cancelling and leaving apart from the rest, each in input order.
    static Groups menuGroups(const QList<NativeMemberAction>& actions);

    SharedMemberRow(NativeShareSheetRow row, bool busy, std::function<void(NativeMemberAction)> act,
                    QWidget* parent = nullptr);

    const NativeShareSheetRow& row() const { return m_row; }
    // The badge texts as shown, in order.
    QStringList badgeTexts() const;
    // The role menu; none when the row offers no action.
    QToolButton* roleButton() const { return m_roleButton; }
    QMenu* menu() const { return m_menu; }
    QString secondLine() const;
    QStringList notices() const;

private:
    NativeShareSheetRow m_row;
    std::function<void(NativeMemberAction)> m_act;
    QStringList m_badges;
    QStringList m_notices;
    QLabel* m_second = nullptr;
    QToolButton* m_roleButton = nullptr;
    QMenu* m_menu = nullptr;
};
