/*
 * Builds one row of the cloud list in a single pass: a symbol, a title above a line of details,
 * and at the end a modified time or a progress indicator. The static functions turn the row's
 * content into its symbol and texts, and the constructor lays them out. Apart from the timestamp
 * nothing is refreshed in place, so a new title, folder or opening state needs a new label. Some
 * parts exist for some rows only, so the accessors for the folder, the mark and the timestamp can
 * return null.
 */
#include "library/CloudLibraryRowLabel.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentTimestampLabel.h"
#include "platform/PluralText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

using Kind = CloudLibraryRow::Content::Kind;

// A caption label with a leading symbol, in the secondary colour.
QWidget* captionWithSymbol(const QString& symbol, const QString& text, QLabel** label, QWidget* parent)
{
    // The returned box is a child of `parent` and owns the text label; `label` only hands the
    // caller a pointer to it for later access.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont caption = LibraryStyle::font(LibraryStyle::TextStyle::caption);
    // The symbol is a square as tall as a line of the caption font, so it follows the font: a
    // height of 15 gives a symbol of 15 by 15.
    const int side = QFontMetrics(caption).height();
    auto* image = new QLabel(box);
    image->setPixmap(SystemSymbol::pixmap(symbol, QSize(side, side), LibraryStyle::secondary(*parent),
                                          parent->devicePixelRatioF()));
    row->addWidget(image);
    *label = new QLabel(text, box);
    (*label)->setTextFormat(Qt::PlainText);
    (*label)->setFont(caption);
    LibraryStyle::setTextColor(**label, LibraryStyle::secondary(*parent));
    row->addWidget(*label);
    return box;
}

QString secondLineSymbol(Kind kind)
{
    switch (kind) {
    case Kind::readable:
        return QStringLiteral("icloud");
    case Kind::locked:
        return QStringLiteral("lock");
    case Kind::unreadable:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::needsUpdate:
        return QStringLiteral("arrow.down.circle");
    }
    // Reached only by a value outside the enum. Without a default case, a compiler that checks
    // switches can warn here when a kind is added.
    return {};
}

} // namespace

// An unreadable row shares the locked document symbol; its texts and its second line's symbol tell
// the two apart.
QString CloudLibraryRowLabel::symbol(Kind kind)
{
    // A newer client's row is not locked: its copy here opens.
    return kind == Kind::readable || kind == Kind::needsUpdate ? QStringLiteral("doc.text") : QStringLiteral("lock.doc");
}

// A readable title is shown as it stands, even when empty; the "Untitled" fallback applies to
// needsUpdate alone.
QString CloudLibraryRowLabel::firstLine(const CloudLibraryRow::Content& content)
{
    switch (content.kind) {
    case Kind::readable:
        return content.title;
    case Kind::unreadable:
        return QStringLiteral("Can't be opened");
    case Kind::needsUpdate:
        return content.title.isEmpty() ? QStringLiteral("Untitled") : content.title;
    case Kind::locked:
        break;
    }
    return QStringLiteral("Locked");
}

// The page and word counts are read for a readable script only; the other kinds have a fixed text,
// whatever counts they carry.
QString CloudLibraryRowLabel::secondLine(const CloudLibraryRow::Content& content)
{
    switch (content.kind) {
    case Kind::readable:
        // Pages first: "12 pages, 3400 words", each count in its own plural form.
        return PluralText::count("%n page(s)", content.pages) + u", " + PluralText::count("%n word(s)", content.words);
    case Kind::locked:
        return QStringLiteral("Unlock to see this script");
    case Kind::unreadable:
        return QStringLiteral("This copy wasn't encrypted with your current key");
    case Kind::needsUpdate:
        // Its copy on this computer opens; only syncing waits for the update.
        return QStringLiteral("Update Quirewell to sync");
    }
    return {};
}

CloudLibraryRowLabel::CloudLibraryRowLabel(const Content& content, std::shared_ptr<NativeSharedClock> clock,
                                           const std::function<QWidget*(QWidget*)>& notEncryptedYet, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    const CloudLibraryRow::Content& rowContent = content.row.content;
    const QColor secondary = LibraryStyle::secondary(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(12);

    auto* image = new QLabel(this);
    // The fixed box is the same for every kind, so titles start at the same place from row to row
    // whichever symbol is drawn inside it.
    image->setFixedSize(28, 28);
    image->setAlignment(Qt::AlignCenter);
    const int side = QFontMetrics(LibraryStyle::font(LibraryStyle::TextStyle::title3)).height();
    image->setPixmap(SystemSymbol::pixmap(symbol(rowContent.kind), QSize(side, side), secondary, devicePixelRatioF()));
    row->addWidget(image, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(firstLine(rowContent), this);
    // The title is the writer's own text: as plain text, markup in it shows as typed and is not
    // interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::body, QFont::Medium));
    if (!rowContent.isReadable())
        LibraryStyle::setTextColor(*m_title, secondary);
    texts->addWidget(m_title);
    auto* details = new QHBoxLayout;
    details->setSpacing(14);
    details->addWidget(captionWithSymbol(secondLineSymbol(rowContent.kind), secondLine(rowContent), &m_detail, this));
    // Both extras need a readable row. For any other kind m_folder and m_notEncrypted stay null,
    // even when the content names a folder or asks for the mark.
    if (rowContent.isReadable()) {
        if (content.folder)
            details->addWidget(captionWithSymbol(QStringLiteral("folder"), *content.folder, &m_folder, this));
        if (content.marksNotEncrypted && notEncryptedYet) {
            // The result is used at once, so a maker that is set must return a widget.
            m_notEncrypted = notEncryptedYet(this);
            m_notEncrypted->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
            LibraryStyle::setTextColor(*m_notEncrypted, secondary);
            details->addWidget(m_notEncrypted);
        }
    }
    details->addStretch();
    texts->addLayout(details);
    row->addLayout(texts, 1);

    // Exactly one of m_progress and m_timestamp is made, and showsProgress() answers by looking at
    // the first. The clock is handed on only to a timestamp; an opening row does not keep it.
    if (content.isOpening) {
        m_progress = LibraryStyle::makeProgressIndicator(this);
        row->addWidget(m_progress, 0, Qt::AlignVCenter);
    } else {
        m_timestamp = new LocalDocumentTimestampLabel(content.row.document.updatedAt, std::move(clock), this);
        LibraryStyle::setTextColor(*m_timestamp, secondary);
        row->addWidget(m_timestamp, 0, Qt::AlignVCenter);
    }
    // The list that holds the row takes its clicks, anywhere on it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
