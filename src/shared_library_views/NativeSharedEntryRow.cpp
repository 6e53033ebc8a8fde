/*
 * Lays out one shared script as a list row, from the look the library model derives from its
 * entry. The constructor does the whole job and keeps the symbol, detail texts and kind of
 * trailing item for the getters. The class has no setters, so a changed entry takes a new row.
 * Title and later details use a label that can shrink to an ellipsis, which lets the row become
 * narrower than its texts.
 */
#include "shared_library_views/NativeSharedEntryRow.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentTimestampLabel.h"
#include "platform/NativeSystemClock.h"
#include "shared_library/NativeSharedLibraryModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The 7-point unread dot in the accent colour.
class UnreadDot final : public QWidget {
public:
    explicit UnreadDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
        // The dot is only painted, so this name is what tells a screen reader about it.
        setAccessibleName(QStringLiteral("1 new"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An outline would reach past the 7 by 7 rectangle and be cut off at the widget's edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(rect());
    }
};

// A text on one line that, given less than its width, ends in an ellipsis instead of widening the row.
class OneLineLabel final : public QLabel {
public:
    OneLineLabel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        // QLabel otherwise guesses the format, and a title that looks like markup would be shown
        // as rich text.
        setTextFormat(Qt::PlainText);
    }

    // For a single line QLabel asks for the full text width as its minimum, and the layout would
    // not go below it. Here the minimum is the width of the ellipsis alone; the height stays
    // QLabel's.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // The text is shortened only for drawing, anew for the current width, so text() keeps the
        // full string and the label shows more again when it grows.
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
    }
};

// Made on first use and then shared by the rows that are given no clock of their own.
std::shared_ptr<NativeSharedClock> systemClock()
{
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    return clock;
}

// The parent must not be null: its device pixel ratio sets the resolution of the pixmap, once,
// when the label is made.
QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(SystemSymbol::pixmap(name, QSize(size, size), color, parent->devicePixelRatioF()));
    return label;
}

} // namespace

NativeSharedEntryRow::NativeSharedEntryRow(const NativeSharedLibraryEntry& entry, bool opening,
                                           const std::optional<QString>& folderLabel, std::function<void()> onRestore,
                                           std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
{
    const NativeSharedLibraryModel::RowLook look = NativeSharedLibraryModel::rowLook(entry, folderLabel);
    m_symbol = look.symbol;
    // A row is often the content of a button, whose roles its children would inherit: their text would be
    // drawn in the button's text colour, not in the colours set on them below.
    setBackgroundRole(QPalette::Window);
    const QColor secondary = LibraryStyle::secondary(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);

    auto* symbol = symbolLabel(m_symbol, 20, secondary, this);
    // The fixed box is wider than the 20-point symbol, so titles start at the same place in each
    // row whatever the symbol's shape.
    symbol->setFixedSize(28, 28);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = new OneLineLabel(look.title, this);
    // The list names the row by it for screen readers.
    setAccessibleName(look.title);
    m_title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::body, QFont::Medium));
    if (look.muted)
        LibraryStyle::setTextColor(*m_title, secondary);
    titleLine->addWidget(m_title);
    if (look.unread) {
        // Created only for an unread entry; showsUnread() goes by whether this pointer is set.
        m_unread = new UnreadDot(this);
        titleLine->addWidget(m_unread, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width; otherwise the title label would grow and push the dot away from
    // the text.
    titleLine->addStretch();
    column->addLayout(titleLine);

    auto* detailLine = new QHBoxLayout;
    detailLine->setSpacing(14);
    for (const NativeSharedLibraryModel::RowLook::Detail& detail : look.details) {
        if (!detail.symbol.isEmpty()) {
            detailLine->addWidget(symbolLabel(detail.symbol, 12, secondary, this));
            // Takes back 10 of the layout's 14 points, leaving 4 between a symbol and its own
            // text, while separate details stay 14 apart.
            detailLine->addSpacing(-10);
        }
        // The first item (status or counts, short) keeps its width; who shared it and the folder give way.
        QLabel* label = m_details.isEmpty() ? new QLabel(detail.text, this) : new OneLineLabel(detail.text, this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        LibraryStyle::setTextColor(*label, secondary);
        detailLine->addWidget(label);
        // Appended after the label is chosen, because an empty list is what marks the first detail
        // above.
        m_details.append(detail.text);
    }
    detailLine->addStretch();
    column->addLayout(detailLine);
    row->addLayout(column, 1);

    // There is one trailing item, chosen in this order: a restore action wins over the progress
    // bar even while the script is opening, and the time appears when neither applies.
    if (onRestore) {
        m_restore = new QPushButton(QStringLiteral("Restore"), this);
        m_restore->setObjectName(QStringLiteral("restoreButton"));
        m_restore->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        connect(m_restore, &QPushButton::clicked, this, std::move(onRestore));
        row->addWidget(m_restore, 0, Qt::AlignVCenter);
        m_trailing = QStringLiteral("restore");
    } else if (opening) {
        auto* progress = new QProgressBar(this);
        // An empty range makes the bar a busy indicator, as the progress of an opening is not
        // known here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(60, 10);
        row->addWidget(progress, 0, Qt::AlignVCenter);
        m_trailing = QStringLiteral("progress");
    } else {
        auto* time = new LocalDocumentTimestampLabel(look.changedAt, clock ? clock : systemClock(), this);
        time->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        LibraryStyle::setTextColor(*time, secondary);
        row->addWidget(time, 0, Qt::AlignVCenter);
        m_trailing = QStringLiteral("time");
    }
}

// Gives the full title, even while the label draws it shortened.
QString NativeSharedEntryRow::title() const
{
    return m_title->text();
}
