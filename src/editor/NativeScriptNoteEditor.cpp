/*
 * Builds the fixed-size note form from rows of Qt widgets and keeps them in step with a private
 * copy of the note. Edits to the title, body and type run through signal handlers that compare the
 * widget with the copy, store what differs and call the shared commit step, which stamps the time,
 * refreshes the date label and hands the whole note to the change callback. A colour choice takes
 * its own path, repainting the tinted controls before it commits. Delete and the two step buttons
 * leave the note alone and only call their callbacks.
 */
#include "editor/NativeScriptNoteEditor.h"

#include "editor/ScreenplayScriptNoteLayer.h"
#include "icons/SystemSymbol.h"
#include "platform/Iso8601.h"
#include "platform/UserName.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Draws a filled circle for a button or menu icon. The pixmap has twice the pixels in each
// direction and a device pixel ratio of 2, so the painter still works in logical units: a diameter
// of 10 gives a 20 by 20 pixel image whose ellipse is drawn at 0 to 10.
QIcon swatch(const QColor& color, int diameter)
{
    QPixmap pixmap(diameter * 2, diameter * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return QIcon(pixmap);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(u"color: palette(mid);"_s);
    return line;
}

QToolButton* symbolButton(const QString& symbol, const QColor& color, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(SystemSymbol::pixmap(symbol, QSize(size, size), color, 2)));
    button->setIconSize(QSize(size, size));
    return button;
}

} // namespace

// The list is built once and lives until the program ends, so callers may keep the reference. The
// first entry stores an empty value, which is how a note without a type finds its label.
const QList<std::pair<QString, QString>>& NativeScriptNoteEditor::typeOptions()
{
    static const QList<std::pair<QString, QString>> options = {{u"None"_s, QString()},
                                                               {u"Important"_s, u"Important"_s},
                                                               {u"Information"_s, u"Information"_s},
                                                               {u"Suggestion"_s, u"Suggestion"_s}};
    return options;
}

// The widgets are filled from the note first and their change signals are connected last, so
// seeding the form never counts as an edit and reports nothing. An empty `now` is replaced by the
// system's UTC clock, which lets commit() call m_now without a check; the other callbacks may stay
// empty and are tested before each call.
NativeScriptNoteEditor::NativeScriptNoteEditor(ScreenplayScriptNote note,
                                               std::function<void(const ScreenplayScriptNote&)> onChange,
                                               std::function<void()> onDelete, std::function<void(int)> onNavigate,
                                               std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , m_note(std::move(note))
    , m_onChange(std::move(onChange))
    , m_onDelete(std::move(onDelete))
    , m_onNavigate(std::move(onNavigate))
    , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
{
    setFixedSize(formSize);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Author and date.
    auto* authorRow = new QWidget(this);
    authorRow->setFixedHeight(38);
    auto* author = new QHBoxLayout(authorRow);
    author->setContentsMargins(14, 0, 14, 0);
    auto* name = new QLabel(authorText(), authorRow);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    name->setForegroundRole(QPalette::PlaceholderText);
    m_date = new QLabel(dateLabel(), authorRow);
    m_date->setForegroundRole(QPalette::PlaceholderText);
    author->addWidget(name);
    author->addStretch();
    author->addWidget(m_date);
    stack->addWidget(authorRow);
    stack->addWidget(divider(this));

    // Title and delete.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(14, 12, 14, 0);
    titleRow->setSpacing(8);
    m_title = new QLineEdit(m_note.title(), this);
    m_title->setPlaceholderText(u"Title"_s);
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(u"background: transparent;"_s);
    m_delete = symbolButton(u"trash"_s, palette().color(QPalette::Text), 17, this);
    m_delete->setToolTip(u"Delete ScriptNote"_s);
    // Giving the form focus puts it in the title field, so a host need not know which control
    // comes first.
    setFocusProxy(m_title);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_delete);
    stack->addLayout(titleRow);

    // Body.
    auto* bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(10, 0, 10, 8);
    m_body = new QPlainTextEdit(m_note.body(), this);
    m_body->setFrameShape(QFrame::NoFrame);
    QFont bodyFont = m_body->font();
    bodyFont.setPointSizeF(11.25); // 15 points of the popover's own scale
    m_body->setFont(bodyFont);
    m_body->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    m_body->viewport()->setAutoFillBackground(false);
    bodyRow->addWidget(m_body);
    stack->addLayout(bodyRow, 1);
    stack->addWidget(divider(this));

    // Colour, type and the steps.
    auto* footerRow = new QWidget(this);
    footerRow->setFixedHeight(48);
    auto* footer = new QHBoxLayout(footerRow);
    footer->setContentsMargins(14, 0, 14, 0);
    footer->setSpacing(12);
    m_colorButton = new QToolButton(footerRow);
    m_colorButton->setAutoRaise(true);
    m_colorButton->setPopupMode(QToolButton::InstantPopup);
    m_colorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_colorButton->setMinimumWidth(92);
    m_colorButton->setIconSize(QSize(11, 11));
    QFont colorFont = m_colorButton->font();
    colorFont.setWeight(QFont::Medium);
    m_colorButton->setFont(colorFont);
    auto* colors = new QMenu(m_colorButton);
    m_colorButton->setMenu(colors);
    // The items are made anew each time the menu opens, so the check mark follows the colour the
    // note has at that moment and needs no upkeep when the colour changes.
    connect(colors, &QMenu::aboutToShow, this, [this, colors] {
        colors->clear();
        for (const ScreenplayScriptNoteColorChoice& choice : ScreenplayScriptNote::colorChoices()) {
            QAction* item = colors->addAction(swatch(ScreenplayScriptNoteLayer::color(choice.hex), 10), choice.name);
            item->setCheckable(true);
            item->setChecked(m_note.color() == choice.hex);
            // The handler runs long after this loop has ended, so it captures its own copy of the
            // hex value rather than the loop's reference.
            const QString hex = choice.hex;
            connect(item, &QAction::triggered, this, [this, hex] { chooseColor(hex); });
        }
    });
    m_type = new QComboBox(footerRow);
    for (const auto& [label, value] : typeOptions())
        m_type->addItem(label, value);
    // Adding the first item to an empty combo box selects it. Clearing the selection here means a
    // note whose type is not among the options shows no choice instead of wrongly showing "None";
    // the stored type stays as it is until the writer picks another.
    m_type->setCurrentIndex(-1);
    for (qsizetype i = 0; i < typeOptions().size(); ++i) {
        if (typeOptions()[i].second == m_note.type())
            m_type->setCurrentIndex(int(i));
    }
    m_previous = symbolButton(u"chevron.left"_s, palette().color(QPalette::Text), 18, footerRow);
    m_previous->setToolTip(u"Previous ScriptNote"_s);
    m_next = symbolButton(u"chevron.right"_s, palette().color(QPalette::Text), 18, footerRow);
    m_next->setToolTip(u"Next ScriptNote"_s);
    footer->addWidget(m_colorButton);
    footer->addStretch();
    footer->addWidget(m_type);
    footer->addStretch();
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    stack->addWidget(footerRow);
    // Must come after the type menu and both step buttons exist, since it recolours them along
    // with the colour button.
    refreshColor();

    // Changes of the form's own note; the update time a commit writes is not watched, so a commit never
    // causes another, and a colour choice commits once by itself.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text equal to the stored title is no change, so setting the field to what the note
        // already holds leaves the update time alone.
        if (text == m_note.title())
            return;
        m_note.setTitle(text);
        commit();
    });
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit also emits this signal when only formatting changes. Comparing the plain
        // text with the stored body keeps such a signal from stamping the note.
        const QString text = m_body->toPlainText();
        if (text == m_note.body())
            return;
        m_note.setBody(text);
        commit();
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A cleared selection reports index -1, which has no stored value to write; the note keeps
        // its type.
        if (index < 0)
            return;
        const QString type = m_type->itemData(index).toString();
        if (type == m_note.type())
            return;
        m_note.setType(type);
        commit();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    connect(m_previous, &QToolButton::clicked, this, [this] {
        // The callback gets a relative step, -1 for the previous note and 1 for the next. Finding
        // that note, and what happens at either end, is up to the host.
        if (m_onNavigate)
            m_onNavigate(-1);
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_onNavigate)
            m_onNavigate(1);
    });
}

