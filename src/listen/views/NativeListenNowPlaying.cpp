/*
 * Shows what is being read and drives the player. The constructor builds each control once, and
 * refresh() then sets their text, visibility and enabled state from the player, the model and the
 * document, keeping no copy of the playback state. The play button and the keyboard shortcut share
 * startOrToggle(), which picks its action from the player's status. Here refresh() runs at the end
 * of construction, after the play and start-point controls, and on a timer while progress is an
 * estimate; other changes appear when a caller runs it.
 */
#include "listen/views/NativeListenNowPlaying.h"

#include "listen/model/NativeListenModel.h"
#include "listen/views/ListenSpinner.h"
#include "listen/views/NativeListenPanelTexts.h"

#include "analysis/panel/AnalysisPalette.h"
#include "crypto_screens/SupportCodeLine.h"
#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"
#include "navigator/InspectorStyle.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace texts = NativeListenPanelTexts;
using Status = DocumentListenPlayer::Status;

namespace {

QToolButton* symbolButton(const QString& symbol, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SystemSymbol::icon(symbol));
    button->setIconSize(QSize(size, size));
    return button;
}

} // namespace

// `startsFromCursor` is the caller's own variable, kept by reference: the picker writes to it, so
// the choice can outlive this widget and the variable must outlive it too. The same holds for the
// model and the document. `selectedElementID` may be an empty function.
NativeListenNowPlaying::NativeListenNowPlaying(NativeListenModel& model, ScreenplayDocument& document,
                                               std::function<std::optional<qint64>()> selectedElementID,
                                               bool& startsFromCursor, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_document(document)
    , m_selectedElementID(std::move(selectedElementID))
    , m_startsFromCursor(startsFromCursor)
    , m_estimateTimer(new QTimer(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QVBoxLayout();
    header->setSpacing(3);
    m_eyebrow = new QLabel(this);
    QFont eyebrowFont = InspectorStyle::font(InspectorStyle::TextStyle::caption, QFont::DemiBold);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_eyebrow->setFont(eyebrowFont);
    m_eyebrow->setStyleSheet(u"color: %1"_s.arg(InspectorStyle::secondary(*this).name()));
    m_scene = new QLabel(this);
    QFont sceneFont = InspectorStyle::font(InspectorStyle::TextStyle::callout, QFont::DemiBold);
    // The hint makes Qt look for another monospaced font when the named family isn't installed.
    sceneFont.setStyleHint(QFont::Monospace);
    sceneFont.setFamily(u"Courier Prime"_s);
    m_scene->setFont(sceneFont);
    // The line contains text from the script. Plain text format stops QLabel from reading anything
    // like a tag in it as markup.
    m_scene->setTextFormat(Qt::PlainText);
    header->addWidget(m_eyebrow);
    header->addWidget(m_scene);
    column->addLayout(header);

    auto* progress = new QVBoxLayout();
    progress->setSpacing(4);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setRange(0, 1000);
    auto* captionRow = new QHBoxLayout();
    m_caption = new QLabel(this);
    m_trailing = new QLabel(this);
    for (QLabel* label : {m_caption, m_trailing}) {
        label->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
        label->setStyleSheet(u"color: %1"_s.arg(InspectorStyle::secondary(*this).name()));
    }
    captionRow->addWidget(m_caption);
    captionRow->addStretch();
    captionRow->addWidget(m_trailing);
    progress->addWidget(m_progress);
    progress->addLayout(captionRow);
    column->addLayout(progress);

    auto* transport = new QHBoxLayout();
    transport->setSpacing(22);
    m_back = symbolButton(u"backward.fill"_s, 15, this);
    m_back->setToolTip(u"Previous scene"_s);
    m_forward = symbolButton(u"forward.fill"_s, 15, this);
    m_forward->setToolTip(u"Next scene"_s);
    m_play = new QToolButton(this);
    m_play->setFixedSize(46, 46);
    m_play->setIconSize(QSize(18, 18));
    const QColor primary = InspectorStyle::primary(*this);
    const QColor background = InspectorStyle::windowBackground(*this);
    // A radius of 23 is half of the 46 point side, which makes the button a circle.
    m_play->setStyleSheet(u"QToolButton { background: %1; border-radius: 23px; border: none; }"_s.arg(primary.name()));
    auto* spinner = new ListenSpinner(background, m_play);
    // Puts the 18 point spinner 14 points from each edge. It is a child of the button, so it lies
    // on top of the disc, and it has the window's background colour to contrast with it.
    spinner->move((46 - 18) / 2, (46 - 18) / 2);
    m_spinner = spinner;
    transport->addStretch();
    transport->addWidget(m_back);
    transport->addWidget(m_play);
    transport->addWidget(m_forward);
    transport->addStretch();
    column->addLayout(transport);
    connect(m_back, &QToolButton::clicked, this, [this] { m_model.listenPlayer().skipBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_model.listenPlayer().skipForward(); });
    connect(m_play, &QToolButton::clicked, this, &NativeListenNowPlaying::startOrToggle);
    auto* shortcut = new QShortcut(QKeySequence(u"Ctrl+Alt+Space"_s), this);
    // Window context lets the shortcut work wherever the focus is in the window, not just inside
    // this panel.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut doesn't go through the button, so a disabled button wouldn't stop it
        // without this test.
        if (m_play->isEnabled())
            startOrToggle();
    });

    m_picker = new QWidget(this);
    auto* picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    m_fromTop = new QPushButton(u"From the Top"_s, m_picker);
    m_fromCursor = new QPushButton(u"From the Cursor"_s, m_picker);
    // A button group is exclusive by default, so checking one start point unchecks the other.
    auto* group = new QButtonGroup(m_picker);
    for (QPushButton* button : {m_fromTop, m_fromCursor}) {
        button->setCheckable(true);
        button->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
        group->addButton(button);
        picker->addWidget(button);
    }
    m_picker->setAccessibleName(u"Start"_s);
    // The flag is set before refresh(), which reads it for the scene line, the progress and the
    // checked button.
    connect(m_fromTop, &QPushButton::clicked, this, [this] {
        m_startsFromCursor = false;
        refresh();
    });
    connect(m_fromCursor, &QPushButton::clicked, this, [this] {
        m_startsFromCursor = true;
        refresh();
    });
    column->addWidget(m_picker);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);
    auto* code = new SupportCodeLine(this);
    m_supportCode = code;
    column->addWidget(code);

    m_estimateTimer->setInterval(50);
    connect(m_estimateTimer, &QTimer::timeout, this, &NativeListenNowPlaying::refresh);
    // Must come last, since refresh() touches nearly every widget created above.
    refresh();
}

