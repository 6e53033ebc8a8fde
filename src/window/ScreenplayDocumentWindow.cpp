#include "window/ScreenplayDocumentWindow.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "model/ScreenplayDocument.h"
#include "model/ScreenplayDocumentController.h"

#include <QCloseEvent>
#include <QCoro/QCoroTask>

ScreenplayDocumentWindow::ScreenplayDocumentWindow(ScreenplayDocument& document, std::optional<QString> importedName)
    : m_document(&document)
    , m_importedName(std::move(importedName))
    , m_session(std::make_unique<ScreenplayEditorSession>())
    , m_editorDocument(std::make_unique<ScreenplayDocumentEditorAdapter>(document))
{
    m_editor = new NativeScreenplayEditor(*m_editorDocument, *m_session, m_editorDocument->canEdit(), this);
    setCentralWidget(m_editor);
    m_editor->setFocus();
    resize(1180, 780);
    setMinimumSize(760, 520);
    setUnifiedTitleAndToolBarOnMac(true);
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayDocumentWindow::refreshTitle);
    connect(&document, &ScreenplayDocument::editedChanged, this, &ScreenplayDocumentWindow::refreshTitle);
    refreshTitle();
}

ScreenplayDocumentWindow::~ScreenplayDocumentWindow()
{
    // The editor goes before the document view and the session it holds on to.
    delete m_editor;
}

void ScreenplayDocumentWindow::refreshTitle()
{
    if (!m_document)
        return;
    // An import keeps saying where it came from until it is saved as a script file of its own.
    if (m_importedName && m_document->filePath().isEmpty())
        setWindowTitle(*m_importedName + QStringLiteral(".qwg — Imported[*]"));
    else
        setWindowTitle(m_document->displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_document->filePath());
    setWindowModified(m_document->isEdited());
}

void ScreenplayDocumentWindow::closeEvent(QCloseEvent* event)
{
    // The document closes its windows once it has closed; until then the close button only asks it.
    if (!m_document || m_document->isClosed()) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_closeCheckRunning)
        return;
    m_closeCheckRunning = true;
    QCoro::connect(ScreenplayDocumentController::closeDocument(m_document), this,
                   [this](bool) { m_closeCheckRunning = false; });
}
