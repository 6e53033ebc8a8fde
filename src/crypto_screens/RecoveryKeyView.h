#pragma once

#include <QWidget>

#include <functional>

class EncryptionErrorText;
class EncryptionSheetHeader;
class NativeEncryptionController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Shows a freshly made recovery key, offers the kit (save, print) and a copy, and asks for the key's last
// four characters before the controller registers it. The key is the controller's; this screen keeps
// only what was typed and whether the key was copied.
class RecoveryKeyView : public QWidget {
    Q_OBJECT

public:
    RecoveryKeyView(NativeEncryptionController& controller, QString recoveryKey, bool isReplacing,
                    QWidget* parent = nullptr);

    const QString& recoveryKey() const { return m_recoveryKey; }
    bool isReplacing() const { return m_isReplacing; }
    // A confirmation started here has not finished, or the controller is working.
    bool isConfirming() const;

    EncryptionSheetHeader* header() const { return m_header; }
    QLabel* keyLabel() const { return m_key; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* copyButton() const { return m_copy; }
    QLineEdit* lastFourField() const { return m_lastFour; }
    EncryptionErrorText* errorText() const { return m_error; }
    // "Cancel" when replacing, "Back" in setup while no account key is held; hidden otherwise.
    QPushButton* leadingButton() const { return m_leading; }
    QPushButton* continueButton() const { return m_continue; }
    QProgressBar* progress() const { return m_progress; }

    // Where Save and Print go; the kit functions by default. Tests replace them.
    struct KitActions {
        std::function<void(const QString& key, const QString& email, QWidget* window)> save;
        std::function<void(const QString& key, const QString& email, QWidget* window)> print;
    };
    void setKitActions(KitActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    void refresh();
    QString email() const;

    NativeEncryptionController& m_controller;
    QString m_recoveryKey;
    bool m_isReplacing;
    bool m_copied = false;
    bool m_confirming = false;
    KitActions m_kit;

    EncryptionSheetHeader* m_header;
    QLabel* m_key;
    QPushButton* m_save;
    QPushButton* m_print;
    QPushButton* m_copy;
    QLineEdit* m_lastFour;
    EncryptionErrorText* m_error;
    QPushButton* m_leading;
    QProgressBar* m_progress;
    QPushButton* m_continue;
};
