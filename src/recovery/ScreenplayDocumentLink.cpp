/*
 * Lets the recovery area work with an open document without keeping it alive. `of` finds the link
 * stored among the document's children or makes and stores one, so repeated calls share a single
 * link. The link holds the document through a QPointer, so a caller still holding the link after
 * the document is gone gets empty or false answers, and its actions do nothing.
 */
#include "recovery/ScreenplayDocumentLink.h"

#include "document/ScreenplayDocument.h"
#include "platform/WindowPlacement.h"

#include <QVariant>
#include <QWidget>

namespace {

// Owns a document's link, as a child of the document, so the link lives exactly as long as it.
class LinkHolder final : public QObject {
public:
    // Parenting to the document hands ownership of the holder to it; Qt requires both to live in
    // the same thread.
    LinkHolder(ScreenplayDocument* document, std::shared_ptr<RecoveryDocument> link)
        : QObject(document)
        , m_link(std::move(link))
    {
        setObjectName(QStringLiteral("recoveryDocumentLink"));
    }

    const std::shared_ptr<RecoveryDocument>& link() const { return m_link; }

private:
    std::shared_ptr<RecoveryDocument> m_link;
};

} // namespace

std::shared_ptr<RecoveryDocument> ScreenplayDocumentLink::of(ScreenplayDocument* document)
{
    if (!document)
        return nullptr;
    for (QObject* child : document->children()) {
        // LinkHolder has no Q_OBJECT macro, so qobject_cast can't be used to recognise it.
        if (auto* holder = dynamic_cast<LinkHolder*>(child))
            return holder->link();
    }
    auto link = std::make_shared<ScreenplayDocumentLink>(document);
    // Not leaked: the document deletes its children. The holder keeps a strong reference to the
    // link, while the link refers back weakly, so no ownership cycle forms.
    new LinkHolder(document, link);
    return link;
}

ScreenplayDocumentLink::ScreenplayDocumentLink(ScreenplayDocument* document)
    : m_document(document)
{}

QuirewellDocumentModel ScreenplayDocumentLink::model() const
{
    return m_document ? m_document->model() : QuirewellDocumentModel();
}

bool ScreenplayDocumentLink::isEdited() const
{
    return m_document && m_document->isEdited();
}

bool ScreenplayDocumentLink::canEdit() const
{
    return m_document && m_document->accessPolicy().canEdit;
}

QString ScreenplayDocumentLink::versionTitle() const
{
    return m_document ? m_document->versionTitle() : QString();
}

QString ScreenplayDocumentLink::displayName() const
{
    return m_document ? m_document->displayName() : QString();
}

QString ScreenplayDocumentLink::filePath() const
{
    return m_document ? m_document->filePath() : QString();
}

bool ScreenplayDocumentLink::keepsCopiesSealed() const
{
    // Cloud storage alone decides this; a document that is gone reports false.
    return m_document && m_document->storage() == NativeScriptStorage::Cloud;
}

bool ScreenplayDocumentLink::restoreContent(const QuirewellDocumentModel& model, const QString& actionName)
{
    // The document itself refuses only shared scripts; a script frozen for sharing takes no edits either.
    if (!m_document || m_document->sharedWindow() || !m_document->accessPolicy().canEdit)
        return false;
    m_document->restoreContent(model, actionName);
    return true;
}

void ScreenplayDocumentLink::showWindows()
{
    if (!m_document)
        return;
    for (QObject* window : m_document->windows().main()) {
        // The list holds plain QObjects, so entries that aren't widgets are skipped.
        if (auto* widget = qobject_cast<QWidget*>(window)) {
            WindowPlacement::bringForward(*widget);
        }
    }
}

void ScreenplayDocumentLink::closeEarlierVersionsWindow()
{
    // The document closes the window it lets go of and deletes it at the next turn.
    if (m_document)
        m_document->windows().setReading(ScriptWindows::Reading::EarlierVersions, nullptr);
}
