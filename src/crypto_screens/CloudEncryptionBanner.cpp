/*
 * Shows a card with an icon, a title, a message and one button while the encryption status is one
 * of three that ask the writer to act. The constructor builds the widgets once, and refresh() then
 * swaps their contents, first at construction and again on each statusChanged signal. The button
 * keeps a single connection that runs whatever action refresh() last stored in m_perform.
 * isShown() and the switch in refresh() name the same three statuses and must change together, or
 * the card would appear with old texts or stay hidden.
 */
#include "crypto_screens/CloudEncryptionBanner.h"

#include "crypto_screens/EncryptionIconTile.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "navigator/InspectorComponents.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using StatusKind = NativeEncryptionController::Status::Kind;
using EncryptionScreenStyle::TextStyle;

namespace {

// Looks the text up under this class's translation context; with no translation found, the source
// text itself comes back.
QString bannerText(const char* text)
{
    return QCoreApplication::translate("CloudEncryptionBanner", text);
}

} // namespace

// The controller is kept by reference and must outlive the banner.
CloudEncryptionBanner::CloudEncryptionBanner(NativeEncryptionController& controller,
                                             std::function<void()> checkForUpdates, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_checkForUpdates(std::move(checkForUpdates))
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_tile = new EncryptionIconTile(QStringLiteral("lock"), 15, content);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(EncryptionScreenStyle::font(TextStyle::callout, QFont::DemiBold));
    texts->addWidget(m_title);
    m_message = EncryptionScreenStyle::wrappingLabel({}, content);
    m_message->setFont(EncryptionScreenStyle::font(TextStyle::callout));
    EncryptionScreenStyle::setTextColor(*m_message, EncryptionScreenStyle::secondary(*this));
    // At most two lines.
    m_message->setMaximumHeight(QFontMetrics(m_message->font()).lineSpacing() * 2 + 2);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    m_button = new QPushButton(content);
    // Inside a dialog, an auto-default button could be pressed by the Enter key.
    m_button->setAutoDefault(false);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new InspectorCard(content, this));

    connect(m_button, &QPushButton::clicked, this, [this] {
        // The action is empty while no banner is due, and calling an empty std::function would
        // throw.
        if (m_perform)
            m_perform();
    });
    connect(&m_controller, &NativeEncryptionController::statusChanged, this, &CloudEncryptionBanner::refresh);
    // The signal covers later changes only, so the status at construction is read here.
    refresh();
}

bool CloudEncryptionBanner::isShown(const NativeEncryptionController::Status& status)
{
    return status.is(StatusKind::locked) || status.is(StatusKind::needsSetup) || status.is(StatusKind::updateRequired);
}

QString CloudEncryptionBanner::systemImage() const
{
    return m_tile->systemImage();
}

// Replaces the texts and the action together, so the button's label and what it does belong to the
// same status.
void CloudEncryptionBanner::banner(const QString& systemImage, const QString& title, const QString& message,
                                   const QString& action, std::function<void()> perform)
{
    m_tile->setSymbol(systemImage);
    m_title->setText(title);
    m_message->setText(message);
    m_button->setText(action);
    m_perform = std::move(perform);
}

void CloudEncryptionBanner::refresh()
{
    // Each action asks the controller, which checks the status again: a stale press does nothing.
    switch (m_controller.status().kind) {
    case StatusKind::locked:
        banner(
            QStringLiteral("lock"), bannerText("Your cloud scripts are locked on this computer"),
            bannerText("Unlock them to see their titles and download copies. Scripts on this computer open as usual."),
            bannerText("Unlock…"), [this] { m_controller.presentUnlock(); });
        break;
    case StatusKind::needsSetup:
        banner(QStringLiteral("lock.shield"), bannerText("Keep your scripts private"),
               bannerText("Encrypt your cloud scripts so only you can read them. It takes one step."),
               bannerText("Set Up…"), [this] { m_controller.presentSetup(); });
        break;
    case StatusKind::updateRequired:
        banner(QStringLiteral("arrow.down.circle"), bannerText("Update Quirewell"),
               bannerText("Update Quirewell to open your encrypted scripts."), bannerText("Check for Updates…"),
               [this] {
                   // The callback may be empty, in which case the button does nothing.
                   if (m_checkForUpdates)
                       m_checkForUpdates();
               });
        break;
    default:
        // The old texts can stay because the card is hidden below, but the action is dropped so
        // that it cannot outlast its status.
        m_perform = {};
        break;
    }
    setVisible(isShown(m_controller.status()));
}
