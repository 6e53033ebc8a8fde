#include "recovery/UnopenedScriptFile.h"

#include "platform/WindowPlacement.h"

#include <QFileInfo>

UnopenedScriptFile::UnopenedScriptFile(const QString& path, const QString& documentID)
    : m_path(path)
    , m_documentID(documentID)
{}

QuirewellDocumentModel UnopenedScriptFile::model() const
{
    // The file's content is what could not be read: only its id is known, from its versions.
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(versionTitle());
    model.id = m_documentID;
    return model;
}

QString UnopenedScriptFile::versionTitle() const
{
    return QFileInfo(m_path).completeBaseName();
}

QString UnopenedScriptFile::displayName() const
{
    return QFileInfo(m_path).fileName();
}

void UnopenedScriptFile::showWindows()
{
    if (!m_window)
        return;
    WindowPlacement::bringForward(*m_window);
}

void UnopenedScriptFile::closeEarlierVersionsWindow()
{
    if (m_window)
        m_window->close();
}
