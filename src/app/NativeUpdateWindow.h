#pragma once

#include "app/NativeUpdateUserDriver.h"

#include <QDialog>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

// The software updater's window: one window whose content follows the check (a newer version with its
// notes, the download's progress, the saved package, up to date, or the failure). Closing it answers
// what it shows: "not now" to an offer, "cancel" to a download, "done" otherwise.
class NativeUpdateWindow final : public QDialog, public NativeUpdateUserDriver {
    Q_OBJECT

public:
    explicit NativeUpdateWindow(QWidget* parent = nullptr);
    ~NativeUpdateWindow() override;

    void showUpdateFound(const NativeUpdateFeed& update, const QString& currentVersion,
                         std::function<void(Choice)> answer) override;
    void showDownloading(const NativeUpdateFeed& update, std::function<void()> cancel) override;
    void showDownloadProgress(qint64 received, qint64 total) override;
    void showUpToDate(const QString& currentVersion, std::function<void()> done) override;
    void showDownloaded(const NativeUpdateFeed& update, const QString& path, std::function<void()> done) override;
    void showFailure(const QString& message, std::function<void()> done) override;

    void reject() override;

private:
    struct Button {
        QString title;
        std::function<void()> action;
        bool isDefault = false;
    };
    // Replaces the content (shown by reveal()); `onClose` answers a close without a button. Earlier
    // answers are dropped.
    void present(const QString& heading, const QString& message, const QList<Button>& buttons,
                 std::function<void()> onClose);
    // Fits the window to its content and brings it forward.
    void reveal();
    // Runs the answer once and hides the window.
    void answer(const std::function<void()>& action);

    QLabel* m_heading = nullptr;
    QLabel* m_message = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_path = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    std::function<void()> m_onClose;
};
