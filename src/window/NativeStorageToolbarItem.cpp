/*
 * Fills a toolbar row with either the shared script's views or the AutoSave switch, depending on
 * whether the document has a shared window. Each change of the document runs refresh, which calls
 * rebuild only when that answer flips and otherwise just updates the status text. The widgets come
 * from functions in the services, and each function may be unset or return null.
 */
#include "window/NativeStorageToolbarItem.h"

#include "document/ScreenplayDocument.h"
#include "window/NativeAutoSaveSwitch.h"
#include "window/ScreenplayWindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

NativeStorageToolbarItem::NativeStorageToolbarItem(ScreenplayDocument& document,
                                                   std::shared_ptr<const ScreenplayWindowServices> services,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_services(services ? std::move(services) : std::make_shared<const ScreenplayWindowServices>())
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    connect(&document, &ScreenplayDocument::changed, this, &NativeStorageToolbarItem::refresh);
    refresh();
}

QString NativeStorageToolbarItem::sharedStatusText() const
{
    return m_statusText ? m_statusText->text() : QString();
}

void NativeStorageToolbarItem::refresh()
{
    // The document is held by a guarded pointer, so once it is gone the item keeps what it last
    // showed.
    if (!m_document)
        return;
    const bool shared = m_document->sharedWindow() != nullptr;
    // m_shared starts as false, so without m_built an unshared document would never get its first
    // row.
    if (!m_built || shared != m_shared) {
        m_shared = shared;
        m_built = true;
        rebuild();
        // Shown now, not at the layout's next pass.
        for (int i = 0; i < m_row->count(); ++i) {
            if (QWidget* piece = m_row->itemAt(i)->widget())
                piece->show();
        }
    }
    if (m_statusText && m_document->sharedWindow()) {
        const QString text = m_document->sharedWindow()->statusLabel();
        if (text != m_statusText->text())
            m_statusText->setText(text);
    }
}

void NativeStorageToolbarItem::rebuild()
{
    // takeAt hands over the layout item, and deleting that item leaves its widget alive, so both
    // are deleted.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label was among the deleted widgets, and refresh and sharedStatusText both test this
    // pointer.
    m_statusText = nullptr;
    // Drops the room kept for the switch, which the shared form does not need.
    setMinimumWidth(0);
    const ScreenplayWindowServices& services = *m_services;
    if (m_shared) {
        using Kind = ScreenplayWindowServices::SharedView;
        if (services.sharedView) {
            if (QWidget* avatars = services.sharedView(Kind::PresenceAvatars, *m_document, this))
                m_row->addWidget(avatars);
            // Avatars alone do not finish the row: without a status label from the services, the
            // plain one below is placed after them. It starts empty, and refresh fills it right
            // after rebuild.
            if (QWidget* label = services.sharedView(Kind::StatusLabel, *m_document, this)) {
                m_row->addWidget(label);
                return;
            }
        }
        // The binding's own status text stands in for the shared status label.
        m_statusText = new QLabel(this);
        m_statusText->setTextFormat(Qt::PlainText);
        m_row->addWidget(m_statusText);
        return;
    }
    if (services.autoSaveSwitch) {
        if (QWidget* autoSave = services.autoSaveSwitch(*m_document, this)) {
            // The item keeps the switch's full room while the switch shows nothing (signed out), so that
            // signing in does not push the toolbar's other buttons from under the writer's pointer.
            if (auto* shaped = qobject_cast<NativeAutoSaveSwitch*>(autoSave))
                setMinimumWidth(shaped->shownWidth());
            m_row->addWidget(autoSave);
        }
    }
}
