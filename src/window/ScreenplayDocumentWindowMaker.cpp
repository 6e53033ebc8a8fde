#include "window/ScreenplayDocumentWindowMaker.h"

#include "window/ScreenplayDocumentWindow.h"

QObject* ScreenplayDocumentWindowMaker::makeWindow(ScreenplayDocument& document,
                                                   const std::optional<QString>& importedName)
{
    return new ScreenplayDocumentWindow(document, importedName);
}
