/*
 * Keeps the pane in step with the model, its player, the document, the account state and the
 * folder of installed voices. Model changes are gathered into one queued refresh(), which first
 * loads if the script id or the engine is new and then has rebuild() replace the whole body under
 * the summary. Player changes within a reading and edits go straight to the now-playing card,
 * since a rebuild discards the controls in the body. What must outlast a rebuild, such as the
 * choice to start from the cursor, the load key and the last shown phase, is held in the panel's
 * own fields.
 */
#include "listen/views/NativeListenPanel.h"

#include "listen/model/NativeListenModel.h"
#include "listen/speech/NativeSpeechVoices.h"
#include "listen/views/NativeListenCastSection.h"
#include "listen/views/NativeListenEngineSection.h"
#include "listen/views/NativeListenNowPlaying.h"
#include "listen/views/NativeListenPanelTexts.h"

#include "crypto_screens/SupportCodeLine.h"
#include "document/ScreenplayDocument.h"
#include "navigator/InspectorComponents.h"
#include "navigator/InspectorStyle.h"
#include "service/NativeAccessController.h"
#include "window/SidePanelFade.h"

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace texts = NativeListenPanelTexts;
using Kind = NativeListenModel::Phase::Kind;
using Engine = NativeListenModel::Engine;

namespace {

QWidget* circle(int diameter, QWidget* parent)
{
    // Equal sides, and a fixed size so that the row's layout can't stretch the placeholder.
    auto* bar = new SkeletonBar(diameter, diameter, parent);
    bar->setFixedSize(diameter, diameter);
    return bar;
}

} // namespace

// The model and the document are held by reference and must outlive the panel. The access
// controller may be null; sign-ins are then not followed.
NativeListenPanel::NativeListenPanel(NativeListenModel& model, ScreenplayDocument& document,
                                     std::function<std::optional<qint64>()> selectedElementID,
                                     NativeAccessController* access, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_document(document)
    , m_selectedElementID(std::move(selectedElementID))
    , m_access(access)
{
    setWidgetResizable(true);
    setMinimumWidth(280);
    setFrameShape(QFrame::NoFrame);
    // A bar that stays in place keeps the content's width steady when a taller or shorter body
    // comes in.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its controls take the keyboard; the scroller itself is no stop of Tab.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget();
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(18);
    m_summary = new InspectorSummary(std::nullopt, content);
    m_column->addWidget(m_summary);
    // The stretch takes the spare height, so summary and body stay at the top. It must stay last:
    // rebuild() inserts the body at index 1, between the summary and this stretch.
    m_column->addStretch();
    setWidget(content);

    // Several changes within one pass of the event loop lead to a single refresh. The timer has
    // the panel as its context, so it does nothing once the panel is gone.
    auto queue = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the refresh, so that a change announced during it queues another pass
            // instead of being dropped.
            m_rebuildQueued = false;
            refresh();
        });
    };
    connect(&m_model, &NativeListenModel::changed, this, queue);
    // The card follows the player on its own; the sections change only with the model, and the cast's
    // footer when a reading starts or ends.
    connect(&m_model.listenPlayer(), &NativeListenPlayer::changed, this, [this, queue] {
        // m_underway holds the value the cast's footer was last built with. From playing to paused
        // it stays true and the card alone is redrawn; from playing to ended it turns false and
        // the sections are rebuilt.
        const bool underway = texts::underway(m_model.listenPlayer().status());
        if (m_nowPlaying && underway == m_underway)
            m_nowPlaying->refresh();
        else
            queue();
    });
    // An edit changes only the scene line (the elements and the title); a new script id loads again. The
    // id comes with a whole model (Part::Other) or as the document's own state.
    const auto follow = [this] {
        if (m_nowPlaying)
            m_nowPlaying->refresh();
        // A hidden panel puts the load off: showEvent() clears the key and loads then.
        if (isVisible())
            loadIfKeyChanged();
    };
    connect(&m_document, &ScreenplayDocument::contentChanged, this, [follow](const ScriptChange& change) {
        using Part = ScriptChange::Part;
        if (change.parts & (Part::Elements | Part::TitlePage | Part::Other))
            follow();
    });
    connect(&m_document, &ScreenplayDocument::changed, this, follow);
    if (m_access) {
        // Taken before connecting, so that a later signal which leaves the account as it was is
        // not mistaken for a sign-in.
        m_signedIn = m_access->state().kind == NativeAccessState::Kind::account;
        connect(m_access, &NativeAccessController::stateChanged, this, [this] {
            const bool signedIn = m_access->state().kind == NativeAccessState::Kind::account;
            if (signedIn == m_signedIn)
                return;
            m_signedIn = signedIn;
            // Signing in leaves the load key as it is, so this calls load() directly. Signing out
            // just updates the flag here.
            if (signedIn && m_model.engine() == Engine::studio)
                load();
        });
    }
    // The folder comes from the speech thread, which may be busy with a line: the panel never waits for it.
    QPointer<NativeListenPanel> self(this);
    QCoro::connect(NativeSpeechVoices::voicesFolder(), this, [self](const QString& voices) {
        // The answer may come after the panel is gone, hence the guarded pointer. Without a folder
        // there is nothing to watch.
        if (!self || voices.isEmpty())
            return;
        self->m_voicesWatcher = new QFileSystemWatcher({voices}, self);
        // The panel is the connection's context and the watcher's parent, so the plain pointer
        // captured here is not used after the panel's end.
        connect(self->m_voicesWatcher, &QFileSystemWatcher::directoryChanged, self, [panel = self.data()] {
            NativeSpeechVoices::invalidate();
            // A new voice changes neither script id nor engine, so the key would not ask for this
            // load. With studio voices chosen, no load is started.
            if (panel->m_model.engine() == Engine::onDevice)
                panel->load();
        });
    });
    // Draws the model's present phase without loading; the first load waits for showEvent().
    rebuild();
}

