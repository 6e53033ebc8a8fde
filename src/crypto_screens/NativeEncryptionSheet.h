#pragma once

#include "crypto_screens/EncryptionUnlockView.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QDialog>
#include <QPointer>

#include <functional>

// The encryption sheet: a window-modal dialog over the library window showing the setup, unlock, recovery
// key or done screen for the controller's sheet. Its close button and Escape do nothing; it closes only
// when the controller's sheet clears.
class NativeEncryptionSheet : public QDialog {
    Q_OBJECT

public:
    NativeEncryptionSheet(NativeEncryptionController& controller, NativeEncryptionController::Sheet sheet,
                          EncryptionUnlockView::Mode unlockMode, QWidget* window);

    NativeEncryptionController::Sheet sheet() const { return m_sheet; }
    // The screen shown now.
    QWidget* screen() const;

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The new-recovery-key sheet: the key while one is pending for it, else the done screen.
    void followRecoveryKey();
    void finish();

    NativeEncryptionController& m_controller;
    NativeEncryptionController::Sheet m_sheet;
    QWidget* m_screen = nullptr;
    QString m_shownKey;
    bool m_finishing = false;
};

// Shows the encryption sheet on a window while the controller names one, unless the window holds it back
// (its own setup sheets, its welcome screen); recheck() once those are gone.
class NativeEncryptionSheetPresenter : public QObject {
    Q_OBJECT

public:
    NativeEncryptionSheetPresenter(NativeEncryptionController& controller, QWidget* window,
                                   std::function<bool()> heldBack = {});

    NativeEncryptionSheet* current() const { return m_current; }
    void recheck();

private:
    NativeEncryptionController& m_controller;
    QPointer<QWidget> m_window;
    std::function<bool()> m_heldBack;
    QPointer<NativeEncryptionSheet> m_current;
};
