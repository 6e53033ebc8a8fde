#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// The desktop's opener for one test: an xdg-open that notes the arguments it was started with and exits
// with `exitCode` (a negative one: it kills itself), alone on PATH while the fake lives.
class FakeDesktopOpener {
public:
    explicit FakeDesktopOpener(int exitCode);
    ~FakeDesktopOpener();
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // The arguments of its last run, their count first; empty until it ran. Whole once it has exited.
    QStringList asked() const;
    // Forgets the last run's arguments.
    void forget();

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};