NativeListenPanel::~NativeListenPanel() = default;

QSize NativeListenPanel::sizeHint() const
{
    // The scroll area's own hint is capped by Qt, so the content's height is used where it is
    // larger: content of 900 gives 902.
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return QSize(280, std::max(QScrollArea::sizeHint().height(), content.height() + 2));
}

void NativeListenPanel::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // A real key ends in the engine's name and so can't equal the empty one. Each show therefore
    // loads again, even for the same script and engine.
    m_loadKey.clear();
    loadIfKeyChanged();
}

void NativeListenPanel::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_model.stopPreview();
}

void NativeListenPanel::loadIfKeyChanged()
{
    // Script "42" gives "42-studio" or "42-onDevice". The elements are left out on purpose of the
    // comparison, so typing does not start a load.
    const QString key =
        m_document.model().id + u"-"_s + (m_model.engine() == Engine::studio ? u"studio"_s : u"onDevice"_s);
    if (key == m_loadKey)
        return;
    // Stored before loading, so that a refresh set off by the load finds the key unchanged and
    // does not load again.
    m_loadKey = key;
    load();
}

// Loads regardless of the key and leaves it untouched. Sign-in, a change of the voices folder and
// the retry button come here directly, because for them the key is the same as before.
void NativeListenPanel::load()
{
    m_model.load(m_document.model().elements);
}

// The load goes first so that the rebuild draws whatever phase it has already set.
void NativeListenPanel::refresh()
{
    if (isVisible())
        loadIfKeyChanged();
    rebuild();
}

QWidget* NativeListenPanel::skeletonPlayer()
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(new SkeletonBar(70, 8, content));
    column->addWidget(new SkeletonBar(180, 12, content));
    column->addWidget(new SkeletonBar(std::nullopt, 4, content));
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(circle(46, content));
    row->addStretch();
    column->addLayout(row);
    auto* card = new InspectorCard(content);
    // The bars carry no text, so the card's name tells a screen reader what is going on.
    card->setAccessibleName(u"Finding voices"_s);
    Shimmer::apply(card, false);
    return card;
}

QWidget* NativeListenPanel::skeletonCast()
{
    auto* outer = new QWidget();
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new SkeletonBar(40, 9, outer);
    title->setContentsMargins(2, 0, 0, 0);
    column->addWidget(title);
    auto* rows = new QWidget();
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Four rows whatever the script, as the speakers are not known yet; dividers go before rows 1,
    // 2 and 3, none before the first.
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            list->addWidget(new InspectorDivider(50, rows));
        auto* rowContent = new QWidget();
        auto* row = new QHBoxLayout(rowContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(circle(28, rowContent));
        auto* names = new QVBoxLayout();
        names->setSpacing(5);
        names->addWidget(new SkeletonBar(84, 9, rowContent));
        names->addWidget(new SkeletonBar(50, 7, rowContent));
        row->addLayout(names);
        row->addStretch();
        row->addWidget(new SkeletonBar(64, 9, rowContent));
        list->addWidget(new InspectorRow(rowContent, rows));
    }
    column->addWidget(new InspectorCard(rows, outer));
    Shimmer::apply(outer, false);
    return outer;
}

