#pragma once

#include "document/ScreenplayDocumentStores.h"

#include <QString>

#include <functional>
#include <optional>

// What a script's banners tell the writer: what an import could not keep, what the title page refused (an
// image too large for a shared script), and where the script stands with its storage (the cloud copy gone,
// a recovery copy the disk refuses). The window and the title-page editor clear a notice when the writer
// dismisses its banner. Each change is told through `changed`.
class ScriptNotices {
public:
    explicit ScriptNotices(std::function<void()> changed)
        : m_changed(std::move(changed))
    {}

    const std::optional<QString>& importNotice() const { return m_import; }
    void setImportNotice(std::optional<QString> notice);
    const std::optional<QString>& titlePageNotice() const { return m_titlePage; }
    void setTitlePageNotice(std::optional<QString> notice);
    const std::optional<QString>& storageNotice() const { return m_storage; }
    void setStorageNotice(std::optional<QString> notice);

    // The disk refuses the script's recovery copy (why), or kept one again (none): the storage notice says
    // so, or its end; another storage notice the writer must still read is left in place.
    void showUnkeptRecoveryCopy(std::optional<DiskRefusal> refused);

private:
    std::function<void()> m_changed;
    std::optional<QString> m_import;
    std::optional<QString> m_titlePage;
    std::optional<QString> m_storage;
};
