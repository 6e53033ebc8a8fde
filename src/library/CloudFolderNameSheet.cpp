/*
 * Asks for a folder name and submits it asynchronously, for both creating and renaming. Each edit
 * passes through nameEdited(), which limits the length, clears the old message and updates the
 * save button. save() marks the sheet as busy and starts runSave(), which awaits the submit
 * function and then either calls m_onClose or shows the failure and allows another try. The name
 * lives in the field alone, and canSave() combines its validity with m_isSaving, so the button
 * must be refreshed whenever either changes.
 */
#include "library/CloudFolderNameSheet.h"

#include "cloud/library/CloudFolderName.h"
#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// Counted in user-perceived characters, not UTF-16 units, so an emoji built from several code
// points counts as one and is not cut in half.
constexpr int maximumCharacters = 64;

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() != -1) {
        // With exactly `count` characters the last boundary is the end of the text, so the result
        // equals the input; shorter or empty text leaves the loop and is returned whole.
        if (++characters == count)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

CloudFolderNameSheet::CloudFolderNameSheet(Mode mode, const QString& name, Submit submit, std::function<void()> onClose,
                                           QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_submit(std::move(submit))
    , m_onClose(std::move(onClose))
{
    const bool creates = mode == Mode::create;
    setWindowTitle(creates ? QStringLiteral("New Folder") : QStringLiteral("Rename Folder"));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(32);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setPixmap(SystemSymbol::pixmap(creates ? QStringLiteral("folder.badge.plus") : QStringLiteral("folder"),
                                           QSize(26, 26), LibraryStyle::accent(*this), devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    header->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title3, QFont::DemiBold));
    texts->addWidget(title);
    auto* note = new QLabel(
        QStringLiteral("Only you can read its name. It\u2019s encrypted on this computer before it\u2019s saved."),
        this);
    note->setWordWrap(true);
    LibraryStyle::setTextColor(*note, LibraryStyle::secondary(*this));
    texts->addWidget(note);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Folder name"));
    m_field->setAccessibleName(QStringLiteral("Folder name"));
    fieldColumn->addWidget(m_field);
    m_messageRow = new QWidget(this);
    auto* messageLine = new QHBoxLayout(m_messageRow);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(4);
    auto* warning = new QLabel(m_messageRow);
    const QColor red(Qt::red);
    warning->setPixmap(
        SystemSymbol::pixmap(QStringLiteral("exclamationmark.circle"), QSize(13, 13), red, devicePixelRatioF()));
    messageLine->addWidget(warning, 0, Qt::AlignTop);
    m_messageText = new QLabel(m_messageRow);
    m_messageText->setTextFormat(Qt::PlainText);
    m_messageText->setWordWrap(true);
    LibraryStyle::setTextColor(*m_messageText, red);
    messageLine->addWidget(m_messageText, 1);
    // Hidden until setMessage() has something to show, so the sheet opens without an empty gap
    // under the field.
    m_messageRow->hide();
    fieldColumn->addWidget(m_messageRow);
    column->addLayout(fieldColumn);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_progress = LibraryStyle::makeProgressIndicator(this);
    m_progress->hide();
    buttons->addWidget(m_progress);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Return from pressing "Cancel" when that button has the focus.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(creates ? QStringLiteral("Create") : QStringLiteral("Rename"), this);
    m_save->setDefault(true);
    LibraryStyle::makeProminent(*m_save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The start name is set before textChanged is connected, so nameEdited() does not run for it.
    // That is why the name is shortened here and the save button gets its first state by hand at
    // the end.
    m_field->setText(firstCharacters(name, maximumCharacters));
    connect(m_field, &QLineEdit::textChanged, this, &CloudFolderNameSheet::nameEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &CloudFolderNameSheet::save);
    connect(m_cancel, &QPushButton::clicked, this, &CloudFolderNameSheet::reject);
    connect(m_save, &QPushButton::clicked, this, &CloudFolderNameSheet::save);
    m_save->setEnabled(canSave());
}

QString CloudFolderNameSheet::name() const
{
    return m_field->text();
}

bool CloudFolderNameSheet::canSave() const
{
    return CloudFolderName::valid(name()).has_value() && !m_isSaving;
}

// Focus is given at each showing, so typing goes straight into the name.
void CloudFolderNameSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void CloudFolderNameSheet::nameEdited(const QString& text)
{
    const QString kept = firstCharacters(text, maximumCharacters);
    if (kept != text) {
        // setText() moves the cursor to the end, so its position is taken beforehand. It is
        // bounded by the shortened length: after a paste that leaves it at 70 in plain letters, it
        // becomes 64.
        const int cursor = std::min(m_field->cursorPosition(), int(kept.size()));
        // This emits textChanged again and re-enters nameEdited(). The nested call finds the text
        // already within the limit, so the recursion stops after one level.
        m_field->setText(kept);
        m_field->setCursorPosition(cursor);
    }
    // A message describes the name that was last submitted, so it goes as soon as the name
    // changes.
    setMessage(std::nullopt);
    m_save->setEnabled(canSave());
}

void CloudFolderNameSheet::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_messageText->setText(m_message.value_or(QString()));
    m_messageRow->setVisible(m_message.has_value());
    // The width is fixed, so showing, hiding or wrapping the message changes the height the sheet
    // needs.
    adjustSize();
}

// The field and "Cancel" stay usable while saving. Edits made then cannot enable the save button,
// because canSave() also tests m_isSaving.
void CloudFolderNameSheet::setSaving(bool saving)
{
    m_isSaving = saving;
    m_progress->setVisible(saving);
    m_save->setEnabled(canSave());
}

void CloudFolderNameSheet::save()
{
    // Return in the field can arrive twice, through returnPressed and through the default button.
    // As m_isSaving is set before the submit starts, the second arrival ends here while the first
    // is still running.
    if (!canSave())
        return;
    setSaving(true);
    setMessage(std::nullopt);
    // A QCoro task starts at once and continues when the returned object is dropped, so save()
    // returns while the work goes on.
    runSave(name());
}

// The name is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle after the first suspension.
QCoro::Task<void> CloudFolderNameSheet::runSave(QString name)
{
    // Taken before the await, since the sheet may be destroyed while suspended and its members
    // must not be touched on resuming until this has been checked.
    QPointer<CloudFolderNameSheet> self(this);
    const CloudFolderChange change = co_await m_submit(std::move(name));
    // Cancelled meanwhile: the operation's effect stands, its outcome shows nowhere.
    if (!self)
        co_return;
    setSaving(false);
    // Either kind counts as success, whichever mode the sheet is in. On failure the sheet stays
    // open with the typed name, and setSaving(false) above has already made the button available
    // again for a valid name.
    if (change.kind == CloudFolderChange::Kind::created || change.kind == CloudFolderChange::Kind::done) {
        if (m_onClose)
            m_onClose();
    } else {
        setMessage(change.message());
    }
    Q_EMIT saveFinished();
}

// "Cancel", Escape and the window's close button all end up here, so the presenter hears of each.
// Closing does not stop a submit that is already running.
void CloudFolderNameSheet::reject()
{
    if (m_onClose)
        m_onClose();
    QDialog::reject();
}