QWidget* NativeListenPanel::optionsSection()
{
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(u"Read scene headings aloud"_s, content);
    label->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
    auto* toggle = new QCheckBox(content);
    toggle->setAccessibleName(u"Read scene headings aloud"_s);
    // Set before the connection is made, so that showing the stored value does not write it back
    // to the model.
    toggle->setChecked(m_model.options().readSceneHeadings);
    connect(toggle, &QCheckBox::toggled, &m_model, [this](bool on) {
        // The model takes the options as a whole, so a copy with one field changed keeps the
        // others.
        NativeListenAPI::Options options = m_model.options();
        options.readSceneHeadings = on;
        m_model.setOptions(options);
    });
    row->addWidget(label);
    row->addStretch();
    row->addWidget(toggle);
    return new InspectorSection(std::nullopt,
                                texts::allowanceFooter(m_model.engine(), m_model.allowance(), m_model.characters()),
                                new InspectorRow(content));
}

void NativeListenPanel::rebuild()
{
    const NativeListenModel::Phase phase = m_model.phase();
    m_summary->setSummary(texts::subtitle(phase, m_model.characters(), m_model.speakers().size()));
    // A rebuild while the body eases in carries the motion on to the new body.
    const int eased =
        m_phaseMotion && m_phaseMotion->state() == QAbstractAnimation::Running ? m_phaseMotion->currentTime() : -1;
    if (m_body) {
        // The old body may hold the control whose signal led here, so it is deleted later rather
        // than at once. The card is its child, and m_nowPlaying is cleared now so that no handler
        // reaches it through the old pointer.
        m_column->removeWidget(m_body);
        m_body->deleteLater();
        m_body = nullptr;
        m_nowPlaying = nullptr;
    }
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // Each phase shows this section, so the voices stay within reach while loading, signed out or
    // after a failure.
    auto voicesSection = [&] {
        return new InspectorSection(u"Voices"_s, std::nullopt, new NativeListenEngineSection(m_model, m_document));
    };
    switch (phase.kind) {
    case Kind::idle:
    case Kind::loading:
        column->addWidget(skeletonPlayer());
        column->addWidget(voicesSection());
        column->addWidget(skeletonCast());
        break;
    case Kind::signedOut:
        column->addWidget(new InspectorMessage(
            u"person.crop.circle.badge.exclamationmark"_s, u"Connect this computer"_s,
            u"Sign in to Quirewell to use studio voices. Reading on this computer needs no account."_s));
        column->addWidget(voicesSection());
        break;
    case Kind::unavailable: {
        auto* actions = new QWidget();
        auto* actionColumn = new QVBoxLayout(actions);
        actionColumn->setContentsMargins(0, 0, 0, 0);
        auto* code = new SupportCodeLine(actions);
        code->setCode(m_model.unavailableSupportCode(), Qt::AlignLeft);
        actionColumn->addWidget(code);
        auto* retry = new QPushButton(u"Try Again"_s, actions);
        // Goes to load() because the key has not changed since the failed attempt, and
        // loadIfKeyChanged() would return without trying.
        connect(retry, &QPushButton::clicked, this, &NativeListenPanel::load);
        actionColumn->addWidget(retry, 0, Qt::AlignLeft);
        column->addWidget(new InspectorMessage(m_model.engine() == Engine::studio ? u"wifi.exclamationmark"_s
                                                                                  : u"exclamationmark.triangle"_s,
                                               u"Listen isn't available"_s, phase.message, actions));
        column->addWidget(voicesSection());
        break;
    }
    case Kind::ready: {
        // The card gets m_startsFromCursor by reference, so the choice made in it survives when
        // the card is replaced.
        m_nowPlaying = new NativeListenNowPlaying(m_model, m_document, m_selectedElementID, m_startsFromCursor);
        column->addWidget(new InspectorCard(m_nowPlaying));
        column->addWidget(voicesSection());
        const bool underway = texts::underway(m_model.listenPlayer().status());
        // Recorded together with the footer built from it; the player's handler compares against
        // this to decide on a rebuild.
        m_underway = underway;
        column->addWidget(new InspectorSection(
            u"Cast"_s, underway ? std::optional(u"Changes take effect the next time you press play."_s) : std::nullopt,
            new NativeListenCastSection(m_model)));
        column->addWidget(optionsSection());
        break;
    }
    }
    m_body = body;
    m_column->insertWidget(1, body);
    // sizeHint() depends on the body, so the host's layout has to ask again.
    updateGeometry();
    // Only a change of phase eases in; a rebuild for the player or the cast within one phase does not.
    const std::pair<int, QString> shown{int(phase.kind), phase.message};
    // The message is part of the comparison, so one failure followed by another with different
    // words eases in too. The first build has no earlier phase and appears at once. A fade caught
    // at 80 ms goes on from 80 in the new body, while -1 means that none was running.
    if (m_shownPhase && *m_shownPhase != shown && isVisible())
        m_phaseMotion = SidePanelFade::fadeIn(body);
    else if (eased >= 0)
        m_phaseMotion = SidePanelFade::fadeIn(body, eased);
    m_shownPhase = shown;
}
