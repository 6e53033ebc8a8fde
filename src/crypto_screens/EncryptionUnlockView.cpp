/*
 * Draws the sheet that unlocks the cloud scripts, with one page each for the options, approval
 * from another device and the recovery key. Clicks change the mode or call the controller, and a
 * single refresh() redraws the whole sheet from the mode, the typed text and the controller's
 * state, whichever signal set it off. Leaving by "Other Ways to Unlock", "Not Now" or Escape
 * withdraws the pairing request. The constructor only draws: opened straight in approve mode, it
 * sends no request itself.
 */
#include "crypto_screens/EncryptionUnlockView.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/PairingCodeText.h"
#include "navigator/InspectorComponents.h"
#include "service/encryption/NativeEncryptionController.h"
#include "window/ButtonKeys.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using EncryptionScreenStyle::TextStyle;

namespace {

QString unlockViewText(const char* text)
{
    return QCoreApplication::translate("EncryptionUnlockView", text);
}

// Builds a wrapping label in the secondary colour, which is worked out from the parent, so the
// parent must not be null.
QLabel* secondaryLabel(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignHCenter)
{
    QLabel* label = EncryptionScreenStyle::wrappingLabel(text, parent);
    label->setAlignment(alignment);
    EncryptionScreenStyle::setTextColor(*label, EncryptionScreenStyle::secondary(*parent));
    return label;
}

} // namespace

