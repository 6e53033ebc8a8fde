/*
 * Lays out a widget that offers several ways to unlock the account key, with one page for each
 * mode. The constructor and setMode() pick the mode, and the work itself goes to the controller
 * held by reference. The accessors hand out the inner widgets for reading or driving from outside.
 */
#pragma once

#include <QList>
#include <QWidget>

class EncryptionErrorText;
class EncryptionOptionButton;
class NativeEncryptionController;
class PairingCodeText;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Unlocks the account key on this computer: a passkey, approval from another device, or the recovery key.
// Every step is a controller operation; the screen keeps only its mode and the typed recovery key.
class EncryptionUnlockView : public QWidget {
    Q_OBJECT

public:
    // m_pages is arranged by these values, so adding or reordering one means changing the page
    // list as well.
    enum class Mode {
        options,
        approve,
        recoveryKey
    };

    // The controller is stored as a reference, so it must outlive the view.
    EncryptionUnlockView(NativeEncryptionController& controller, Mode mode = Mode::options, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    QWidget* optionsCard() const { return m_optionsCard; }
    EncryptionOptionButton* passkeyOption() const { return m_passkey; }
    EncryptionOptionButton* approveOption() const { return m_approve; }
    EncryptionOptionButton* recoveryKeyOption() const { return m_recoveryKeyOption; }
    QWidget* passkeyDivider() const { return m_passkeyDivider; }
    QWidget* recoveryKeyDivider() const { return m_recoveryKeyDivider; }
    // The approve content's rows.
    QLabel* approveText() const { return m_approveText; }
    PairingCodeText* codeText() const { return m_code; }
    QLabel* waitingText() const { return m_waitingText; }
    QLabel* failureText() const { return m_failureText; }
    QPushButton* startAgainButton() const { return m_startAgain; }
    QLineEdit* recoveryKeyField() const { return m_field; }
    EncryptionErrorText* errorText() const { return m_error; }
    QPushButton* otherWaysButton() const { return m_otherWays; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* notNowButton() const { return m_notNow; }
    QPushButton* unlockButton() const { return m_unlock; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // NativeEncryptionSheet::reject() is empty, so an Escape that this screen doesn't handle has
    // no effect on the sheet around it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    // Hides QWidget::close(), which isn't virtual: a call through a QWidget pointer still runs the
    // base version, not this one.
    void close();
    void unlock();

    NativeEncryptionController& m_controller;
    Mode m_mode;

    QList<QWidget*> m_pages; // by mode
    // None of these pointers has a default value, so the constructor must set them before
    // refresh() or an accessor reads them.
    QWidget* m_optionsCard;
    EncryptionOptionButton* m_passkey;
    QWidget* m_passkeyDivider;
    EncryptionOptionButton* m_approve;
    QWidget* m_recoveryKeyDivider;
    EncryptionOptionButton* m_recoveryKeyOption;
    QLabel* m_failureIcon;
    QLabel* m_failureText;
    QPushButton* m_startAgain;
    QLabel* m_approveText;
    PairingCodeText* m_code;
    QWidget* m_waitingRow;
    QProgressBar* m_waitingProgress;
    QLabel* m_waitingText;
    QLineEdit* m_field;
    EncryptionErrorText* m_error;
    QPushButton* m_otherWays;
    QProgressBar* m_progress;
    QPushButton* m_notNow;
    QPushButton* m_unlock;
};
