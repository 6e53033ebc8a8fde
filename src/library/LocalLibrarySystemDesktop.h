#pragma once

#include "library/LocalLibraryDesktop.h"

// The real desktop: a modal message box for errors, the file dialog, and the file manager reached
// through the freedesktop FileManager1 service over D-Bus (the folder is opened instead when no
// file manager answers there).
class LocalLibrarySystemDesktop final : public LocalLibraryDesktop {
public:
    void showError(const LocalLibraryError& error) override;
    std::optional<QString> chooseScriptFile() override;
    void openFolder(const QString& path) override;
    void revealFile(const QString& path) override;
};
