/*
 * Mirrors the document's edited state in the window, read once at construction and then by signal.
 */
#include "window/titlepage/TitlePageWindow.h"

#include "document/ScreenplayDocument.h"

TitlePageWindow::TitlePageWindow(ScreenplayDocument& document)
    : QWidget(nullptr, Qt::Window)
    , m_document(&document)
{
    setWindowModified(document.isEdited());
    connect(&document, &ScreenplayDocument::editedChanged, this, &QWidget::setWindowModified);
}
