/*
 * Draws the analysis pane by throwing away its whole content and building it again from the
 * model's current state. Events from the window and the model's changed signal both lead to
 * rebuild(), which puts deeperRead() above structure(). Actions go the other way: a button or row
 * calls the model or the environment, and the screen follows when the model reports a change. What
 * must outlive a rebuild, such as open rows and the two list toggles, is therefore kept in members
 * and not in widgets. Loads and audits wait while the panel is hidden, and showEvent() catches up
 * on both.
 */
#include "analysis/panel/NativeAnalysisPanel.h"

#include "analysis/NativeAnalysisModel.h"
#include "analysis/NativeAnalysisWait.h"
#include "analysis/panel/AnalysisFindingRows.h"
#include "analysis/panel/AnalysisPanelText.h"

#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"
#include "platform/NativeSharedClock.h"
#include "reporting/support/NativeSupportCode.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/SidePanelFade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Kind = NativeAnalysisModel::Phase::Kind;
using Status = NativeEncryptionController::Status::Kind;

namespace {

// Plain text format keeps any markup characters in service or script text literal. The scale
// multiplies the inherited size, so 0.9 on a 10 pt font gives 9 pt. A secondary label draws in the
// placeholder role, which follows the palette by itself.
QLabel* textLabel(const QString& text, QWidget* parent, bool secondary = true, double scale = 1.0,
                  int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A symbol and a text side by side.
QWidget* symbolLine(const QString& symbol, const QString& text, QWidget* parent, const QColor& color,
                    bool secondary = true)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(line);
    icon->setPixmap(SystemSymbol::pixmap(symbol, {14, 14}, color));
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = textLabel(text, line, secondary);
    // A primary line paints its text in the icon's colour through WindowText, the role a label
    // draws with by default. A secondary line keeps the placeholder role set by textLabel(), so
    // the colour reaches only its icon.
    if (!secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
    row->addWidget(label, 1);
    return line;
}

// Makes a bare widget with a vertical layout and no margins. The layout comes back through the
// pointer, which must not be null, and belongs to the returned widget.
QWidget* stack(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

} // namespace

NativeAnalysisPanel::NativeAnalysisPanel(NativeAnalysisModel& model, NativeAnalysisPanelEnvironment environment,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_environment(std::move(environment))
    , m_scroll(new QScrollArea(this))
    , m_toast(new QLabel(this))
{
    setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content takes the viewport's width, so long notes wrap instead of scrolling sideways,
    // which the hidden horizontal bar would not offer.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its buttons take the keyboard; the scroller itself is no stop of Tab.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
    // The toast is in no layout. It floats over the scroller, and updateToast() places it by hand.
    m_toast->setObjectName(u"analysisNotice"_s);
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setStyleSheet(u"QLabel#analysisNotice { background: palette(window); border: 1px solid palette(mid);"
                           " border-radius: 12px; padding: 6px 10px; }"_s);
    m_toast->hide();
    // Set before the first rebuild(), since the read buttons take their enabled state from it. A
    // missing callback counts as signed out.
    m_signedIn = m_environment.isSignedIn && m_environment.isSignedIn();
    // The model's signal is the one path from a model change to the screen; the methods that act
    // on the model don't redraw for it themselves.
    connect(&m_model, &NativeAnalysisModel::changed, this, [this] {
        rebuild();
        updateToast();
    });
    rebuild();
}

NativeAnalysisPanel::~NativeAnalysisPanel()
{
    // A notice on screen goes with the panel.
    if (m_toast->isVisible())
        m_model.setNotice(std::nullopt);
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored, and needs no fresh audit or load. Any other show makes up for the edits and document
// changes that were skipped while the panel was hidden.
void NativeAnalysisPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshStructural();
    m_model.load();
}

// Rows resolve their colours from the palette while they are built, so a palette change has to
// build them again.
void NativeAnalysisPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another appearance: the palette's colours take their other values.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

// Hiding the pane drops its notice, so it does not reappear with the next show. Minimising the
// window is spontaneous and leaves it alone.
void NativeAnalysisPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_model.notice())
        m_model.setNotice(std::nullopt);
}

void NativeAnalysisPanel::elementsChanged()
{
    // Only an edit of the elements reruns the audit, not every change the document publishes.
    if (isVisible() && m_environment.elements && m_environment.elements() != m_audited)
        refreshStructural();
}

// The insights setting decides whether the audit includes the continuity checks and which footer
// the structure section has. The audit can wait until the panel shows, but the rebuild is done
// either way.
void NativeAnalysisPanel::insightsChanged()
{
    if (isVisible())
        refreshStructural();
    rebuild();
}

void NativeAnalysisPanel::signedInChanged()
{
    // The new state is stored before rebuild(), which reads it for the buttons. Only the step from
    // signed out to signed in loads; a repeated call while signed in just redraws.
    const bool now = m_environment.isSignedIn && m_environment.isSignedIn();
    const bool became = now && !m_signedIn;
    m_signedIn = now;
    rebuild();
    if (became && isVisible())
        m_model.load();
}

// The redraw swaps read buttons for unlock buttons, or back. Notes are loaded only once the status
// is unlocked and the panel is on screen.
void NativeAnalysisPanel::encryptionStatusChanged()
{
    rebuild();
    if (m_environment.encryptionStatus && m_environment.encryptionStatus() == Status::unlocked && isVisible())
        m_model.load();
}

void NativeAnalysisPanel::documentIDChanged()
{
    // A hidden panel does nothing here, because showEvent() runs the same two steps when it
    // appears.
    if (!isVisible())
        return;
    refreshStructural();
    m_model.load();
}

// Runs the local checks on the current elements and hands the findings to the model, which
// structure() reads back.
void NativeAnalysisPanel::refreshStructural()
{
    const QList<ScreenplayElement> elements =
        m_environment.elements ? m_environment.elements() : QList<ScreenplayElement>{};
    // Remembers what this audit saw, so that elementsChanged() can tell an edit from a change that
    // left the elements equal.
    m_audited = elements;
    const bool continuity = m_environment.insightsEnabled && m_environment.insightsEnabled();
    QList<NativeAnalysis::Finding> findings;
    // The audit captures local variables by reference. The watch callback must therefore run it
    // before returning, or the findings would be passed on empty and the references would dangle.
    const auto audit = [&] { findings = NativeAnalysis::structural(elements, continuity); };
    if (m_environment.watch)
        m_environment.watch(audit);
    else
        audit();
    m_model.setStructural(std::move(findings));
}

// Builds a complete new content widget and swaps it in. The scroll area deletes the old one, so no
// pointer to a row or button may be kept from one rebuild to the next.
void NativeAnalysisPanel::rebuild()
{
    auto* content = new QWidget(this); // built under the panel, so it draws in the panel's palette
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    column->addWidget(new InspectorSummary(
        AnalysisPanelText::headerSubtitle(m_model.run(), QDateTime::currentDateTimeUtc()), content));
    QWidget* notes = deeperRead(content);
    column->addWidget(
        new InspectorSection(u"Notes on the draft"_s, AnalysisPanelText::notesFooter(m_model.run()), notes, content));
    const bool insights = m_environment.insightsEnabled && m_environment.insightsEnabled();
    column->addWidget(new InspectorSection(u"Structure"_s, AnalysisPanelText::structureFooter(insights),
                                           structure(content), content));
    column->addStretch(1);
    m_scroll->setWidget(content); // the old content goes, with any fade of it
    // A new phase eases in over 0.2 s.
    const std::pair<int, QString> phase{int(m_model.phase().kind), m_model.phase().message};
    if (m_shownPhase && *m_shownPhase != phase && isVisible())
        m_phaseMotion = SidePanelFade::fadeIn(notes);
    // Recorded even when no fade ran, so a phase that changed while the panel was hidden does not
    // ease in at some later rebuild.
    m_shownPhase = phase;
}

// Shows or hides the toast to match the model's notice, and starts the wait that clears it.
void NativeAnalysisPanel::updateToast()
{
    const std::optional<QString> notice = m_model.notice();
    if (!notice) {
        m_toast->hide();
        return;
    }
    m_toast->setText(*notice);
    // The size must be settled before the move, which centres by it: a 200 px toast in a 300 px
    // panel starts at x = 50, with its lower edge 10 px above the panel's.
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 10);
    m_toast->show();
    // Raised so that the scroller doesn't cover it.
    m_toast->raise();
    // A notice that replaces one on screen keeps the first one's 3 seconds.
    if (m_toastWait || !m_environment.clock)
        return;
    m_toastWait = new NativeAnalysisWait(*m_environment.clock, 3.0);
    connect(m_toastWait, &NativeAnalysisWait::ended, this, [this] {
        // The wait is still emitting its signal here, so it can't be deleted at once. The pointer
        // is cleared before the notice, so a notice set in response can start a wait of its own.
        m_toastWait->deleteLater();
        m_toastWait = nullptr;
        m_model.setNotice(std::nullopt);
    });
}

