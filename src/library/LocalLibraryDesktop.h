#pragma once

#include <QString>

#include <optional>

struct LocalLibraryError;

// The desktop as the local library uses it: alerts, the open panel and the file manager.
// LocalLibrarySystemDesktop is the real one; tests record the calls instead. Main thread only.
class LocalLibraryDesktop {
public:
    virtual ~LocalLibraryDesktop() = default;

    // Shows the error's alert and returns when the writer has closed it.
    virtual void showError(const LocalLibraryError& error) = 0;
    // Asks for one script file to open; none when the writer cancels.
    virtual std::optional<QString> chooseScriptFile() = 0;
    // Shows the folder in the file manager.
    virtual void openFolder(const QString& path) = 0;
    // Shows the file selected in a file manager window.
    virtual void revealFile(const QString& path) = 0;
};
