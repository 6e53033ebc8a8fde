/*
 * Shows a card that offers to encrypt scripts saved before encryption and reports how that goes.
 * The buttons call controller operations, and the resulting change comes back as a signal to
 * refresh(), which redraws the card from the controller's state and the two counts. The card keeps
 * no progress of its own, so refresh() can be repeated freely. The choice of a folder goes through
 * a replaceable function and ends in saveOlderScriptsCopy().
 */
#include "crypto_screens/OlderScriptsCard.h"

#include "crypto_screens/EncryptionIconTile.h"
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/SupportCodeLine.h"
#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using Kind = NativeEncryptionController::OlderScripts::Kind;
using Retry = NativeEncryptionController::OlderScripts::Retry;
using EncryptionScreenStyle::TextStyle;

namespace {

QString olderScriptsText(const char* text)
{
    return QCoreApplication::translate("OlderScriptsCard", text);
}

QLabel* secondaryLine(QWidget* parent)
{
    auto* label = EncryptionScreenStyle::wrappingLabel({}, parent);
    label->setFont(EncryptionScreenStyle::font(TextStyle::callout));
    EncryptionScreenStyle::setTextColor(*label, EncryptionScreenStyle::secondary(*parent));
    return label;
}

} // namespace

// An empty chooseFolder is replaced by the static chooseFolder(), so chooseCopyFolder() can call
// the stored function without a check. The controller is kept by reference and must outlive the
// card.
OlderScriptsCard::OlderScriptsCard(NativeEncryptionController& controller, int readable, int folders, QWidget* parent,
                                   FolderChooser chooseFolder)
    : QWidget(parent)
    , m_controller(controller)
    , m_readable(readable)
    , m_folders(folders)
    , m_chooseFolder(chooseFolder ? std::move(chooseFolder) : FolderChooser(&OlderScriptsCard::chooseFolder))
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_tile = new EncryptionIconTile(QStringLiteral("lock.open"), 14, content);
    row->addWidget(m_tile, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(EncryptionScreenStyle::font(TextStyle::callout, QFont::DemiBold));
    texts->addWidget(m_title);
    m_first = secondaryLine(content);
    texts->addWidget(m_first);
    m_second = secondaryLine(content);
    texts->addWidget(m_second);
    // The checkmark and the note share one widget so that refresh() can hide them together.
    m_copyRow = new QWidget(content);
    auto* copyRow = new QHBoxLayout(m_copyRow);
    copyRow->setContentsMargins(0, 0, 0, 0);
    copyRow->setSpacing(4);
    copyRow->addWidget(
        new EncryptionSymbol(QStringLiteral("checkmark"), 12, EncryptionScreenStyle::secondary(*this), m_copyRow), 0,
        Qt::AlignTop);
    m_copyNote = secondaryLine(m_copyRow);
    copyRow->addWidget(m_copyNote, 1);
    texts->addWidget(m_copyRow);
    m_progress = new QProgressBar(content);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(240);
    m_progress->setFixedHeight(6);
    texts->addSpacing(1);
    texts->addWidget(m_progress);
    m_supportCode = new SupportCodeLine(content);
    texts->addWidget(m_supportCode);
    row->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copy = new QPushButton(content);
    // Keeps Return in a surrounding dialog from pressing this button.
    m_copy->setAutoDefault(false);
    buttons->addWidget(m_copy);
    m_encrypt = new QPushButton(content);
    EncryptionScreenStyle::makeDefaultAction(*m_encrypt);
    // Comes after makeDefaultAction() so that, whatever that call sets, the button doesn't end up
    // as the default of the window.
    m_encrypt->setDefault(false);
    buttons->addWidget(m_encrypt);
    m_tryAgain = new QPushButton(olderScriptsText("Try Again"), content);
    EncryptionScreenStyle::makeDefaultAction(*m_tryAgain);
    m_tryAgain->setDefault(false);
    buttons->addWidget(m_tryAgain);
    m_close = new QToolButton(content);
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(SystemSymbol::pixmap(QStringLiteral("xmark"), QSize(14, 14),
                                                EncryptionScreenStyle::secondary(*this), devicePixelRatioF())));
    m_close->setToolTip(olderScriptsText("Close"));
    m_close->setAccessibleName(olderScriptsText("Close"));
    buttons->addWidget(m_close);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new InspectorCard(content, this));
    setAccessibleName(olderScriptsText("Encrypt your older scripts"));

    connect(m_copy, &QPushButton::clicked, this, &OlderScriptsCard::chooseCopyFolder);
    connect(m_encrypt, &QPushButton::clicked, this, [this] { m_controller.encryptOlderScripts(); });
    connect(m_tryAgain, &QPushButton::clicked, this, [this] {
        // What to repeat is read at the moment of the click, so it matches the failure now held by
        // the controller. Any value other than encrypt starts again with the folder choice.
        if (m_controller.olderScripts().retry == Retry::encrypt)
            m_controller.encryptOlderScripts();
        else
            chooseCopyFolder();
    });
    connect(m_close, &QToolButton::clicked, this, [this] { m_controller.hideOlderScriptsCard(); });
    // These signals cover the controller state that refresh() and isVisible() read. The counts
    // don't come from the controller, so they arrive through setCounts().
    for (auto signal :
         {&NativeEncryptionController::statusChanged, &NativeEncryptionController::accountChanged,
          &NativeEncryptionController::olderScriptsChanged, &NativeEncryptionController::olderScriptsCardHiddenChanged})
        connect(&m_controller, signal, this, &OlderScriptsCard::refresh);
    refresh();
}

