/*
 * Creates a new document window on every request and hands each the same shared services pointer,
 * so the windows can go on using the services after the maker is gone.
 */
#include "window/ScreenplayDocumentWindowMaker.h"

#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowServices.h"

ScreenplayDocumentWindowMaker::ScreenplayDocumentWindowMaker(std::shared_ptr<const ScreenplayWindowServices> services)
    : m_services(std::move(services))
{}

QObject* ScreenplayDocumentWindowMaker::makeWindow(ScreenplayDocument& document,
                                                   const std::optional<QString>& importedName)
{
    return new ScreenplayDocumentWindow(document, m_services, importedName);
}