QString NativeScriptNoteEditor::authorText() const
{
    return m_note.writerName().isEmpty() ? UserName::full() : m_note.writerName();
}

QString NativeScriptNoteEditor::dateLabel() const
{
    return dateLabel(m_note.updatedAt());
}

// Works on the passed text alone, so a date can be formatted without a form.
QString NativeScriptNoteEditor::dateLabel(const QString& updatedAt)
{
    const std::optional<QDateTime> moment = Iso8601::fromText(updatedAt, Iso8601::Fraction::Forbidden);
    if (!moment)
        return updatedAt;
    const QLocale locale;
    // Converted before the date and time are taken apart, so both belong to the same local moment:
    // 23:30 UTC in a zone two hours ahead reads 01:30 on the following day.
    const QDateTime local = moment->toLocalTime();
    // A numeric date with the whole year, then the short time.
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Only a two-digit year is widened, so "M/d/yy" becomes "M/d/yyyy". Without the check, a
    // format that already has "yyyy" would match "yy" twice and end up with eight letters.
    if (!dateFormat.contains(u"yyyy"_s))
        dateFormat.replace(u"yy"_s, u"yyyy"_s);
    return locale.toString(local.date(), dateFormat) + u", "_s + locale.toString(local.time(), QLocale::ShortFormat);
}

// Callers store their change in m_note first, because the callback receives the note as it stands
// here. The stamp is written before the label and the callback read it, so both see the new time.
void NativeScriptNoteEditor::commit()
{
    m_note.setUpdatedAt(Iso8601::toText(m_now()));
    m_date->setText(dateLabel());
    if (m_onChange)
        m_onChange(m_note);
}

// There is no comparison with the stored value here, unlike in the title, body and type handlers:
// choosing the current colour again still stamps and reports the note.
void NativeScriptNoteEditor::chooseColor(const QString& hex)
{
    m_note.setColor(hex);
    refreshColor();
    commit();
}

// Brings the footer in line with the note's colour. It only reads the note and changes no text or
// type, so it triggers none of the change handlers and can be called without causing a commit.
void NativeScriptNoteEditor::refreshColor()
{
    const QColor color = ScreenplayScriptNoteLayer::color(m_note.color());
    m_colorButton->setIcon(swatch(color, 11));
    m_colorButton->setText(ScreenplayScriptNote::colorName(m_note.color()));
    // One palette, copied from the colour button with its button text tinted, serves the type menu
    // too, so both labels share the note's colour.
    QPalette tinted = m_colorButton->palette();
    tinted.setColor(QPalette::ButtonText, color);
    m_colorButton->setPalette(tinted);
    m_type->setPalette(tinted);
    // The colour is drawn into the symbol's pixels, so a palette change would not reach these
    // icons; they are rendered again for each colour. This also replaces the text-coloured icons
    // the constructor gave them.
    for (QToolButton* step : {m_previous, m_next})
        step->setIcon(QIcon(SystemSymbol::pixmap(step == m_previous ? u"chevron.left"_s : u"chevron.right"_s,
                                                 QSize(18, 18), color, 2)));
}
