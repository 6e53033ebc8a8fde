#pragma once

#include <QWidget>

#include <functional>

class EncryptionChoiceRow;
class EncryptionErrorText;
class NativeEncryptionController;
class QProgressBar;
class QPushButton;

// The choice at the start of setup: what encryption does, and the ways to keep the account key
// (iCloud Keychain only where the keyring can hold synchronised items, a recovery key always).
class EncryptionSetupChoice : public QWidget {
    Q_OBJECT

public:
    // `canSynchronize` is asked at every redraw.
    EncryptionSetupChoice(NativeEncryptionController& controller, std::function<bool()> canSynchronize,
                          QWidget* parent = nullptr);

    EncryptionChoiceRow* iCloudRow() const { return m_iCloudRow; }
    EncryptionChoiceRow* recoveryKeyRow() const { return m_recoveryKeyRow; }
    EncryptionErrorText* errorText() const { return m_error; }
    QWidget* actionRow() const { return m_actions; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* saveRecoveryKeyButton() const { return m_saveRecoveryKey; }
    QPushButton* keychainButton() const { return m_keychain; }

    void refresh();

private:
    NativeEncryptionController& m_controller;
    std::function<bool()> m_canSynchronize;
    EncryptionChoiceRow* m_iCloudRow;
    EncryptionChoiceRow* m_recoveryKeyRow;
    EncryptionErrorText* m_error;
    QWidget* m_actions;
    QProgressBar* m_progress;
    QPushButton* m_saveRecoveryKey;
    QPushButton* m_keychain;
};

// The setup sheet's screen: the choice, the recovery key or the done screen, as the controller's setup
// stage says. It keeps no state of its own; a change of stage swaps the screen in place.
class EncryptionSetupView : public QWidget {
    Q_OBJECT

public:
    explicit EncryptionSetupView(NativeEncryptionController& controller, QWidget* parent = nullptr);

    // Whether the keyring can hold synchronised items; the keyring's own answer unless replaced.
    void setCanSynchronize(std::function<bool()> canSynchronize);

    // The screen shown now: an EncryptionSetupChoice, a RecoveryKeyView or an EncryptionDoneView.
    QWidget* current() const { return m_current; }

Q_SIGNALS:
    // A new screen took the place of the last.
    void screenChanged();

private:
    void follow();

    NativeEncryptionController& m_controller;
    std::function<bool()> m_canSynchronize;
    QWidget* m_current = nullptr;
    int m_shownKind = -1;
    QString m_shownKey;
};
