#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class EncryptionIconTile;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SupportCodeLine;

// The library's offer to encrypt the scripts and folder names saved before encryption: how many are
// left, a readable copy first, the run's progress and end, a failed copy or run with "Try Again", and a
// close button. It renders the controller's older-scripts state and calls its operations.
class OlderScriptsCard : public QWidget {
    Q_OBJECT

public:
    // Asks the writer for a folder over `window` (none: on its own) and passes a confirmed one on.
    using FolderChooser = std::function<void(QWidget* window, std::function<void(const QUrl&)> then)>;

    // `readable`: listed scripts still stored in plain; `folders`: listed folders whose names are.
    OlderScriptsCard(NativeEncryptionController& controller, int readable, int folders, QWidget* parent = nullptr,
                     FolderChooser chooseFolder = {});

    static bool isVisible(const NativeEncryptionController& controller, int readable, int folders);
    using QWidget::isVisible;
    static QString offerLine(int readable);
    // "1 script", otherwise the count and " scripts".
    static QString countText(int count);
    // The folder chooser: folders only, a new one allowed, starting in Documents, "Save Copy Here".
    static void chooseFolder(QWidget* window, std::function<void(const QUrl&)> then);

    void setCounts(int readable, int folders);

    QString systemImage() const;
    QLabel* titleLabel() const { return m_title; }
    // The lines under the title that show now, top to bottom.
    QStringList lines() const;
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* encryptButton() const { return m_encrypt; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QToolButton* closeButton() const { return m_close; }
    QProgressBar* progressBar() const { return m_progress; }
    SupportCodeLine* supportCodeLine() const { return m_supportCode; }

private:
    void refresh();
    void chooseCopyFolder();

    NativeEncryptionController& m_controller;
    int m_readable;
    int m_folders;
    FolderChooser m_chooseFolder;
    EncryptionIconTile* m_tile;
    QLabel* m_title;
    QLabel* m_first;
    QLabel* m_second;
    QWidget* m_copyRow;
    QLabel* m_copyNote;
    QProgressBar* m_progress;
    SupportCodeLine* m_supportCode;
    QPushButton* m_copy;
    QPushButton* m_encrypt;
    QPushButton* m_tryAgain;
    QToolButton* m_close;
};
