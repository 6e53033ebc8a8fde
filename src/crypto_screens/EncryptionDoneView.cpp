/*
 * Closes an encryption flow with a screen whose state is derived from the controller. The
 * constructor builds the widgets once, passes the clicks of both buttons to the controller and
 * connects its signals to refresh. refresh chooses between the success header and the error
 * through the three predicates, which read the controller when called and store nothing. The view
 * does not close itself: Done asks the controller to dismiss the sheet.
 */
#include "crypto_screens/EncryptionDoneView.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A free function has no tr() of its own, so the class name is given as the context; without a
// translation the English text comes back.
QString doneViewText(const char* text)
{
    return QCoreApplication::translate("EncryptionDoneView", text);
}

} // namespace

EncryptionDoneView::EncryptionDoneView(NativeEncryptionController& controller, Purpose purpose, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_purpose(purpose)
{
    QVBoxLayout* layout = makeEncryptionScreenFrame(*this, 20);
    // The message starts empty because the refresh at the end of the constructor fills it in.
    m_header = new EncryptionSheetHeader(QStringLiteral("checkmark.shield"), doneViewText("Your scripts are private"),
                                         {}, this);
    layout->addWidget(m_header);
    m_error = new EncryptionErrorText(this);
    layout->addWidget(m_error);
    m_offer = EncryptionScreenStyle::wrappingLabel(
        doneViewText(
            "A recovery key is a good second way back in, in case you ever sign in somewhere without your Apple "
            "Account."),
        this);
    m_offer->setAlignment(Qt::AlignHCenter);
    m_offer->setMaximumWidth(440);
    m_offer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    EncryptionScreenStyle::setTextColor(*m_offer, EncryptionScreenStyle::secondary(*this));
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    // A stretch of 100 against the spacers' 0 gives the label the width first, up to its maximum.
    // Of the 540 - 2 * 28 = 484 points inside the frame it takes 440, and the spacers share the
    // other 44, 22 on each side.
    centred->addWidget(m_offer, 100);
    centred->addStretch();
    layout->addLayout(centred);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_saveRecoveryKey = new QPushButton(doneViewText("Save a recovery key too"), this);
    // In a dialog, an auto-default button takes over Return while it has the focus; switched off
    // here, so Return stays with Done.
    m_saveRecoveryKey->setAutoDefault(false);
    row->addWidget(m_saveRecoveryKey);
    m_done = new QPushButton(doneViewText("Done"), this);
    EncryptionScreenStyle::makeDefaultAction(*m_done);
    row->addWidget(m_done);
    layout->addLayout(row);

    connect(m_saveRecoveryKey, &QPushButton::clicked, this, [this] { m_controller.prepareRecoveryKey(); });
    connect(m_done, &QPushButton::clicked, this, [this] { m_controller.dismissSheet(); });
    for (auto signal :
         {&NativeEncryptionController::setupStageChanged, &NativeEncryptionController::accountChanged,
          &NativeEncryptionController::errorMessageChanged, &NativeEncryptionController::errorSupportCodeChanged})
        connect(&m_controller, signal, this, &EncryptionDoneView::refresh);
    refresh();
}

bool EncryptionDoneView::isKeychainVariant() const
{
    const auto& stage = m_controller.setupStage();
    return stage.kind == NativeEncryptionController::SetupStage::Kind::done
        && stage.method == NativeEncryptionAccount::Method::Kind::iCloudKeychain;
}

bool EncryptionDoneView::offersRecoveryKey() const
{
    // A failure withdraws the offer, so the button never stands beside the error text.
    return isKeychainVariant() && !m_controller.hasRecoveryKey() && !showsFailure();
}

bool EncryptionDoneView::showsFailure() const
{
    // With the setup purpose this is false whatever error the controller holds. A pending key also
    // counts as success, even while an error is set.
    return m_purpose == Purpose::newRecoveryKey && m_controller.errorMessage() && !m_controller.pendingRecoveryKey();
}

void EncryptionDoneView::refresh()
{
    const bool failed = showsFailure();
    m_header->setVisible(!failed);
    m_header->setTexts(
        doneViewText("Your scripts are private"),
        isKeychainVariant()
            ? doneViewText("Your key is in iCloud Keychain, so every computer signed in to your Apple Account unlocks "
                           "on its own.")
            : doneViewText("Keep your recovery key safe. You'll need it to unlock a new device if you can't "
                           "approve it from this computer."));
    // Passing nullopt hides the error text and drops the support code with it, so a code still
    // held by the controller does not appear under the success header.
    m_error->setError(failed ? m_controller.errorMessage() : std::nullopt, m_controller.errorSupportCode());
    const bool offer = offersRecoveryKey();
    m_offer->setVisible(offer);
    m_saveRecoveryKey->setVisible(offer);
}
