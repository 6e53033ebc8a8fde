#pragma once

#include "shared_sheet/NativeShareSheetModel.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

class NativeChipFlow;
class NativeShareSheetController;
class QComboBox;
class QLabel;
class QPushButton;
class ShareSheetPanel;

// The invite field's text box: Backspace in an empty field takes the last chip back.
class ShareSheetInviteEdit final : public QLineEdit {
    Q_OBJECT

public:
    ShareSheetInviteEdit(std::shared_ptr<NativeShareSheetController> controller, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

Q_SIGNALS:
    void focusChanged();

private:
    std::shared_ptr<NativeShareSheetController> m_controller;
};

// The invite area of the share sheet: chips and the text field in one box, the role picker, "Invite" and
// the message line. Shows the controller; typing, Return and the buttons call its operations.
class ShareSheetInviteArea final : public QWidget {
    Q_OBJECT

public:
    ShareSheetInviteArea(std::shared_ptr<NativeShareSheetController> controller, QWidget* parent = nullptr);

    // Brings the area in line with the controller and the model's invite roles.
    void refresh(const NativeShareSheetModel& model);

    ShareSheetInviteEdit* field() const { return m_field; }
    QComboBox* rolePicker() const { return m_role; }
    QPushButton* inviteButton() const { return m_invite; }
    QLabel* messageLine() const { return m_message; }
    QWidget* chipBox() const;
    QList<QWidget*> chipWidgets() const { return m_chips; }

private:
    void updateOutline();

    std::shared_ptr<NativeShareSheetController> m_controller;
    ShareSheetPanel* m_box;
    NativeChipFlow* m_flow;
    ShareSheetInviteEdit* m_field;
    QComboBox* m_role;
    QPushButton* m_invite;
    QLabel* m_message;
    QList<QWidget*> m_chips;
    QStringList m_shownChips;
    bool m_shownBusy = false;
    QList<NativeInviteRole> m_shownRoles;
};