// Posts the go-to command for the first element only: a finding on elements 12 and 40 goes to 12.
// An empty list does nothing.
void NativeAnalysisPanel::go(const QList<qint64>& elementIDs)
{
    if (elementIDs.isEmpty() || !m_environment.commands)
        return;
    m_environment.commands->post(QString::fromLatin1(ScreenplayWindowCommands::goToElement), m_environment.document,
                                 {{u"elementID"_s, elementIDs.first()}});
}

void NativeAnalysisPanel::startRead()
{
    // Takes the elements as they are at the click, not the copy kept by the last audit.
    m_model.start(m_environment.elements ? m_environment.elements() : QList<ScreenplayElement>{});
}

// Opens the library first, then asks for setup or unlocking. Every status but needsSetup leads to
// the unlock request, and so does a missing status callback, which counts as inactive.
void NativeAnalysisPanel::unlock()
{
    if (m_environment.openLibrary)
        m_environment.openLibrary();
    const Status status = m_environment.encryptionStatus ? m_environment.encryptionStatus() : Status::inactive;
    if (status == Status::needsSetup) {
        if (m_environment.presentSetup)
            m_environment.presentSetup();
    } else if (m_environment.presentUnlock) {
        m_environment.presentUnlock();
    }
}

// Picks the one view for the phase and run, and the order of the tests matters. A read under way
// or a failure comes before the run, so earlier results don't cover it.
QWidget* NativeAnalysisPanel::deeperRead(QWidget* parent)
{
    const auto& phase = m_model.phase();
    const auto& run = m_model.run();
    if (phase.is(Kind::starting) || phase.is(Kind::reading))
        return reading(parent);
    if (phase.is(Kind::failed))
        return new InspectorRow(failureRow(phase.message, parent), parent);
    // The skeleton is only for a first load. When a run is already there, loading falls through
    // and its notes stay on screen.
    if (phase.is(Kind::loading) && !run)
        return skeletonRows(parent);
    if (run && AnalysisPanelText::privateNotes(run->status.value()))
        return new InspectorRow(privateNotes(run->status.value(), parent), parent);
    // A run still marked Running outside the reading phases has no finished results to show, so it
    // ends at the invitation, as does having no run.
    if (run && run->status != NativeAnalysisAPI::RunStatus::Running)
        return results(parent);
    return new InspectorRow(invitation(parent), parent);
}

