/*
 * Forwards the shell's library commands to whichever LocalDocumentLibrary the stored lookup gives
 * at that moment. The result is not kept, so a new lookup takes effect with the next command.
 */
#include "app/QuirewellLocalLibrary.h"

#include "app/AppLog.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalRecentDocumentStore.h"
#include "platform/Defaults.h"

QuirewellLocalLibrary::QuirewellLocalLibrary(LibraryLookup library)
    : m_library(std::move(library))
{}

LocalDocumentLibrary* QuirewellLocalLibrary::library() const
{
    // Calling an empty std::function would throw, so an unset lookup counts as no library.
    LocalDocumentLibrary* library = m_library ? m_library() : nullptr;
    if (!library)
        qCWarning(lcApp) << "no local library to act on";
    return library;
}

void QuirewellLocalLibrary::recordRecent(const QString& path)
{
    // The path is recorded even without a library, and before the refresh so that the reload can
    // find it.
    LocalRecentDocumentStore::record(path, Defaults::standard());
    if (LocalDocumentLibrary* library = m_library ? m_library() : nullptr)
        library->refresh();
}

void QuirewellLocalLibrary::createDocument(const QString& title, const std::optional<QString>& cloudFolderId)
{
    if (LocalDocumentLibrary* library = this->library())
        library->createDocument(title, cloudFolderId);
}

std::optional<QString> QuirewellLocalLibrary::cloudFolderForNewScripts() const
{
    // Uses the lookup directly, so a missing library gives no folder and no warning.
    LocalDocumentLibrary* library = m_library ? m_library() : nullptr;
    return library ? library->cloudFolderForNewScripts() : std::nullopt;
}

void QuirewellLocalLibrary::chooseAndOpenDocument()
{
    if (LocalDocumentLibrary* library = this->library())
        library->chooseAndOpenDocument();
}

void QuirewellLocalLibrary::showLibraryFolder()
{
    if (LocalDocumentLibrary* library = this->library())
        library->showLibraryFolder();
}
