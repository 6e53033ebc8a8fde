/*
 * Shows the steps of an update in one dialog whose widgets are reused from step to step. Each show
 * method except the progress one calls present() to set the texts, hide the optional parts and
 * replace the buttons, then turns on the parts it needs and ends with reveal(). A button click
 * runs through answer() and closing the dialog through reject(). Both clear m_onClose and hide the
 * window before calling out, so a callback may put up the next content at once.
 */
#include "app/NativeUpdateWindow.h"

#include "app/NativeUpdateFeed.h"
#include "platform/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

NativeUpdateWindow::NativeUpdateWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Software Update"));
    setObjectName(QStringLiteral("updateWindow"));
    setModal(false);
    setMinimumWidth(460);
    resize(500, 200);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("updateHeading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    m_heading->setFont(headingFont);
    m_heading->setWordWrap(true);
    // A QLabel guesses the format by default; plain text keeps markup in a message from being
    // rendered.
    m_heading->setTextFormat(Qt::PlainText);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("updateMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_notes->setReadOnly(true);
    m_notes->setMinimumHeight(120);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateProgress"));

    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("updatePath"));
    m_path->setWordWrap(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setTextFormat(Qt::PlainText);

    m_buttons = new QHBoxLayout;
    // The stretch stays item 0 and pushes the buttons to the right; present() counts on it when it
    // removes items from index 1 on.
    m_buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_message);
    layout->addWidget(m_notes);
    layout->addWidget(m_progress);
    layout->addWidget(m_path);
    layout->addLayout(m_buttons);
}

NativeUpdateWindow::~NativeUpdateWindow() = default;

void NativeUpdateWindow::showUpdateFound(const NativeUpdateFeed& update, const QString& currentVersion,
                                         std::function<void(Choice)> answer)
{
    // Both buttons and the close action share this one callable, and whichever comes first uses up
    // the content.
    auto reply = std::make_shared<std::function<void(Choice)>>(std::move(answer));
    present(QStringLiteral("A new version of Quirewell is available"),
            QStringLiteral("Quirewell %1 is available; you have %2. Would you like to download it now?")
                .arg(update.version, currentVersion),
            {{QStringLiteral("Not Now"), [reply] { (*reply)(Choice::notNow); }, false},
             {QStringLiteral("Download"), [reply] { (*reply)(Choice::download); }, true}},
            [reply] { (*reply)(Choice::notNow); });
    // Has to follow present(), which hides the notes, the progress bar and the path.
    m_notes->setPlainText(update.notes);
    m_notes->setVisible(!update.notes.isEmpty());
    reveal();
}

void NativeUpdateWindow::showDownloading(const NativeUpdateFeed& update, std::function<void()> cancel)
{
    present(QStringLiteral("Downloading Quirewell %1…").arg(update.version), QString(),
            {{QStringLiteral("Cancel"), cancel, false}}, cancel);
    // QProgressBar counts in int. The cap of 536870912 bytes fits, so the cast cannot overflow.
    m_progress->setRange(0, int(qMin<qint64>(update.packageLength, NativeUpdateFeed::maxPackageLength)));
    m_progress->setValue(0);
    m_progress->setVisible(true);
    reveal();
}

void NativeUpdateWindow::showDownloadProgress(qint64 received, qint64 total)
{
    // A total of 0 makes the range 0 to 0, which QProgressBar shows as a busy indicator. The value
    // below is held within the range, since setValue() ignores one outside it.
    m_progress->setRange(0, int(qMin<qint64>(total, NativeUpdateFeed::maxPackageLength)));
    m_progress->setValue(int(qBound(qint64(0), received, qint64(m_progress->maximum()))));
}

void NativeUpdateWindow::showUpToDate(const QString& currentVersion, std::function<void()> done)
{
    present(QStringLiteral("You’re up to date"),
            QStringLiteral("Quirewell %1 is the newest version available.").arg(currentVersion),
            {{QStringLiteral("OK"), done, true}}, done);
    reveal();
}

void NativeUpdateWindow::showDownloaded(const NativeUpdateFeed& update, const QString& path, std::function<void()> done)
{
    present(QStringLiteral("Quirewell %1 has been downloaded").arg(update.version),
            QStringLiteral("Its signature has been verified. Installing updates from within Quirewell is not "
                           "available on this computer: install the package yourself. It was saved as:"),
            {{QStringLiteral("OK"), done, true}}, done);
    m_path->setText(path);
    m_path->setVisible(true);
    reveal();
}

void NativeUpdateWindow::showFailure(const QString& message, std::function<void()> done)
{
    present(QStringLiteral("Update failed"), message, {{QStringLiteral("OK"), done, true}}, done);
    reveal();
}

void NativeUpdateWindow::present(const QString& heading, const QString& message, const QList<Button>& buttons,
                                 std::function<void()> onClose)
{
    // The close action of the content being replaced is dropped here without being called.
    m_onClose = std::move(onClose);
    m_heading->setText(heading);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_notes->hide();
    m_progress->hide();
    m_path->hide();
    while (m_buttons->count() > 1) {
        // Later: the button being clicked may be the one that brought this content.
        QLayoutItem* item = m_buttons->takeAt(1);
        // Hidden right away because deleteLater() waits for the event loop. Deleting the layout
        // item does not delete its widget.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const Button& button : buttons) {
        auto* push = new QPushButton(button.title, this);
        push->setDefault(button.isDefault);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press "Cancel" or "Not Now".
        push->setAutoDefault(button.isDefault);
        connect(push, &QPushButton::clicked, this, [this, action = button.action] { answer(action); });
        m_buttons->addWidget(push);
        // A child added to a window already shown stays hidden until shown itself.
        push->show();
    }
}

void NativeUpdateWindow::reveal()
{
    // The height follows the content; the width stays the window's own.
    layout()->activate();
    const int windowWidth = qMax(width(), minimumWidth());
    // The wrapped labels need more height the narrower the window is, so the height is asked for
    // at the width just chosen.
    resize(windowWidth,
           layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(windowWidth)
                                         : layout()->totalSizeHint().height());
    WindowPlacement::bringForward(*this);
}

// `action` refers to the copy held by the clicked button's connection. It stays valid while the
// action replaces the content, because present() deletes old buttons later.
void NativeUpdateWindow::answer(const std::function<void()>& action)
{
    // The answer may show new content at once (a download starting); this content is over either way.
    m_onClose = {};
    hide();
    if (action)
        action();
}

// Escape and the window's close button both arrive here. The action is taken out first, so a
// second reject() finds nothing to call, and it runs after QDialog::reject(), so a window it shows
// again is not hidden afterwards.
void NativeUpdateWindow::reject()
{
    std::function<void()> onClose = std::exchange(m_onClose, {});
    QDialog::reject();
    if (onClose)
        onClose();
}
