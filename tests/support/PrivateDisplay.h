#pragma once

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// An X display of the test's own with a window manager on it, so that windows get real frames: Xvfb on the
// first free display number, of the screen size given, and openbox on it. A child started with DISPLAY
// set to display() and QT_QPA_PLATFORM "xcb" shows its windows there.
class PrivateDisplay {
public:
    explicit PrivateDisplay(QSize screen);
    ~PrivateDisplay();

    // Whether the display and its window manager run; otherwise error() says why.
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    // As DISPLAY names it, e.g. ":12".
    QString display() const { return m_display; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
    bool m_running = false;
    QString m_error;
};
