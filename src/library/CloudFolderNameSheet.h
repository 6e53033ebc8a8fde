#pragma once

#include "cloud/library/CloudFolderChange.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The sheet that names a new cloud folder or renames one. Save runs `submit` with the name as typed
// (the folder operation normalises it) and closes through `onClose` on `created` or `done`; any other
// outcome stays open with its message under the field. Names stop at 64 characters; an edit clears the
// message. "Cancel" and Escape close at once, leaving a running save to finish on its own.
class CloudFolderNameSheet : public QDialog {
    Q_OBJECT

public:
    enum class Mode {
        create,
        rename
    };

    using Submit = std::function<QCoro::Task<CloudFolderChange>(QString name)>;

    CloudFolderNameSheet(Mode mode, const QString& name, Submit submit, std::function<void()> onClose,
                         QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    QString name() const;
    std::optional<QString> message() const { return m_message; }
    bool isSaving() const { return m_isSaving; }
    bool canSave() const;

    QLineEdit* nameField() const { return m_field; }
    QLabel* messageLabel() const { return m_messageText; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void save();
    void reject() override;

Q_SIGNALS:
    // A save finished and its outcome is shown (or the sheet closed).
    void saveFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> runSave(QString name);
    void nameEdited(const QString& text);
    void setMessage(std::optional<QString> message);
    void setSaving(bool saving);

    Mode m_mode;
    Submit m_submit;
    std::function<void()> m_onClose;
    std::optional<QString> m_message;
    bool m_isSaving = false;
    QLineEdit* m_field = nullptr;
    QWidget* m_messageRow = nullptr;
    QLabel* m_messageText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};