QWidget* NativeAnalysisPanel::invitation(QWidget* parent)
{
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 12, &layout);
    layout->addWidget(textLabel(u"A careful read of the whole script: structure, character, theme and pacing, then a "
                                "close look at the scenes it flags."_s,
                                widget));
    if (m_signedIn)
        layout->addWidget(readButton(u"Read the Whole Script"_s, widget));
    else
        layout->addWidget(symbolLine(u"person.crop.circle.badge.exclamationmark"_s,
                                     u"Connect this computer to Quirewell to get notes."_s, widget,
                                     palette().color(QPalette::PlaceholderText)));
    return widget;
}

// Gives the unlock button in place of the titled one when the user is signed in but the key is
// locked or not set up. Signed out, the start button appears disabled.
QWidget* NativeAnalysisPanel::readButton(const QString& title, QWidget* parent)
{
    const Status status = m_environment.encryptionStatus ? m_environment.encryptionStatus() : Status::inactive;
    if (m_signedIn && (status == Status::locked || status == Status::needsSetup))
        return unlockButton(parent);
    return startButton(title, parent);
}

QWidget* NativeAnalysisPanel::startButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setDefault(true);
    button->setMinimumHeight(30);
    button->setEnabled(m_signedIn);
    connect(button, &QPushButton::clicked, this, [this] { startRead(); });
    return button;
}

