#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class NativeDiagnosticsModel;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SupportCodeLine;

// The content of the "Send Diagnostics" window: the report word for word, Copy, Cancel and Send, the
// sign-in hint, the failure with its support code; after a send, the reference to quote. It keeps no
// state: it follows the model and calls only its copy() and send().
class NativeDiagnosticsView : public QWidget {
    Q_OBJECT

public:
    NativeDiagnosticsView(NativeDiagnosticsModel& model, std::function<void()> close, QWidget* parent = nullptr);

    QPlainTextEdit* reportBox() const { return m_report; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* doneButton() const { return m_done; }
    QWidget* signInHint() const { return m_hint; }
    QWidget* failureBlock() const { return m_failure; }
    QLabel* failureMessage() const { return m_failureMessage; }
    SupportCodeLine* supportCodeLine() const { return m_code; }
    QProgressBar* spinner() const { return m_spinner; }
    QWidget* reviewScreen() const { return m_review; }
    QWidget* sentScreen() const { return m_sent; }
    QLabel* referenceLine() const { return m_reference; }
    QLabel* sentText() const { return m_sentText; }

private:
    void refresh();

    QPointer<NativeDiagnosticsModel> m_model;
    std::function<void()> m_close;
    QVBoxLayout* m_screens = nullptr;
    QWidget* m_review = nullptr;
    QWidget* m_sent = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QWidget* m_hint = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureMessage = nullptr;
    SupportCodeLine* m_code = nullptr;
    QPushButton* m_copy = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    QLabel* m_reference = nullptr;
    QLabel* m_sentText = nullptr;
    QPushButton* m_done = nullptr;
};
