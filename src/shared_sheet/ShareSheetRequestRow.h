#pragma once

#include "service/NativeAccessRequest.h"

#include <QWidget>

#include <memory>

class NativeShareSheetController;
class QPushButton;

// One request to join: who asks, their address, "Decline" and "Let them in".
class ShareSheetRequestRow final : public QWidget {
    Q_OBJECT

public:
    ShareSheetRequestRow(NativeAccessRequest request, std::shared_ptr<NativeShareSheetController> controller,
                         QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QPushButton* declineButton() const { return m_decline; }
    QPushButton* letInButton() const { return m_letIn; }

private:
    QString m_title;
    QPushButton* m_decline;
    QPushButton* m_letIn;
};
