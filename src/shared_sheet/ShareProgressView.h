#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ScreenplayDocument;

// A first share's progress over the script's workspace: while the document's share progress is set it
// dims the whole area, takes every click, and shows the panel (a spinner and "Sharing this script", or
// the message with "Close" and, for a locked account key, "Unlock"). Hidden while there is none.
class ShareProgressView final : public QWidget {
    Q_OBJECT

public:
    // What the panel reads of the account's encryption: whether its key is locked, and how to unlock it.
    struct Encryption {
        std::function<bool()> locked;
        std::function<void()> presentUnlock;
    };

    ShareProgressView(ScreenplayDocument& document, Encryption encryption, QWidget* parent = nullptr);

    QWidget* panel() const { return m_panel; }
    QLabel* text() const { return m_text; }
    QWidget* spinner() const { return m_spinner; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placePanel();

    QPointer<ScreenplayDocument> m_document;
    Encryption m_encryption;
    QWidget* m_panel;
    QWidget* m_spinner;
    QLabel* m_symbol;
    QLabel* m_text;
    QWidget* m_divider;
    QWidget* m_buttons;
    QPushButton* m_unlock;
    QPushButton* m_close;
};
