/*
 * Keeps a status item in step with its document. content() decides what to show without touching
 * any widget, and refresh() applies that to the plain label or to a sync label made on demand. The
 * constructor, both document signals and a new file help all lead to refresh().
 */
#include "window/DocumentSaveStatus.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "window/NativeCloudSyncStatusLabel.h"

#include <QHBoxLayout>
#include <QLabel>

DocumentSaveStatus::Content DocumentSaveStatus::content(const ScreenplayDocument& document, const QString& fileHelp)
{
    // Tested first, so a shared script shows nothing even when it also has a cloud binding.
    if (document.sharedWindow())
        return {};
    if (const NativeCloudScriptBinding* sync = CloudScriptStorage::bindingOf(document))
        return {Kind::SyncStatus, sync->statusLabel().value_or(document.saveStatusText()), {}};
    return {Kind::SaveStatus, document.saveStatusText(), fileHelp};
}

DocumentSaveStatus::DocumentSaveStatus(ScreenplayDocument& document, QString fileHelp, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_fileHelp(std::move(fileHelp))
{
    setObjectName(QStringLiteral("saveStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    m_text->setWordWrap(false);
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text);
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
    // The guarded pointer turns null once the document is destroyed; the item then keeps what it
    // showed last.
    if (!m_document)
        return;
    const Content shown = content(*m_document, m_fileHelp);
    setVisible(shown.kind != Kind::Nothing);
    // This can be null even for SyncStatus, in which case the plain label shows the status text.
    auto* sync = shown.kind == Kind::SyncStatus ? CloudScriptStorage::syncOf(*m_document) : nullptr;
    // A sync label belongs to one sync object. It goes when the document gets another or has none
    // to show, as when the script becomes shared: the kind is then Nothing and sync is null.
    if (m_syncLabel && m_syncLabel->sync() != sync) {
        delete m_syncLabel;
        m_syncLabel = nullptr;
    }
    if (sync && !m_syncLabel) {
        m_syncLabel = new NativeCloudSyncStatusLabel(*sync, this);
        layout()->addWidget(m_syncLabel);
        // A child created under a parent that is already visible starts hidden.
        m_syncLabel->show();
    }
    // An edited cloud script has changes its seal timer has not handed on yet.
    if (m_syncLabel)
        m_syncLabel->setChangesWaiting(m_document->isEdited());
    m_text->setVisible(!m_syncLabel);
    m_text->setText(shown.text);
    m_text->setToolTip(shown.toolTip);
    setToolTip(m_syncLabel ? QString() : shown.toolTip);
}

NativeCloudSyncStatusLabel* DocumentSaveStatus::syncLabel() const
{
    return m_syncLabel;
}

QString DocumentSaveStatus::text() const
{
    // The plain label's text is still set while it is hidden, so the visible sync label has to
    // answer first.
    return m_syncLabel ? m_syncLabel->shown().title : m_text->text();
}
