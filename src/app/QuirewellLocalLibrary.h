#pragma once

#include "app/QuirewellServices.h"

#include <functional>

class LocalDocumentLibrary;

// The shell's local library service over the application's LocalDocumentLibrary: New Screenplay makes
// "Untitled Screenplay" (in the cloud folder selected in the library window, or in the cloud when new
// scripts use AutoSave, when the cloud takes it; else in the screenplay folder) and opens it, Open… asks
// with the open panel and opens the chosen script, and Show Quirewell Folder shows the screenplay folder
// in the file manager. Files the application opened are noted among the recent scripts. Main thread only.
class QuirewellLocalLibrary final : public LocalLibraryService {
public:
    // The library in use, or none (then every call does nothing).
    using LibraryLookup = std::function<LocalDocumentLibrary*()>;

    explicit QuirewellLocalLibrary(LibraryLookup library = {});

    void setLibrary(LibraryLookup library) { m_library = std::move(library); }

    void recordRecent(const QString& path) override;
    void createDocument(const QString& title, const std::optional<QString>& cloudFolderId) override;
    std::optional<QString> cloudFolderForNewScripts() const override;
    void chooseAndOpenDocument() override;
    void showLibraryFolder() override;

private:
    LocalDocumentLibrary* library() const;

    LibraryLookup m_library;
};