// Being unlocked and not hidden by the user come first. After that, a state other than idle keeps
// the card up whatever the counts are: when encrypting is done and both have dropped to 0, the
// result still shows. An idle card needs a migrating account and at least one script or folder
// left. The name hides QWidget::isVisible() inside this class, so the widget's own test needs the
// QWidget:: prefix.
bool OlderScriptsCard::isVisible(const NativeEncryptionController& controller, int readable, int folders)
{
    if (!controller.status().is(NativeEncryptionController::Status::Kind::unlocked))
        return false;
    if (controller.olderScriptsCardHidden())
        return false;
    if (controller.olderScripts().kind != Kind::idle)
        return true;
    const auto& account = controller.account();
    return account && account->state == NativeEncryptionAccount::State::migrating && (readable > 0 || folders > 0);
}

QString OlderScriptsCard::countText(int count)
{
    // Only 1 takes the singular: 0 gives "0 scripts".
    return count == 1 ? olderScriptsText("1 script") : olderScriptsText("%1 scripts").arg(QString::number(count));
}

// With 3 this gives "3 scripts saved before encryption aren’t encrypted yet." With 0 the sentence
// speaks of folder names instead, as they are then what is left to encrypt.
QString OlderScriptsCard::offerLine(int readable)
{
    if (readable == 0)
        return olderScriptsText("Some folder names from before encryption aren’t encrypted yet.");
    return countText(readable) + olderScriptsText(" saved before encryption ")
        + (readable == 1 ? olderScriptsText("isn’t") : olderScriptsText("aren’t"))
        + olderScriptsText(" encrypted yet.");
}

// Returns while the dialog is still open. `then` is moved into the connection, which lives as long
// as the dialog, and is called at most once per confirmed choice.
void OlderScriptsCard::chooseFolder(QWidget* window, std::function<void(const QUrl&)> then)
{
    auto* dialog = new QFileDialog(window, olderScriptsText("Choose where to save a copy of your older scripts."),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, olderScriptsText("Save Copy Here"));
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Only a confirmed folder goes on; cancelling changes nothing.
    QObject::connect(dialog, &QFileDialog::urlsSelected, dialog, [then = std::move(then)](const QList<QUrl>& urls) {
        // The call needs exactly one folder; an empty or multiple selection is dropped.
        if (urls.size() == 1)
            then(urls.first());
    });
    dialog->open();
}

void OlderScriptsCard::setCounts(int readable, int folders)
{
    // Both counts decide whether an idle card shows, but the texts depend on readable alone.
    m_readable = readable;
    m_folders = folders;
    refresh();
}

QString OlderScriptsCard::systemImage() const
{
    return m_tile->systemImage();
}

QStringList OlderScriptsCard::lines() const
{
    QStringList shown;
    // isHidden() tells whether a line was itself hidden, so the answer doesn't depend on the card
    // being on screen.
    for (QLabel* line : {m_first, m_second})
        if (!line->isHidden())
            shown.append(line->text());
    if (!m_copyRow->isHidden())
        shown.append(m_copyNote->text());
    return shown;
}

void OlderScriptsCard::chooseCopyFolder()
{
    // The answer may come after the controller is gone, so it is watched by a QPointer. The card
    // isn't captured at all and may be deleted while the dialog is open.
    QPointer<NativeEncryptionController> controller(&m_controller);
    m_chooseFolder(QApplication::activeWindow(), [controller](const QUrl& folder) {
        if (controller)
            controller->saveOlderScriptsCopy(folder);
    });
}

