#include "window/DocumentSaveStatus.h"

#include "document/ScreenplayDocument.h"

DocumentSaveStatus::Content DocumentSaveStatus::content(const ScreenplayDocument& document, const QString& fileHelp)
{
    if (document.sharedWindow())
        return {};
    if (document.storage() == NativeScriptStorage::Cloud && document.cloudSync()) {
        // The sync object's own status label takes this place once the cloud sync is built; until then
        // its binding's status text stands for it.
        return {Kind::SyncStatus, document.cloudSync()->statusLabel().value_or(document.saveStatusText()), {}};
    }
    return {Kind::SaveStatus, document.saveStatusText(), fileHelp};
}

DocumentSaveStatus::DocumentSaveStatus(ScreenplayDocument& document, QString fileHelp, QWidget* parent)
    : QLabel(parent)
    , m_document(&document)
    , m_fileHelp(std::move(fileHelp))
{
    setObjectName(QStringLiteral("saveStatus"));
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    connect(&document, &ScreenplayDocument::changed, this, &DocumentSaveStatus::refresh);
    connect(&document, &ScreenplayDocument::editedChanged, this, &DocumentSaveStatus::refresh);
    refresh();
}

void DocumentSaveStatus::setFileHelp(const QString& fileHelp)
{
    if (fileHelp == m_fileHelp)
        return;
    m_fileHelp = fileHelp;
    refresh();
}

void DocumentSaveStatus::refresh()
{
    if (!m_document)
        return;
    const Content shown = content(*m_document, m_fileHelp);
    setVisible(shown.kind != Kind::Nothing);
    setText(shown.text);
    setToolTip(shown.toolTip);
}
