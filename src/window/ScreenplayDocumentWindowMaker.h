#pragma once

#include "document/ScreenplayDocumentServices.h"

// Makes the window of each open document; the application hands one to the document controller.
class ScreenplayDocumentWindowMaker final : public ScreenplayDocumentWindows {
public:
    QObject* makeWindow(ScreenplayDocument& document, const std::optional<QString>& importedName) override;
};
