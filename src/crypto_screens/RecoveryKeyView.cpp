/*
 * Shows the recovery key, hands it to the save, print and copy actions, and sends the typed last
 * four characters to the controller. Continue and Return in the field both lead to confirm(),
 * which starts a coroutine and blocks a second run until that one ends. Controller signals,
 * typing, copying and the coroutine's end all lead to refresh(), which sets the button, progress
 * and error states in one place. The screen itself does not compare the typed characters with the
 * key.
 */
#include "crypto_screens/RecoveryKeyView.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/NativeRecoveryKit.h"
#include "icons/SystemSymbol.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using EncryptionScreenStyle::TextStyle;

namespace {

// The key on the control background, edged in the separator colour.
class RecoveryKeyText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The background and edge are painted first, then QLabel draws the text over them.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half the 0.5 pen width is taken off each side, because a stroke is centred on its path
        // and its outer half would otherwise be clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
        painter.fillPath(shape, palette().color(QPalette::Base));
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.15f);
        painter.setPen(QPen(border, 0.5));
        painter.drawPath(shape);
        // QLabel::paintEvent opens a painter of its own, and a widget can have only one active at
        // a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The parameters are taken by value so that they live in the coroutine's frame across the wait.
// `finished` captures the bare view pointer, so it may run only while `view` is still set; the
// screen can be destroyed while the controller works.
QCoro::Task<void> runConfirmation(QPointer<QObject> view, NativeEncryptionController* controller, QString lastFour,
                                  std::function<void()> finished)
{
    co_await controller->confirmRecoveryKey(std::move(lastFour));
    if (view)
        finished();
}

} // namespace

RecoveryKeyView::RecoveryKeyView(NativeEncryptionController& controller, QString recoveryKey, bool isReplacing,
                                 QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_recoveryKey(std::move(recoveryKey))
    , m_isReplacing(isReplacing)
    , m_kit{[&controller](const QString& key, const QString& email, QWidget* window) {
                // Read at the click, not at construction, so the kit's text follows the keyring's
                // state at that moment.
                NativeRecoveryKit::save(key, email, window, controller.keyringCanSynchronize());
            },
            [&controller](const QString& key, const QString& email, QWidget* window) {
                NativeRecoveryKit::print(key, email, window, controller.keyringCanSynchronize());
            }}
{
    QVBoxLayout* layout = makeEncryptionScreenFrame(*this, 20);

    m_header = isReplacing
        ? new EncryptionSheetHeader(QStringLiteral("key"), tr("Your new recovery key"),
                                    tr("This replaces your old recovery key, which stops working once you continue. "
                                       "Keep this one somewhere safe."),
                                    this)
        : new EncryptionSheetHeader(QStringLiteral("key"), tr("Your recovery key"),
                                    tr("Keep it somewhere safe, away from this computer. It's how you get "
                                       "back in if you ever lose your devices."),
                                    this);
    layout->addWidget(m_header);

    // Key box: the key, then save, print and copy.
    auto* box = new EncryptionBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    boxLayout->setSpacing(14);
    m_key = new RecoveryKeyText(m_recoveryKey, box);
    // On one line, never cut: a desktop font too wide for the box is drawn smaller instead.
    QFont keyFont = EncryptionScreenStyle::monospaced(20, QFont::DemiBold);
    // The room left for the key: the screen less its padding, less the box's 16 margin on both
    // sides, less 16 spare. It repeats the margins set on boxLayout above, so the two must change
    // together.
    const int room = EncryptionScreenStyle::screenWidth - 2 * EncryptionScreenStyle::screenPadding - 2 * 16 - 16;
    const int wide = QFontMetrics(keyFont).horizontalAdvance(m_recoveryKey);
    // A key 500 wide in a room of 400 is drawn at 400/500 of the size, 16 points instead of 20.
    // The scaling needs a font sized in points, since pointSizeF() is -1 for one sized in pixels.
    if (wide > room)
        keyFont.setPointSizeF(keyFont.pointSizeF() * room / wide);
    m_key->setFont(keyFont);
    m_key->setAlignment(Qt::AlignCenter);
    m_key->setContentsMargins(0, 14, 0, 14);
    // Without this QLabel guesses the format from the content; the key must appear literally.
    m_key->setTextFormat(Qt::PlainText);
    m_key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_key->setAccessibleName(tr("Recovery key ") + m_recoveryKey);
    boxLayout->addWidget(m_key);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_save = new QPushButton(SystemSymbol::icon(QStringLiteral("arrow.down.doc")), tr("Save as PDF…"), box);
    m_print = new QPushButton(SystemSymbol::icon(QStringLiteral("printer")), tr("Print…"), box);
    m_copy = new QPushButton(SystemSymbol::icon(QStringLiteral("doc.on.doc")), tr("Copy"), box);
    for (QPushButton* button : {m_save, m_print, m_copy}) {
        // In a dialog, an auto-default button becomes the default one when it takes the focus;
        // turning this off keeps these three from taking over Return.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    boxLayout->addLayout(buttons);
    layout->addWidget(box);

    // Confirmation.
    auto* confirmation = new QVBoxLayout;
    confirmation->setSpacing(8);
    auto* prompt =
        EncryptionScreenStyle::wrappingLabel(tr("Type the last four characters to confirm you've kept it."), this);
    prompt->setAlignment(Qt::AlignHCenter);
    EncryptionScreenStyle::setTextColor(*prompt, EncryptionScreenStyle::secondary(*this));
    confirmation->addWidget(prompt);
    m_lastFour = new QLineEdit(this);
    m_lastFour->setPlaceholderText(QStringLiteral("XXXX"));
    QFont fieldFont = EncryptionScreenStyle::monospaced(15, QFont::DemiBold);
    m_lastFour->setFont(fieldFont);
    m_lastFour->setAlignment(Qt::AlignCenter);
    m_lastFour->setFixedWidth(120);
    m_lastFour->setAccessibleName(tr("Last four characters"));
    // The filter sees a key press before the field does, which lets eventFilter() take Return away
    // from it.
    m_lastFour->installEventFilter(this);
    confirmation->addWidget(m_lastFour, 0, Qt::AlignHCenter);
    m_error = new EncryptionErrorText(this);
    confirmation->addWidget(m_error);
    layout->addLayout(confirmation);

    // Button row.
    auto* row = new QHBoxLayout;
    m_leading = new QPushButton(isReplacing ? tr("Cancel") : tr("Back"), this);
    m_leading->setAutoDefault(false);
    row->addWidget(m_leading);
    row->addStretch();
    m_progress = makeSmallProgress(this);
    row->addWidget(m_progress);
    m_continue = new QPushButton(tr("Continue"), this);
    EncryptionScreenStyle::makeDefaultAction(*m_continue);
    row->addWidget(m_continue);
    layout->addLayout(row);

    // The kit actions are looked up at each click, so setKitActions() also works after
    // construction. An empty action makes its button do nothing; calling an empty std::function
    // would throw.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_kit.save)
            m_kit.save(m_recoveryKey, email(), QApplication::activeWindow());
    });
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_kit.print)
            m_kit.print(m_recoveryKey, email(), QApplication::activeWindow());
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_recoveryKey);
        // Nothing here clears the flag again, so the button reads "Copied" for as long as this
        // screen exists.
        m_copied = true;
        refresh();
    });
    connect(m_leading, &QPushButton::clicked, this, [this] {
        if (m_isReplacing)
            m_controller.dismissSheet();
        else
            m_controller.returnToChoice();
    });
    connect(m_continue, &QPushButton::clicked, this, &RecoveryKeyView::confirm);
    connect(m_lastFour, &QLineEdit::textChanged, this, &RecoveryKeyView::refresh);
    // The braced list compiles only while its signals share one member pointer type; one with
    // other parameters needs its own connect().
    for (auto signal :
         {&NativeEncryptionController::errorMessageChanged, &NativeEncryptionController::errorSupportCodeChanged,
          &NativeEncryptionController::isWorkingChanged, &NativeEncryptionController::statusChanged})
        connect(&m_controller, signal, this, &RecoveryKeyView::refresh);
    refresh();
}

