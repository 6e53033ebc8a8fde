/*
 * Builds the whole row once, in the constructor, from a Content value that is also kept as a copy
 * for content(). A horizontal layout holds the symbol, a column with the title above the place and
 * note, and a trailing widget chosen by isOpening. Nothing here updates the child widgets
 * afterwards, so a row with other content is a new LibraryRowLabel.
 */
#include "library/LibraryRowLabel.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentTimestampLabel.h"
#include "window/NativeScriptLocationLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

LibraryRowLabel::LibraryRowLabel(const Content& content, std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    const QColor secondary = LibraryStyle::secondary(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(12);

    auto* symbol = new QLabel(this);
    symbol->setFixedSize(28, 28);
    symbol->setAlignment(Qt::AlignCenter);
    // The symbol's side follows the title3 line height, not the 28-point box: a height of 20
    // leaves 4 points free on each side.
    const int side = QFontMetrics(LibraryStyle::font(LibraryStyle::TextStyle::title3)).height();
    symbol->setPixmap(SystemSymbol::pixmap(content.systemImage, QSize(side, side), secondary, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(content.title, this);
    // QLabel guesses the format by default, so a title such as "<b>x</b>" would lose its tags and
    // turn bold.
    title->setTextFormat(Qt::PlainText);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::body, QFont::Medium));
    if (content.isMuted)
        LibraryStyle::setTextColor(*title, secondary);
    texts->addWidget(title);
    auto* place = new QHBoxLayout;
    place->setSpacing(12);
    auto* location = new NativeScriptLocationLabel(content.storage, this);
    place->addWidget(location, 0, Qt::AlignVCenter);
    // What a screen reader says of the row after its name: the lines under the title.
    setAccessibleName(content.title);
    setAccessibleDescription(content.detail.isEmpty() ? location->text()
                                                      : location->text() + QStringLiteral(", ") + content.detail);
    if (!content.detail.isEmpty()) {
        auto* detail = new QLabel(content.detail, this);
        detail->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        LibraryStyle::setTextColor(*detail, LibraryStyle::tertiary(*this));
        place->addWidget(detail, 0, Qt::AlignVCenter);
    }
    place->addStretch();
    texts->addLayout(place);
    // The stretch factor of 1 hands spare width to the texts, which keeps the trailing widget at
    // the row's end.
    row->addLayout(texts, 1);

    // Just one of m_progress and m_timestamp is set; the other stays null, which showsProgress()
    // and timestamp() rely on.
    if (content.isOpening) {
        m_progress = LibraryStyle::makeProgressIndicator(this);
        row->addWidget(m_progress, 0, Qt::AlignVCenter);
    } else {
        m_timestamp = new LocalDocumentTimestampLabel(content.modifiedAt, std::move(clock), this);
        LibraryStyle::setTextColor(*m_timestamp, secondary);
        row->addWidget(m_timestamp, 0, Qt::AlignVCenter);
    }

    // Clicks anywhere on the row, between the texts too, belong to the list that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