EncryptionUnlockView::EncryptionUnlockView(NativeEncryptionController& controller, Mode mode, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_mode(mode)
{
    QVBoxLayout* layout = makeEncryptionScreenFrame(*this, 20);
    layout->addWidget(new EncryptionSheetHeader(
        QStringLiteral("lock"), unlockViewText("Unlock your scripts on this computer"),
        unlockViewText(
            "Your cloud scripts and notes are encrypted so only you can read them. Use one of these to unlock them "
            "here."),
        this));

    // One page of content per mode; only the current one is shown, so only it takes room.
    auto* content = new QVBoxLayout;
    content->setSpacing(0);

    // Options.
    auto* options = new QWidget;
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(0);
    // The sheet stays on the options while the passkey is used; refresh() disables the card until
    // the controller stops working.
    m_passkey = new EncryptionOptionButton(QStringLiteral("person.badge.key"), unlockViewText("Use your passkey"),
                                           unlockViewText("One step, with Touch ID or your device's passcode."),
                                           [this] { m_controller.unlockWithPasskey(); });
    m_passkeyDivider = new InspectorDivider(52);
    // The page changes before the request is made, so it already shows its waiting text when the
    // request's own changes arrive by signal.
    m_approve = new EncryptionOptionButton(
        QStringLiteral("laptopcomputer.and.iphone"), unlockViewText("Approve from your other device"),
        unlockViewText("On a computer or browser where your scripts are already unlocked."), [this] {
            setMode(Mode::approve);
            m_controller.requestApproval();
        });
    m_recoveryKeyDivider = new InspectorDivider(52);
    m_recoveryKeyOption =
        new EncryptionOptionButton(QStringLiteral("key"), unlockViewText("Enter your recovery key"),
                                   unlockViewText("The 28 letters and numbers you saved when you set this up."),
                                   [this] { setMode(Mode::recoveryKey); });
    // The casts give the list a single element type, without which the loop could not deduce it.
    for (QWidget* item : {static_cast<QWidget*>(m_passkey), m_passkeyDivider, static_cast<QWidget*>(m_approve),
                          m_recoveryKeyDivider, static_cast<QWidget*>(m_recoveryKeyOption)})
        optionsLayout->addWidget(item);
    m_optionsCard = new InspectorCard(options);
    // Pages must be added in the order of the Mode values, since refresh() compares a page's index
    // with the mode as a number: options, approve, recovery key.
    m_pages << m_optionsCard;

    // Approve.
    auto* approve = new EncryptionBox;
    auto* approveLayout = new QVBoxLayout(approve);
    approveLayout->setContentsMargins(18, 18, 18, 18);
    approveLayout->setSpacing(12);
    auto* failureRow = new QHBoxLayout;
    failureRow->addStretch();
    m_failureIcon = new EncryptionSymbol(QStringLiteral("exclamationmark.triangle"), 13,
                                         EncryptionScreenStyle::secondary(*this), approve);
    failureRow->addWidget(m_failureIcon, 0, Qt::AlignTop);
    m_failureText = secondaryLabel({}, approve);
    failureRow->addWidget(m_failureText, 1);
    failureRow->addStretch();
    approveLayout->addLayout(failureRow);
    m_startAgain = new QPushButton(unlockViewText("Start Again"), approve);
    // Inside a dialog a push button is auto-default unless told otherwise, and could then take
    // Return by itself.
    m_startAgain->setAutoDefault(false);
    approveLayout->addWidget(m_startAgain, 0, Qt::AlignHCenter);
    m_approveText = secondaryLabel({}, approve);
    approveLayout->addWidget(m_approveText);
    m_code = new PairingCodeText({}, approve);
    approveLayout->addWidget(m_code);
    m_waitingRow = new QWidget(approve);
    auto* waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addStretch();
    m_waitingProgress = makeSmallProgress(m_waitingRow);
    // Shown once and left so: it appears and disappears with the row around it, which refresh()
    // controls.
    m_waitingProgress->show();
    waiting->addWidget(m_waitingProgress);
    m_waitingText = secondaryLabel({}, m_waitingRow);
    // Kept to one line, so the stretches at both ends hold the indicator and its text together in
    // the middle.
    m_waitingText->setWordWrap(false);
    waiting->addWidget(m_waitingText);
    waiting->addStretch();
    approveLayout->addWidget(m_waitingRow);
    m_pages << approve;

    // Recovery key.
    auto* recovery = new EncryptionBox;
    auto* recoveryLayout = new QVBoxLayout(recovery);
    recoveryLayout->setContentsMargins(16, 16, 16, 16);
    recoveryLayout->setSpacing(8);
    auto* title = new QLabel(unlockViewText("Recovery key"), recovery);
    title->setFont(EncryptionScreenStyle::font(TextStyle::headline));
    recoveryLayout->addWidget(title);
    m_field = new QLineEdit(recovery);
    // Seven groups of four make the 28 characters the options page speaks of; with the six dashes
    // the text is 34 long. The field sets no length limit or mask, so the key can be typed either
    // way.
    m_field->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"));
    m_field->setFont(EncryptionScreenStyle::monospaced(15));
    m_field->setAccessibleName(unlockViewText("Recovery key"));
    // The filter sees a key press before the field does, which lets Return be taken there.
    m_field->installEventFilter(this);
    recoveryLayout->addWidget(m_field);
    auto* hint = secondaryLabel(unlockViewText("Dashes and capitals are optional."), recovery, Qt::AlignLeft);
    hint->setFont(EncryptionScreenStyle::font(TextStyle::caption));
    recoveryLayout->addWidget(hint);
    m_pages << recovery;
    for (QWidget* page : m_pages)
        content->addWidget(page);
    // The approve and recovery pages were made without a parent; adding their layout to the frame
    // gives them one.
    layout->addLayout(content);

    m_error = new EncryptionErrorText(this);
    layout->addWidget(m_error);

    auto* row = new QHBoxLayout;
    m_otherWays = new QPushButton(unlockViewText("Other Ways to Unlock"), this);
    m_otherWays->setAutoDefault(false);
    row->addWidget(m_otherWays);
    row->addStretch();
    m_progress = makeSmallProgress(this);
    row->addWidget(m_progress);
    m_notNow = new QPushButton(unlockViewText("Not Now"), this);
    m_notNow->setAutoDefault(false);
    row->addWidget(m_notNow);
    m_unlock = new QPushButton(unlockViewText("Unlock"), this);
    EncryptionScreenStyle::makeDefaultAction(*m_unlock);
    row->addWidget(m_unlock);
    layout->addLayout(row);

    auto* footnote = secondaryLabel(
        unlockViewText("Scripts on this computer open as usual while your cloud scripts are locked."), this);
    footnote->setFont(EncryptionScreenStyle::font(TextStyle::caption));
    layout->addWidget(footnote);

    // Not auto-default, these buttons take no Return in the sheet, which would give it to Unlock instead:
    // Return and Enter work the focused one, as Space does.
    for (QPushButton* button : {m_startAgain, m_otherWays, m_notNow, m_unlock})
        ButtonKeys::takeKeyboard(*button);

    // Asks again without changing the mode; the failure gives way to the waiting text once the
    // controller's request changes.
    connect(m_startAgain, &QPushButton::clicked, this, [this] { m_controller.requestApproval(); });
    connect(m_unlock, &QPushButton::clicked, this, &EncryptionUnlockView::unlock);
    connect(m_notNow, &QPushButton::clicked, this, &EncryptionUnlockView::close);
    connect(m_otherWays, &QPushButton::clicked, this, [this] {
        // Not waited for: the request goes at once, the decline reaches the service when it can.
        m_controller.cancelPairingRequest();
        // Cleared before the options return, so an error from the page just left doesn't stay
        // under them.
        m_controller.clearErrorMessage();
        setMode(Mode::options);
    });
    // Each edit redraws, because Unlock is enabled only while the field holds text.
    connect(m_field, &QLineEdit::textChanged, this, &EncryptionUnlockView::refresh);
    for (auto signal :
         {&NativeEncryptionController::errorMessageChanged, &NativeEncryptionController::errorSupportCodeChanged,
          &NativeEncryptionController::isWorkingChanged, &NativeEncryptionController::pairingRequestChanged,
          &NativeEncryptionController::accountChanged, &NativeEncryptionController::statusChanged})
        connect(&m_controller, signal, this, &EncryptionUnlockView::refresh);
    refresh();
}

// Redraws first, so the field's page is already visible when it takes the focus. The constructor
// doesn't pass through here and sets no focus.
void EncryptionUnlockView::setMode(Mode mode)
{
    m_mode = mode;
    refresh();
    if (mode == Mode::recoveryKey)
        m_field->setFocus();
}

bool EncryptionUnlockView::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the field submits the text as typed, empty or not, working or not.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            unlock();
            // Stops the event here. Passed on, Return could also reach the dialog and press the
            // default button, submitting the key twice.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EncryptionUnlockView::keyPressEvent(QKeyEvent* event)
{
    // "Not Now" answers Escape except beside the recovery-key field, where Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        if (m_mode != Mode::recoveryKey)
            close();
        // Accepted even where nothing is done. Otherwise Escape would travel up to the parent, and
        // a dialog closes on it by default.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Withdraws the request in any mode, then leaves the closing to the controller. It hides
// QWidget::close(), which is not virtual, so a call through a QWidget pointer does not come here.
void EncryptionUnlockView::close()
{
    m_controller.cancelPairingRequest();
    m_controller.dismissSheet();
}

// Shared by the button and by Return in the field. The button is disabled for empty text or during
// work, but Return is not, so the controller can be called in both cases.
void EncryptionUnlockView::unlock()
{
    m_controller.unlock(m_field->text());
}

// Sets every changing part on each call and relies on nothing from the last one, so signals may
// come in any order or repeat.
void EncryptionUnlockView::refresh()
{
    for (int index = 0; index < m_pages.size(); ++index)
        m_pages[index]->setVisible(index == int(m_mode));

    const bool passkey = m_controller.canUnlockWithPasskey();
    const bool recoveryKey = m_controller.hasRecoveryKey();
    // Each optional way goes together with its divider. With neither a passkey nor a recovery key,
    // "Approve from your other device" stands alone with no line around it.
    m_passkey->setVisible(passkey);
    m_passkeyDivider->setVisible(passkey);
    m_recoveryKeyDivider->setVisible(recoveryKey);
    m_recoveryKeyOption->setVisible(recoveryKey);
    const bool working = m_controller.isWorking();
    m_optionsCard->setEnabled(!working);

    const auto& request = m_controller.pairingRequest();
    // The request is tested before its fields are read, and a failure outranks a code. That leaves
    // three pictures: failed shows the reason and "Start Again"; coded shows the code and waits
    // for approval; anything else, including no request, waits for the other device.
    const bool failed = request && request->failure;
    const bool coded = request && !failed && request->code;
    m_failureIcon->setVisible(failed);
    m_failureText->setVisible(failed);
    m_failureText->setText(failed ? *request->failure : QString());
    // As wide as its text, so the symbol stays beside it.
    m_failureText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A text 200 pixels wide may take at most 204. The stretches on both sides share what is left,
    // which centres the symbol and text as a pair; a longer text still wraps.
    m_failureText->setMaximumWidth(m_failureText->fontMetrics().horizontalAdvance(m_failureText->text()) + 4);
    m_startAgain->setVisible(failed);
    m_approveText->setVisible(!failed);
    m_approveText->setText(
        coded ? unlockViewText("Your other device shows a code. Approve there if it matches this one.")
              : unlockViewText("Open Quirewell on a computer or in a browser where your scripts are unlocked. It "
                               "will ask you to approve this computer."));
    m_code->setVisible(coded);
    m_code->setCode(coded ? *request->code : QString());
    m_waitingRow->setVisible(!failed);
    m_waitingText->setText(coded ? unlockViewText("Waiting for approval")
                                 : unlockViewText("Waiting for your other device"));

    m_error->setError(m_controller.errorMessage(), m_controller.errorSupportCode());
    m_otherWays->setVisible(m_mode != Mode::options);
    m_progress->setVisible(working);
    m_unlock->setVisible(m_mode == Mode::recoveryKey);
    // Only truly empty text disables the button: a single space is enough to enable it.
    m_unlock->setEnabled(!m_field->text().isEmpty() && !working);
    // The button is default only on its own page, so Return isn't tied to a hidden button in the
    // other modes.
    m_unlock->setDefault(m_mode == Mode::recoveryKey);
}
