#pragma once

#include <QObject>

// The app-wide launch state. While `suppressesAutomaticLibrary` is true the program is opening
// scripts by itself, so the library window keeps out of the way. The application's assembly owns the one
// the application follows. Main thread only.
class NativeLaunchSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool suppressesAutomaticLibrary READ suppressesAutomaticLibrary WRITE setSuppressesAutomaticLibrary
                   NOTIFY suppressesAutomaticLibraryChanged)

public:
    bool suppressesAutomaticLibrary() const { return m_suppressesAutomaticLibrary; }
    void setSuppressesAutomaticLibrary(bool suppresses);

Q_SIGNALS:
    void suppressesAutomaticLibraryChanged(bool suppresses);

private:
    bool m_suppressesAutomaticLibrary = false;
};
