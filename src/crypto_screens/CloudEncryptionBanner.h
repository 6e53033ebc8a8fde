#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QWidget>

#include <functional>

class EncryptionIconTile;
class QLabel;
class QPushButton;

// The card at the top of the library's cloud column while the controller's status asks something of the
// writer: locked here ("Unlock…"), not set up ("Set Up…"), or too new for this version ("Check for
// Updates…"). For any other status it is hidden. It reads only the status.
class CloudEncryptionBanner : public QWidget {
    Q_OBJECT

public:
    // `checkForUpdates` is the update controller's check, which decides itself whether it can start.
    CloudEncryptionBanner(NativeEncryptionController& controller, std::function<void()> checkForUpdates,
                          QWidget* parent = nullptr);

    // Whether the status shows a banner at all.
    static bool isShown(const NativeEncryptionController::Status& status);

    QString systemImage() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* button() const { return m_button; }

private:
    void refresh();
    void banner(const QString& systemImage, const QString& title, const QString& message, const QString& action,
                std::function<void()> perform);

    NativeEncryptionController& m_controller;
    std::function<void()> m_checkForUpdates;
    std::function<void()> m_perform;
    EncryptionIconTile* m_tile;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_button;
};