// Reads everything afresh and sets each control outright, so it can be called at any time and
// repeated without piling up effects.
void NativeListenNowPlaying::refresh()
{
    NativeListenPlayer& player = m_model.listenPlayer();
    const Status status = player.status();
    const bool preparing = m_model.preparing();
    const QuirewellDocumentModel& script = m_document.model();
    // Tested first because calling an empty std::function throws.
    const std::optional<qint64> selected = m_selectedElementID ? m_selectedElementID() : std::nullopt;

    m_eyebrow->setText(texts::eyebrow(status, preparing));
    m_scene->setText(texts::sceneLine(script.elements, script.meta.title, status, player.currentSceneElementID(),
                                      m_startsFromCursor, selected));

    const texts::Progress progress =
        texts::progress(status, preparing, player.pendingLoad(), player.chunkIndex(), player.chunkCount(),
                        m_startsFromCursor, QDateTime::currentDateTimeUtc());
    if (progress.value) {
        // The range is set again each time because the other branch may have left it at 0 to 0. A
        // value of 0.256 shows as 256 of 1000.
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*progress.value * 1000));
    } else {
        // An empty range turns QProgressBar into a busy indicator, used when there is no value to
        // show.
        m_progress->setRange(0, 0);
    }
    m_caption->setText(progress.caption);
    m_trailing->setText(progress.trailing);
    if (progress.mode == texts::Progress::Mode::estimate) {
        // Starting a running timer restarts its interval, so frequent refreshes would keep putting
        // off the next tick. In other modes the timer is stopped, and the panel doesn't poll.
        if (!m_estimateTimer->isActive())
            m_estimateTimer->start();
    } else {
        m_estimateTimer->stop();
    }

    const bool active = player.isActive();
    const bool underway = texts::underway(status);
    m_back->setEnabled(underway);
    m_forward->setEnabled(underway);
    const bool waiting = texts::waiting(status, preparing);
    const bool enabled = texts::playEnabled(status, active, m_model.canStart());
    m_play->setEnabled(enabled);
    m_play->setToolTip(texts::playHelp(status, active));
    m_spinner->setVisible(waiting);
    const QColor background = InspectorStyle::windowBackground(*this);
    QPixmap symbol =
        SystemSymbol::pixmap(active ? u"pause.fill"_s : u"play.fill"_s, QSize(18, 18), background, devicePixelRatioF());
    // A null pixmap is left alone, because a painter can't open on one.
    if (!active && !symbol.isNull()) {
        // The play symbol sits 1.5 points right of centre.
        QPixmap moved(symbol.size());
        // A pixmap's size is in device pixels, so an 18 point symbol at ratio 2 is 36 wide.
        // Copying the ratio keeps the 1.5 shift below in points. The fill is needed because a new
        // pixmap's contents are undefined.
        moved.setDevicePixelRatio(symbol.devicePixelRatio());
        moved.fill(Qt::transparent);
        QPainter painter(&moved);
        painter.drawPixmap(QPointF(1.5, 0), symbol);
        // Painting has to be finished before the pixmap is assigned and turned into an icon.
        painter.end();
        symbol = moved;
    }
    // The icon is cleared while waiting, so that the spinner isn't drawn over a symbol.
    m_play->setIcon(waiting ? QIcon() : QIcon(symbol));
    // The effect is made on the first refresh and reused. The button owns it once it is set.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_play->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_play);
        m_play->setGraphicsEffect(effect);
    }
    // The button's style sheet gives one background for all states, so the fading is what makes it
    // look disabled.
    effect->setOpacity(enabled ? 1.0 : 0.35);

    // Shown in the two states where startOrToggle() begins a new reading and looks at the flag.
    // With no element selected there is no cursor to start from, so both choices are disabled.
    m_picker->setVisible(status == Status::Idle || status == Status::Ended);
    m_picker->setEnabled(selected.has_value());
    // setChecked() doesn't emit clicked(), so this can't call back into refresh().
    m_fromTop->setChecked(!m_startsFromCursor);
    m_fromCursor->setChecked(m_startsFromCursor);

    // The player's error takes precedence, and the model's own is shown when the player has none.
    const std::optional<QString> message = player.error() ? player.error() : m_model.playError();
    m_error->setVisible(message.has_value());
    if (message) {
        m_error->setText(u"⚠ "_s + *message);
        // Resolved against the palette at each refresh, so the colour follows a change of
        // appearance.
        m_error->setStyleSheet(u"color: %1"_s.arg(AnalysisPalette::significant.resolved(palette()).name()));
    }
    // The support code belongs to the player's error. When the message comes from the model, the
    // code is cleared so that an unrelated one isn't shown beside it.
    static_cast<SupportCodeLine*>(m_supportCode)
        ->setCode(player.error() ? player.errorSupportCode() : std::nullopt, Qt::AlignLeft);
}

// Playing and buffering pause, paused resumes, and loading is stopped altogether, so the next
// press starts again instead of resuming.
void NativeListenNowPlaying::startOrToggle()
{
    NativeListenPlayer& player = m_model.listenPlayer();
    switch (player.status()) {
    case Status::Playing:
    case Status::Buffering:
        player.pause();
        break;
    case Status::Paused:
        player.resume();
        break;
    case Status::Loading:
        player.stop();
        break;
    case Status::Idle:
    case Status::Ended: {
        // Stays empty when the flag is off, when there is no selection function or when nothing is
        // selected. The selection is read at the press, so the latest cursor position counts.
        const std::optional<qint64> from =
            m_startsFromCursor && m_selectedElementID ? m_selectedElementID() : std::nullopt;
        m_model.play(m_document.model().elements, from);
        break;
    }
    }
    // Shows the new state at once, without waiting for another caller to refresh.
    refresh();
}
