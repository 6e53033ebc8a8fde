#include "window/ScreenplayDocumentWindowMaker.h"

#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayNavigatorWindows.h"

QObject* ScreenplayDocumentWindowMaker::makeWindow(ScreenplayDocument& document,
                                                   const std::optional<QString>& importedName)
{
    return new ScreenplayDocumentWindow(document, importedName);
}

QObject* ScreenplayDocumentWindowMaker::showNavigatorWindow(ScreenplayDocument& document, QObject* existing)
{
    return ScreenplayNavigatorWindows::show(document, existing);
}
