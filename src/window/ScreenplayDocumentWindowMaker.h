#pragma once

#include "document/ScreenplayDocumentServices.h"

#include <memory>

struct ScreenplayWindowServices;

// Makes the window of each open document; the application hands one to the document controller. Every
// window it makes is handed `services` (none: an empty value).
class ScreenplayDocumentWindowMaker final : public ScreenplayDocumentWindows {
public:
    explicit ScreenplayDocumentWindowMaker(std::shared_ptr<const ScreenplayWindowServices> services = {});

    QObject* makeWindow(ScreenplayDocument& document, const std::optional<QString>& importedName) override;

private:
    std::shared_ptr<const ScreenplayWindowServices> m_services;
};
