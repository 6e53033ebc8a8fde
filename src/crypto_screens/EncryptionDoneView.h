#pragma once

#include <QWidget>

class EncryptionErrorText;
class EncryptionSheetHeader;
class NativeEncryptionController;
class QLabel;
class QPushButton;

// The last screen of setup and of a new recovery key: the scripts are private, and how the writer gets
// back in. After a setup kept in iCloud Keychain alone it offers a recovery key as well.
class EncryptionDoneView : public QWidget {
    Q_OBJECT

public:
    enum class Purpose {
        setup,
        // The sheet of a new recovery key: when no key is pending and the controller holds an error, making
        // the key failed, and the error takes the place of the success header.
        newRecoveryKey,
    };

    explicit EncryptionDoneView(NativeEncryptionController& controller, Purpose purpose = Purpose::setup,
                                QWidget* parent = nullptr);

    // The keychain variant: setup finished with iCloud Keychain.
    bool isKeychainVariant() const;
    // The keychain variant on an account without a recovery-key method.
    bool offersRecoveryKey() const;
    // Making a new recovery key failed: the error shows instead of the success header.
    bool showsFailure() const;

    EncryptionSheetHeader* header() const { return m_header; }
    QLabel* offerText() const { return m_offer; }
    EncryptionErrorText* errorText() const { return m_error; }
    QPushButton* saveRecoveryKeyButton() const { return m_saveRecoveryKey; }
    QPushButton* doneButton() const { return m_done; }

private:
    void refresh();

    NativeEncryptionController& m_controller;
    Purpose m_purpose;
    EncryptionSheetHeader* m_header;
    EncryptionErrorText* m_error;
    QLabel* m_offer;
    QPushButton* m_saveRecoveryKey;
    QPushButton* m_done;
};
