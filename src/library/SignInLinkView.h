#pragma once

#include <QWidget>

class NativeAccessController;
class QLabel;
class QPushButton;

// Beside the code of a browser sign-in that waits: the verification page's link, selectable, with Copy
// Link, and Open Browser Again. Where the browser could not be opened, a line says to open the link in a
// browser on any device. It follows the controller's state; it shows only while a sign-in waits with its
// page known.
class SignInLinkView : public QWidget {
    Q_OBJECT

public:
    explicit SignInLinkView(NativeAccessController& access, QWidget* parent = nullptr);

    QLabel* link() const { return m_link; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openAgainButton() const { return m_openAgain; }

private:
    void refresh();

    NativeAccessController& m_access;
    QLabel* m_hint = nullptr;
    QLabel* m_link = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_openAgain = nullptr;
};
