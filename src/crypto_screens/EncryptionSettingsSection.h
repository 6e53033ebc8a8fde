#pragma once

#include "recovery/ScreenplayCalendar.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EncryptionErrorText;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "Privacy and encryption" in the settings window: what encryption does for the writer's cloud scripts
// with the one action that fits, the account's ways back in with their Remove buttons, and, while
// unlocked here, a new recovery key and a new passkey. It keeps no state: it redraws on every change of
// the controller and calls its operations. Hidden altogether while encryption is not offered.
class EncryptionSettingsSection : public QWidget {
    Q_OBJECT

public:
    // `showLibrary` brings the library window forward before a sheet opens on it.
    EncryptionSettingsSection(NativeEncryptionController& controller, std::function<void()> showLibrary,
                              QWidget* parent = nullptr);

    // The method's label when it has one, else its kind's name.
    static QString name(const NativeEncryptionAccount::Method& method);
    // "Added " and the day it was added in the writer's calendar; none without a readable timestamp.
    static std::optional<QString> added(const NativeEncryptionAccount::Method& method,
                                        const ScreenplayCalendar& calendar = ScreenplayCalendar::current());
    // The symbol of a method's kind.
    static QString symbol(const NativeEncryptionAccount::Method& method);

    struct MethodRow {
        QString methodId;
        QString symbol;
        QLabel* name = nullptr;
        QLabel* added = nullptr; // none without a line
        QPushButton* remove = nullptr;
    };

    // What the writer sees now.
    QLabel* statusLabel() const { return m_statusLabel; }
    QString statusSymbol() const { return m_statusSymbol; }
    QLabel* statusDetail() const { return m_statusDetail; }
    QPushButton* statusButton() const { return m_statusButton; }
    QPushButton* newRecoveryKeyButton() const { return m_newRecoveryKey; }
    QPushButton* addPasskeyButton() const { return m_addPasskey; }
    const QList<MethodRow>& methodRows() const { return m_rows; }
    EncryptionErrorText* errorText() const { return m_error; }

private:
    void rebuild();
    void addStatusLine(QVBoxLayout& rows);
    void addMethodRow(QVBoxLayout& rows, const NativeEncryptionAccount::Method& method);

    NativeEncryptionController& m_controller;
    std::function<void()> m_showLibrary;
    QPointer<QWidget> m_content;
    QLabel* m_statusLabel = nullptr;
    QString m_statusSymbol;
    QLabel* m_statusDetail = nullptr;
    QPushButton* m_statusButton = nullptr;
    QPushButton* m_newRecoveryKey = nullptr;
    QPushButton* m_addPasskey = nullptr;
    QList<MethodRow> m_rows;
    EncryptionErrorText* m_error = nullptr;
};