// Works in two passes: the locals start with common values, the switch changes what differs for
// the state, and then every widget is set from them. Setting them all each time keeps text or
// buttons of an earlier state from lingering.
void OlderScriptsCard::refresh()
{
    const auto& state = m_controller.olderScripts();
    const QString offer = offerLine(m_readable);
    const QString unchanged = olderScriptsText("Nothing in them changes when you do.");
    // Reads "Encrypt 3 scripts" for 3 and "Encrypt Them" when only folder names are left.
    const QString encrypt =
        m_readable == 0 ? olderScriptsText("Encrypt Them") : olderScriptsText("Encrypt ") + countText(m_readable);

    m_tile->setSymbol(state.kind == Kind::done ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"));
    QString title = olderScriptsText("Encrypt your older scripts");
    QString first = offer;
    QString second = unchanged;
    QString note;
    bool progress = false;
    bool copy = false;
    bool copyEnabled = true;
    bool encryptShown = false;
    bool encryptEnabled = true;
    bool tryAgain = false;
    bool close = true;
    std::optional<QString> supportCode;
    // Set before the switch so that the text from copying is undone when that state ends.
    m_copy->setText(olderScriptsText("Download a Copy First…"));
    // Copy, encrypt and Try Again start out hidden, so a new kind has no action until its case
    // turns one on. The close button starts out shown and has to be turned off.
    switch (state.kind) {
    case Kind::idle:
        copy = encryptShown = true;
        break;
    // Both buttons stay in place but disabled, and the close button goes, so the card can't be
    // dismissed while the copy is being made.
    case Kind::copying:
        copy = encryptShown = true;
        copyEnabled = encryptEnabled = false;
        close = false;
        m_copy->setText(olderScriptsText("Saving Your Copy…"));
        break;
    // The offer and its second line stay, and a note joins them, such as "A copy of 3 scripts is
    // in “Documents”." The copy button is no longer offered.
    case Kind::copied:
        encryptShown = true;
        note = olderScriptsText("A copy of ") + countText(state.count) + olderScriptsText(" is in “") + state.folder
            + olderScriptsText("”.");
        break;
    case Kind::running:
        title = olderScriptsText("Encrypting your older scripts");
        // With 2 done out of 5 the line reads "2 of 5 done."
        first = QString::number(state.done) + olderScriptsText(" of ") + QString::number(state.total)
            + olderScriptsText(" done.");
        second = olderScriptsText("You can keep writing. If Quirewell quits, press Encrypt again to carry on.");
        progress = true;
        close = false;
        break;
    case Kind::done:
        title = olderScriptsText("Your older scripts are encrypted");
        first = olderScriptsText("Only you can read them now.");
        second.clear();
        break;
    case Kind::failed:
        // The title follows the same retry value that the Try Again button acts on.
        title = state.retry == Retry::encrypt ? olderScriptsText("Encrypting stopped")
                                              : olderScriptsText("Your copy wasn’t made");
        first = state.message;
        second.clear();
        supportCode = state.supportCode;
        tryAgain = true;
        break;
    }
    m_title->setText(title);
    m_first->setText(first);
    // The font is set before the height limit below, which is measured from it: a line spacing of
    // 17 gives 17 × 3 + 2 = 53 pixels. Both are set again in every state, so a limit left by a
    // failure is lifted afterwards.
    m_first->setFont(state.kind == Kind::running ? EncryptionScreenStyle::monospaced(m_second->font().pointSizeF())
                                                 : EncryptionScreenStyle::font(TextStyle::callout));
    // A failure's message in at most three lines.
    m_first->setMaximumHeight(state.kind == Kind::failed ? QFontMetrics(m_first->font()).lineSpacing() * 3 + 2
                                                         : QWIDGETSIZE_MAX);
    m_second->setText(second);
    m_second->setVisible(!second.isEmpty());
    m_copyNote->setText(note);
    m_copyRow->setVisible(!note.isEmpty());
    m_progress->setVisible(progress);
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // The value is capped to match: 7 done of 5 shows as 5, and 0 of 0 as an empty bar.
    m_progress->setRange(0, std::max(1, state.total));
    m_progress->setValue(std::min(state.done, std::max(1, state.total)));
    // Outside the failed state this passes an empty optional, so a code from an earlier failure
    // isn't passed on again.
    m_supportCode->setCode(supportCode, Qt::AlignLeft);
    m_copy->setVisible(copy);
    m_copy->setEnabled(copyEnabled);
    m_encrypt->setText(encrypt);
    m_encrypt->setVisible(encryptShown);
    m_encrypt->setEnabled(encryptEnabled);
    m_tryAgain->setVisible(tryAgain);
    m_close->setVisible(close);
    // The card sets its own visibility last, so a show() or hide() from outside lasts only until
    // the next refresh.
    setVisible(isVisible(m_controller, m_readable, m_folders));
}