bool RecoveryKeyView::isConfirming() const
{
    // The local flag covers the time before the controller reports work and after it stops but
    // before the coroutine has ended; isWorking() also covers work begun elsewhere.
    return m_confirming || m_controller.isWorking();
}

void RecoveryKeyView::setKitActions(KitActions actions)
{
    m_kit = std::move(actions);
}

bool RecoveryKeyView::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the field confirms whatever was typed, once; it never reaches the default button too.
    if (watched == m_lastFour && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!isConfirming())
                confirm();
            // Swallowed even while a confirmation runs, so a second Return neither starts another
            // one nor travels on to the window.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecoveryKeyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen replaces the one that had the focus: typing goes to the confirmation field.
    m_lastFour->setFocus();
}

void RecoveryKeyView::confirm()
{
    if (isConfirming())
        return;
    // Set before the coroutine starts: a QCoro task runs at once and may finish before
    // runConfirmation() returns. Set afterwards, the flag would then stay true and Continue would
    // stay disabled.
    m_confirming = true;
    refresh();
    QPointer<QObject> self(this);
    // The returned task is dropped on purpose of the design here: the coroutine runs on to its end
    // without it. The field's text is passed as typed, not normalized.
    runConfirmation(self, &m_controller, m_lastFour->text(), [this] {
        m_confirming = false;
        refresh();
    });
}

void RecoveryKeyView::refresh()
{
    m_copy->setText(m_copied ? tr("Copied") : tr("Copy"));
    m_copy->setIcon(SystemSymbol::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")));
    m_error->setError(m_controller.errorMessage(), m_controller.errorSupportCode());
    m_leading->setVisible(m_isReplacing || !m_controller.accountKey());
    m_progress->setVisible(m_controller.isWorking());
    // The length is counted after normalized(), not on the raw text. This gates the button only;
    // Return in the field goes to confirm() without the length check.
    m_continue->setEnabled(NativeEncryptionController::normalized(m_lastFour->text()).size() == 4 && !isConfirming());
}

QString RecoveryKeyView::email() const
{
    // Without an identity the kit gets an empty address.
    const auto& identity = m_controller.identityInUse();
    return identity ? identity->email : QString();
}
