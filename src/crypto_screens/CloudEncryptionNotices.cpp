/*
 * Stacks the two cloud notices and decides when they are seen. The constructor wires the
 * controller's signals to refresh, and setReadable ends in it too. refresh reads the status and
 * the stored counts afresh and sets the visibility of both areas and of the whole widget.
 */
#include "crypto_screens/CloudEncryptionNotices.h"

#include "crypto_screens/CloudEncryptionBanner.h"
#include "crypto_screens/OlderScriptsCard.h"
#include "navigator/InspectorComponents.h"

#include <QVBoxLayout>

namespace {

// `content` inset 28 points at the sides and `vertical` above and below, with a divider under it.
QWidget* inset(QWidget* content, int vertical, QWidget* parent)
{
    // The divider sits in the outer, unpadded column, so it runs the full width and disappears
    // with the content when the area is hidden.
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(28, vertical, 28, vertical);
    padded->addWidget(content);
    column->addLayout(padded);
    column->addWidget(new InspectorDivider(0, area));
    return area;
}

} // namespace

CloudEncryptionNotices::CloudEncryptionNotices(NativeEncryptionController& controller,
                                               std::function<void()> checkForUpdates, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new CloudEncryptionBanner(controller, std::move(checkForUpdates));
    m_bannerArea = inset(m_banner, 14, this);
    column->addWidget(m_bannerArea);
    m_card = new OlderScriptsCard(controller, 0, 0);
    m_cardArea = inset(m_card, 12, this);
    column->addWidget(m_cardArea);
    // The braced list deduces one pointer type, so a signal with other parameters needs its own
    // connect. Both areas are built before this because refresh dereferences them.
    for (auto signal :
         {&NativeEncryptionController::statusChanged, &NativeEncryptionController::accountChanged,
          &NativeEncryptionController::olderScriptsChanged, &NativeEncryptionController::olderScriptsCardHiddenChanged})
        connect(&m_controller, signal, this, &CloudEncryptionNotices::refresh);
    refresh();
}

void CloudEncryptionNotices::setReadable(int documents, int folders)
{
    m_documents = documents;
    m_folders = folders;
    // The counts go two ways, to the card itself and through the members to the visibility test,
    // so both are set before refresh runs.
    m_card->setCounts(documents, folders);
    refresh();
}

void CloudEncryptionNotices::refresh()
{
    const bool banner = CloudEncryptionBanner::isShown(m_controller.status());
    const bool card = OlderScriptsCard::isVisible(m_controller, m_documents, m_folders);
    m_bannerArea->setVisible(banner);
    m_cardArea->setVisible(card);
    // With neither notice showing, the whole widget hides and takes no room in its parent's
    // layout.
    setVisible(banner || card);
}