// The click goes to unlock(), which reads the status again, so the action follows the status at
// that moment even if the label was built under another.
QWidget* NativeAnalysisPanel::unlockButton(QWidget* parent)
{
    const Status status = m_environment.encryptionStatus ? m_environment.encryptionStatus() : Status::inactive;
    auto* button =
        new QPushButton(status == Status::needsSetup ? u"Set Up Privacy"_s : u"Unlock Your Scripts"_s, parent);
    button->setDefault(true);
    button->setMinimumHeight(30);
    connect(button, &QPushButton::clicked, this, [this] { unlock(); });
    return button;
}

QWidget* NativeAnalysisPanel::skeletonRows(QWidget* parent)
{
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 0, &layout);
    // The bars carry no text, so the name tells a screen reader what they stand for.
    widget->setAccessibleName(u"Loading notes"_s);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            layout->addWidget(new InspectorDivider(12, widget));
        auto* line = new QWidget(widget);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* circle = new SkeletonBar(8, 8, line);
        row->addWidget(circle, 0, Qt::AlignVCenter);
        auto* bars = new QVBoxLayout;
        bars->setSpacing(5);
        // The middle row has a shorter bar, 150 against 190, so the placeholders look like uneven
        // lines of text.
        bars->addWidget(new SkeletonBar(i == 1 ? 150 : 190, 9, line));
        bars->addWidget(new SkeletonBar(90, 7, line));
        row->addLayout(bars);
        row->addStretch(1);
        layout->addWidget(new InspectorRow(line, widget));
    }
    Shimmer::apply(widget, false);
    return widget;
}

QWidget* NativeAnalysisPanel::reading(QWidget* parent)
{
    const AnalysisPanelText::Reading shown = AnalysisPanelText::reading(m_model.run());
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 0, &layout);
    QVBoxLayout* head;
    QWidget* progress = stack(widget, 8, &head);
    auto* line = new QWidget(progress);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* spinner = new QProgressBar(line);
    // An equal minimum and maximum turn a progress bar into a busy indicator, with no value to
    // show.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    row->addWidget(spinner);
    row->addWidget(textLabel(shown.line, line, false, 1.0, QFont::Medium), 1);
    head->addWidget(line);
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 100);
    // Progress is a fraction of 1 and is cut to a whole percent: 0.425 shows as 42.
    bar->setValue(int(shown.progress * 100));
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    head->addWidget(bar);
    head->addWidget(textLabel(u"Keep writing. Notes appear here as they're ready."_s, progress, true, 0.9));
    layout->addWidget(new InspectorRow(progress, widget));
    for (const auto& note : shown.shown) {
        layout->addWidget(new InspectorDivider(12, widget));
        // No note is marked new during a read; that comes from the set of new keys, which only the
        // finished results carry.
        layout->addWidget(noteRow(note, false, widget));
    }
    return widget;
}

QWidget* NativeAnalysisPanel::failureRow(const QString& message, QWidget* parent)
{
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 10, &layout);
    layout->addWidget(symbolLine(u"exclamationmark.triangle.fill"_s, message, widget,
                                 AnalysisPalette::significant.resolved(palette()), false));
    // The code line appears only when validation returns a code. It can be selected, so the user
    // can copy it.
    if (const auto code = NativeSupportCode::validated(m_model.failureSupportCode())) {
        QLabel* line = textLabel(u"Support code "_s + *code, widget, true, 0.9);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setObjectName(u"supportCode"_s);
        layout->addWidget(line);
    }
    layout->addWidget(readButton(u"Try Again"_s, widget));
    return widget;
}

QWidget* NativeAnalysisPanel::privateNotes(NativeAnalysisAPI::RunStatus status, QWidget* parent)
{
    // Unwrapped without a test: deeperRead() calls this only for a status that has private notes.
    const auto notes = *AnalysisPanelText::privateNotes(status);
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 12, &layout);
    layout->addWidget(symbolLine(notes.symbol, notes.message, widget, palette().color(QPalette::PlaceholderText)));
    layout->addWidget(notes.unlocks ? unlockButton(widget) : readButton(u"Read Again"_s, widget));
    return widget;
}

