#include "window/ScreenplayDocumentWindow.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "model/ScreenplayDocument.h"
#include "model/ScreenplayDocumentController.h"
#include "window/DocumentSaveStatus.h"
#include "window/ScreenplayWindowCommands.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool isViewMode(const QString& mode)
{
    return mode == u"normal" || mode == u"page" || mode == u"speed" || mode == u"beatBoard";
}

// A number, and not a text that happens to read as one.
std::optional<double> numberIn(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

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
    // Where the script's changes stand; the window's own help text joins it with the status bar.
    statusBar()->addPermanentWidget(new DocumentSaveStatus(document, QString(), this));
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayDocumentWindow::refreshTitle);
    connect(&document, &ScreenplayDocument::editedChanged, this, &ScreenplayDocumentWindow::refreshTitle);
    connect(&ScreenplayWindowCommands::center(), &ScreenplayWindowCommands::posted, this,
            &ScreenplayDocumentWindow::answer);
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

void ScreenplayDocumentWindow::setZoom(double percent)
{
    const double clamped = std::clamp(percent, minimumZoom, maximumZoom);
    if (std::abs(clamped - m_zoom) <= 0.001)
        return;
    m_zoom = clamped;
    Q_EMIT viewChanged();
}

void ScreenplayDocumentWindow::answer(const QString& command, QObject* object, const QVariantMap& userInfo)
{
    // Commands for other scripts, and those addressed to no script, are not this window's.
    if (!m_document || object != m_document.data())
        return;
    using Commands = ScreenplayWindowCommands;
    if (command == QLatin1StringView(Commands::setViewMode)) {
        const QVariant value = userInfo.value(QStringLiteral("mode"));
        if (value.typeId() != QMetaType::QString)
            return;
        const QString mode = value.toString();
        if (!isViewMode(mode) || mode == m_viewMode)
            return;
        // The beat board edits the script, so a script that may not be edited stays out of it.
        if (mode == u"beatBoard" && !m_document->accessPolicy().canEdit)
            return;
        m_viewMode = mode;
        Q_EMIT viewChanged();
    } else if (command == QLatin1StringView(Commands::adjustZoom)) {
        const std::optional<double> amount = numberIn(userInfo.value(QStringLiteral("amount")));
        if (amount && std::isfinite(*amount))
            setZoom(m_zoom + *amount);
    } else if (command == QLatin1StringView(Commands::actualSize)) {
        setZoom(100);
    } else if (command == QLatin1StringView(Commands::toggleSceneStrip)) {
        m_showsSceneStrip = !m_showsSceneStrip;
        Q_EMIT viewChanged();
    } else if (command == QLatin1StringView(Commands::toggleRuler)) {
        m_showsRuler = !m_showsRuler;
        Q_EMIT viewChanged();
    } else if (command == QLatin1StringView(Commands::toggleScriptNotes)) {
        m_showsScriptNotes = !m_showsScriptNotes;
        Q_EMIT viewChanged();
    } else if (command == QLatin1StringView(Commands::goToElement)) {
        // Only a whole number names an element; a text that reads as one does not.
        const QVariant value = userInfo.value(QStringLiteral("elementID"));
        const bool integral = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
        if (integral && m_editor && m_editor->textView())
            m_editor->textView()->goToElement(value.toLongLong(), true);
    } else if (command == QLatin1StringView(Commands::toggleNavigator)) {
        // Shows or raises the navigator window; never closes it.
        m_document->showNavigatorWindow();
    } else if (command == QLatin1StringView(Commands::toggleAnalysis)
               || command == QLatin1StringView(Commands::toggleListen)
               || command == QLatin1StringView(Commands::showTitlePage)
               || command == QLatin1StringView(Commands::showWritingStats)
               || command == QLatin1StringView(Commands::showScriptAssistSettings)) {
        Q_EMIT paneRequested(command);
    }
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
