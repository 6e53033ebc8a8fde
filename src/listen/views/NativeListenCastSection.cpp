/*
 * Lays out the cast as rows that are filled from the model once, while the section is constructed.
 * Each row resolves its part to a voice, offers the model's voices in a menu and has a button that
 * previews the current one. A menu choice edits a copy of the model's cast and hands it back
 * whole, and the preview button calls the model directly. Nothing here follows later model
 * changes, so a row goes on showing the state it was built from.
 */
#include "listen/views/NativeListenCastSection.h"

#include "listen/model/NativeListenModel.h"
#include "listen/views/NativeListenPanelTexts.h"

#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"
#include "navigator/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace texts = NativeListenPanelTexts;

namespace {

// An empty `speaker` stands for the narrator and decides both the avatar and which part of the
// cast a menu choice changes. `order` affects the avatar's tint alone.
QWidget* castRow(NativeListenModel& model, const QString& name, const QString& detail,
                 const std::optional<QString>& speaker, int order, QWidget* parent)
{
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // May be empty when the part has no known voice. The row then reads "Choose", has no tool tip
    // or check mark, and doesn't count as previewing.
    const std::optional<NativeListenAPI::Voice> voice = model.voice(speaker);

    row->addWidget(new NativeListenVoiceAvatar(texts::avatarLetter(voice, model.voices()), !speaker, order, content));
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    auto* title = new QLabel(name, content);
    title->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout, QFont::Medium));
    auto* subtitle = new QLabel(detail, content);
    subtitle->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
    subtitle->setStyleSheet(u"color: %1"_s.arg(InspectorStyle::secondary(*content).name()));
    names->addWidget(title);
    names->addWidget(subtitle);
    row->addLayout(names);
    row->addStretch();

    auto* menuButton = new QToolButton(content);
    menuButton->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
    // What tells the voice apart, whole: this computer's voice names all begin with their language, so the
    // closed menu shows the rest ("Scotland"), at least 78 points wide with room for the menu's arrow. The
    // full name is in the help text and in every item.
    const QString voiceTitle = voice ? texts::distinguishingName(voice->name, model.voices()) : u"Choose"_s;
    menuButton->setText(voiceTitle);
    // A title 60 wide gives max(78, 60) + 20 = 98, and one 120 wide gives 140.
    menuButton->setMinimumWidth(std::max(78, menuButton->fontMetrics().horizontalAdvance(voiceTitle)) + 20);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    menuButton->setAccessibleName(u"Voice for "_s + name);
    menuButton->setToolTip(voice ? voice->name + u": "_s + voice->description : QString());
    auto* menu = new QMenu(menuButton);
    for (const NativeListenAPI::Voice& offered : model.voices()) {
        QAction* item = menu->addAction(offered.label());
        if (voice && offered.voiceId == voice->voiceId)
            item->setIcon(SystemSymbol::icon(u"checkmark"_s));
        // The speaker and voice id are captured by value because the arguments and the loop
        // variable are gone when the item is chosen. With the model as context, the connection
        // ends if the model is destroyed first.
        QObject::connect(item, &QAction::triggered, &model, [&model, speaker, id = offered.voiceId] {
            // Read when the item is chosen and not when the row is built, so choices made in other
            // rows since then are kept.
            std::optional<NativeListenAPI::Cast> cast = model.cast();
            if (!cast)
                return;
            // Characters are keyed by speaker name and insert() replaces an earlier choice. The
            // narrator has a field of its own.
            if (speaker)
                cast->characters.insert(*speaker, id);
            else
                cast->narrator = id;
            model.setCast(cast);
        });
    }
    menuButton->setMenu(menu);
    row->addWidget(menuButton);

    // Compared by voice id, so two parts read by the same voice both show the stop symbol while it
    // is previewed.
    const bool previewing = voice && model.previewingVoiceID() == voice->voiceId;
    auto* preview = new QToolButton(content);
    preview->setAutoRaise(true);
    preview->setIcon(QIcon(
        SystemSymbol::pixmap(previewing ? u"stop.circle.fill"_s : u"play.circle"_s, QSize(16, 16),
                             previewing ? InspectorStyle::accent(*content) : InspectorStyle::secondary(*content))));
    preview->setEnabled(model.canPreview(voice));
    preview->setToolTip(previewing ? u"Stop"_s : texts::previewHelp(voice, name, model.engine()));
    QObject::connect(preview, &QToolButton::clicked, &model,
                     [&model, voice, speaker] { model.togglePreview(voice, speaker); });
    row->addWidget(preview);
    return new InspectorRow(content, parent);
}

} // namespace

NativeListenVoiceAvatar::NativeListenVoiceAvatar(QString letter, bool isNarrator, int order, QWidget* parent)
    : QWidget(parent)
    , m_letter(std::move(letter))
    , m_isNarrator(isNarrator)
    , m_order(order)
{
    setFixedSize(28, 28);
}

// The remainder is taken twice because % keeps the sign in C++: -1 gives -1, then 6, a valid
// index. Order 7 wraps round to the first tint. The 7 must equal the length of the list, or the
// index could run past its end or miss tints.
QColor NativeListenVoiceAvatar::tint(int order)
{
    static const QList<QColor> tints{QColor(88, 86, 214), QColor(255, 149, 0),  QColor(52, 199, 89),
                                     QColor(255, 45, 85), QColor(48, 176, 199), QColor(175, 82, 222),
                                     QColor(162, 132, 94)};
    return tints[((order % 7) + 7) % 7];
}

void NativeListenVoiceAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The narrator's order is ignored here, so it can share 0 with the first character without
    // sharing a tint.
    const QColor color = m_isNarrator ? InspectorStyle::secondary(*this) : tint(m_order);
    QColor fill = color;
    // The disc is the symbol's or letter's own colour at 18 % opacity, which keeps the two
    // matched.
    fill.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    if (m_isNarrator) {
        const QPixmap book = SystemSymbol::pixmap(u"book.closed.fill"_s, QSize(11, 11), color, devicePixelRatioF());
        // Centres the 11 point symbol: (28 - 11) / 2 = 8.5 from each edge.
        painter.drawPixmap(QPointF((width() - 11) / 2.0, (height() - 11) / 2.0), book);
        return;
    }
    QFont font = InspectorStyle::font(InspectorStyle::TextStyle::caption, QFont::DemiBold);
    font.setPointSizeF(9);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

NativeListenCastSection::NativeListenCastSection(NativeListenModel& model, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Leaves the section as an empty column when there is no cast.
    if (!model.cast())
        return;
    column->addWidget(castRow(model, u"Narrator"_s, u"Action and description"_s, std::nullopt, 0, this));
    int order = 0;
    for (const NativeListenAPI::Speaker& speaker : model.speakers()) {
        column->addWidget(new InspectorDivider(50, this));
        // The capitalised name is for display, while the speaker's unchanged name is passed as the
        // key for the cast. Tints start at 0 with the first character, so the eighth repeats the
        // first one's.
        column->addWidget(castRow(model, texts::capitalised(speaker.name), texts::lineCount(speaker.lines),
                                  speaker.name, order++, this));
    }
}