// Builds one note's row and ties it to the model by the finding's key. The callbacks copy the key
// and element ids, because the finding belongs to a list that is gone by the time the user clicks.
QWidget* NativeAnalysisPanel::noteRow(const NativeAnalysisAPI::ModelFinding& finding, bool isNew, QWidget* parent)
{
    const QString key = finding.key();
    const QList<qint64> ids = finding.elementIds;
    return new CraftFindingRow(
        finding, m_model.state(key), isNew, m_expanded.contains(key),
        [this, key](NativeAnalysis::FindingState state) { m_model.mark(key, state); }, [this, ids] { go(ids); },
        [this, key](bool expanded) {
            // The row's open state is only recorded here, without a rebuild. The next build passes
            // it back, so an open note stays open.
            if (expanded)
                m_expanded.insert(key);
            else
                m_expanded.remove(key);
        },
        parent);
}

// Lays out the finished read: headline, change since the last read, notes, then a footer of
// buttons. It needs a run, which deeperRead() has checked.
QWidget* NativeAnalysisPanel::results(QWidget* parent)
{
    const auto shown = AnalysisPanelText::results(*m_model.run(), m_model.states(), m_model.previousFindings(),
                                                  m_showsHandled, m_showsAll);
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 0, &layout);
    QVBoxLayout* head;
    QWidget* header = stack(widget, 3, &head);
    head->addWidget(textLabel(shown.headline, header, false, 1.0, QFont::DemiBold));
    if (shown.changeLine) {
        QLabel* change = textLabel(*shown.changeLine, header, false, 0.9);
        QPalette p = change->palette();
        p.setColor(QPalette::WindowText, AnalysisPalette::moved.resolved(palette()));
        change->setPalette(p);
        head->addWidget(change);
    }
    layout->addWidget(new InspectorRow(header, widget));
    for (const auto& note : shown.shown) {
        layout->addWidget(new InspectorDivider(30, widget));
        layout->addWidget(noteRow(note, shown.newKeys.contains(note.key()), widget));
    }
    layout->addWidget(new InspectorDivider(12, widget));
    auto* footer = new QWidget(widget);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (shown.moreCount > 0) {
        auto* more = new QPushButton(u"Show %1 More"_s.arg(shown.moreCount), footer);
        more->setFlat(true);
        connect(more, &QPushButton::clicked, this, [this] {
            // Nothing sets this back, so the full list stays for the life of the panel, later
            // reads included. The model has not changed, so the rebuild is called directly.
            m_showsAll = true;
            rebuild();
        });
        row->addWidget(more);
    }
    if (shown.handledTitle) {
        auto* toggle = new QPushButton(*shown.handledTitle, footer);
        toggle->setFlat(true);
        connect(toggle, &QPushButton::clicked, this, [this] {
            m_showsHandled = !m_showsHandled;
            rebuild();
        });
        row->addWidget(toggle);
    }
    row->addStretch(1);
    // Unlike the other offers of a read, this one stays itself while the key is locked.
    auto* again = new QPushButton(u"Read Again"_s, footer);
    again->setEnabled(m_signedIn);
    connect(again, &QPushButton::clicked, this, [this] { startRead(); });
    row->addWidget(again);
    layout->addWidget(new InspectorRow(footer, widget));
    return widget;
}

QWidget* NativeAnalysisPanel::structure(QWidget* parent)
{
    const auto& findings = m_model.structural();
    if (findings.isEmpty())
        return new InspectorRow(symbolLine(u"checkmark.circle.fill"_s,
                                           u"Nothing to flag. The structure reads cleanly."_s, parent,
                                           palette().color(QPalette::PlaceholderText)),
                                parent);
    QVBoxLayout* layout;
    QWidget* widget = stack(parent, 0, &layout);
    for (qsizetype i = 0; i < findings.size(); ++i) {
        if (i > 0)
            layout->addWidget(new InspectorDivider(30, widget));
        // Copied for the click, since the model may have replaced its list of findings by then.
        const QList<qint64> ids = findings[i].elementIDs;
        layout->addWidget(new StructuralFindingRow(
            findings[i], [this, ids] { go(ids); }, widget));
    }
    return widget;
}
