/*
 * Builds the shared pieces of the encryption screens out of labels, layouts and a little custom
 * painting. The composite controls create their child widgets once in the constructor, with
 * EncryptionSymbol supplying the icons; the header and the error text can then be given new words
 * in place. Colours put into labels and pixmaps are computed at construction, whereas the box and
 * the pressed row compute theirs while painting. The two functions at the end prepare a screen's
 * outer layout and a busy indicator for the caller to fill in or show.
 */
#include "crypto_screens/EncryptionScreenControls.h"

#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/SupportCodeLine.h"
#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"
#include "window/ButtonKeys.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

using EncryptionScreenStyle::TextStyle;

namespace {

// Symbols are drawn a little larger than the point size of the text they stand beside, as the
// system's symbol images are.
int symbolPixels(int points)
{
    // Adding 0.5 before the cut to int rounds to the nearest pixel: 38 points give 43.7 and so 44,
    // 15 points give 17.25 and so 17.
    return int(points * 1.15 + 0.5);
}

} // namespace

// --- EncryptionSymbol ---

EncryptionSymbol::EncryptionSymbol(const QString& systemImage, int points, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , m_points(points)
{
    setAlignment(Qt::AlignCenter);
    setAccessibleName({});
    setSymbol(systemImage, color);
}

void EncryptionSymbol::setSymbol(const QString& systemImage, const QColor& color)
{
    m_systemImage = systemImage;
    const int side = symbolPixels(m_points);
    // The side is in logical pixels, and the device pixel ratio of this moment sets the
    // resolution, so the symbol is sharp on a dense screen. Colour and ratio are fixed into the
    // pixmap; a change of either needs another call.
    setPixmap(SystemSymbol::pixmap(systemImage, QSize(side, side), color, devicePixelRatioF()));
    // A layout may give the symbol more room, in which it is centred, but does not squeeze it
    // below its pixmap.
    setMinimumSize(side, side);
}

// --- EncryptionSheetHeader ---

EncryptionSheetHeader::EncryptionSheetHeader(const QString& systemImage, const QString& title, const QString& message,
                                             QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_symbol = new EncryptionSymbol(systemImage, 38, EncryptionScreenStyle::accent(*this), this);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_title = EncryptionScreenStyle::wrappingLabel(title, this);
    m_title->setFont(EncryptionScreenStyle::font(TextStyle::title2, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_title);
    m_message = EncryptionScreenStyle::wrappingLabel(message, this);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setMaximumWidth(440);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    EncryptionScreenStyle::setTextColor(*m_message, EncryptionScreenStyle::secondary(*this));
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    // Grows to its maximum before the spacers, which have no stretch, get a share; they then keep
    // it in the middle.
    centred->addWidget(m_message, 100);
    centred->addStretch();
    texts->addLayout(centred);
    layout->addLayout(texts);
}

void EncryptionSheetHeader::setTexts(const QString& title, const QString& message)
{
    m_title->setText(title);
    m_message->setText(message);
}

// --- EncryptionChoiceRow ---

EncryptionChoiceRow::EncryptionChoiceRow(const QString& systemImage, const QString& title, const QString& detail,
                                         QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* symbol = new EncryptionSymbol(systemImage, 15, EncryptionScreenStyle::secondary(*this), this);
    // A 15-point symbol is 17 pixels wide. The fixed 20 makes the texts of stacked rows start at
    // the same place, 20 + 12 = 32 from the edge, whatever symbol a row carries.
    symbol->setFixedWidth(20);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setFont(EncryptionScreenStyle::font(TextStyle::headline));
    texts->addWidget(m_title);
    auto* detailLabel = EncryptionScreenStyle::wrappingLabel(detail, this);
    detailLabel->setFont(EncryptionScreenStyle::font(TextStyle::callout));
    EncryptionScreenStyle::setTextColor(*detailLabel, EncryptionScreenStyle::secondary(*this));
    texts->addWidget(detailLabel);
    layout->addLayout(texts, 1);
}

// --- EncryptionOptionButton ---

EncryptionOptionButton::EncryptionOptionButton(const QString& systemImage, const QString& title, const QString& detail,
                                               std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    // This text is not painted, since paintEvent draws no label; what the user sees is m_title,
    // set from the same argument. Changing one later does not change the other.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A button of its own making answers Space alone; Return and Enter work it as they do the window's buttons.
    ButtonKeys::takeKeyboard(*this);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* symbol = new EncryptionSymbol(systemImage, 15, EncryptionScreenStyle::secondary(*this), content);
    symbol->setFixedSize(28, 28);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, content);
    m_title->setFont(EncryptionScreenStyle::font(TextStyle::body, QFont::Medium));
    texts->addWidget(m_title);
    auto* detailLabel = EncryptionScreenStyle::wrappingLabel(detail, content);
    detailLabel->setFont(EncryptionScreenStyle::font(TextStyle::callout));
    EncryptionScreenStyle::setTextColor(*detailLabel, EncryptionScreenStyle::secondary(*this));
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    row->addStretch();
    auto* chevron =
        new EncryptionSymbol(QStringLiteral("chevron.right"), 10, EncryptionScreenStyle::tertiary(*this), content);
    row->addWidget(chevron, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row goes under the button before the loop below, because findChildren returns the
    // descendants present at that moment; a child added later would take the clicks itself.
    layout->addWidget(new InspectorRow(content, this));
    // The labels take no clicks, so the whole row, padding and spacer included, is the button.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // An empty std::function throws when called, so without an action the click is left
    // unconnected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void EncryptionOptionButton::paintEvent(QPaintEvent*)
{
    // QAbstractButton leaves painting to its subclass. The child widgets paint after their parent,
    // so the pressed tint lies behind the symbol and the texts.
    QPainter painter(this);
    if (isDown()) {
        QColor pressed = EncryptionScreenStyle::secondary(*this);
        pressed.setAlphaF(0.08f);
        painter.fillRect(rect(), pressed);
    }
    // The row Tab reached shows it, as the window's own buttons do.
    ButtonKeys::paintFocusRing(painter, *this, rect(), 6);
}

// --- EncryptionErrorText ---

EncryptionErrorText::EncryptionErrorText(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addStretch();
    const QColor red = EncryptionScreenStyle::red(*this);
    line->addWidget(new EncryptionSymbol(QStringLiteral("exclamationmark.circle"), 12, red, this), 0, Qt::AlignTop);
    m_message = EncryptionScreenStyle::wrappingLabel({}, this);
    m_message->setFont(EncryptionScreenStyle::font(TextStyle::callout));
    m_message->setAlignment(Qt::AlignHCenter);
    EncryptionScreenStyle::setTextColor(*m_message, red);
    line->addWidget(m_message, 1);
    line->addStretch();
    layout->addLayout(line);
    m_supportCode = new SupportCodeLine(this);
    layout->addWidget(m_supportCode);
    // Hidden until setError brings a message, so a screen can lay it out in advance without
    // leaving a gap.
    hide();
}

void EncryptionErrorText::setError(const std::optional<QString>& message, const std::optional<QString>& supportCode)
{
    m_message->setText(message.value_or(QString()));
    // As wide as its text on one line, or the room there is: the symbol stays beside the text.
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A text 300 wide gets a limit of 304 and the spacers take the rest, which centres symbol and
    // text as a pair. The measure uses the label's own font, so the text is set before this and a
    // change of font would need a new call.
    m_message->setMaximumWidth(m_message->fontMetrics().horizontalAdvance(m_message->text()) + 4);
    // Without a message the code is dropped as well, so a code does not stand alone.
    m_supportCode->setCode(message ? supportCode : std::nullopt, Qt::AlignHCenter);
    // Presence decides, not content: an empty string still counts as a message and shows the
    // control.
    setVisible(message.has_value());
}

QString EncryptionErrorText::message() const
{
    // The label is the one place the message is kept, so this is empty before the first error and
    // after one is cleared.
    return m_message->text();
}

// --- EncryptionBox ---

EncryptionBox::EncryptionBox(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void EncryptionBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Computed at each paint, so the box follows the palette in force.
    painter.fillPath(shape, EncryptionScreenStyle::boxFill(*this));
}

// --- Screen frame ---

QVBoxLayout* makeEncryptionScreenFrame(QWidget& screen, int spacing)
{
    // Installs itself as the screen's layout at once. A widget holds one layout, so this is called
    // once, on a screen that has none yet.
    auto* layout = new QVBoxLayout(&screen);
    const int padding = EncryptionScreenStyle::screenPadding;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    // The width is fixed and the height left to the layout; the padding leaves 540 - 56 = 484
    // points for the content.
    screen.setFixedWidth(EncryptionScreenStyle::screenWidth);
    screen.setAutoFillBackground(true);
    screen.setBackgroundRole(QPalette::Window);
    return layout;
}

QProgressBar* makeSmallProgress(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    // A range from 0 to 0 is how Qt is told to draw a busy bar with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(40, 8);
    // The bar has no text, so this name is what a screen reader can announce.
    progress->setAccessibleName(QCoreApplication::translate("EncryptionScreen", "In progress"));
    // Starts hidden; the caller shows it when work begins.
    progress->hide();
    return progress;
}
