/*
 * Holds what a script window shows and applies the rules for changing it, so that widgets need
 * only read and listen. Widgets and window commands call its operations, while the document, the
 * Listen and Analysis switch and the shared tools report their changes to private handlers. The
 * switch and document handlers compare with remembered values, so that shutting the tools down
 * happens once per change. Results go out as signals, after which listeners read the state back,
 * the toolbar through toolbarState(). appeared() ties the tools to the document after
 * construction; disappeared() stops Listen and drops the lineage connection.
 */
#include "window/ScreenplayDocumentView.h"

#include "editor/ScreenplayEditorSession.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocumentMetrics.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "document/ScreenplayDocument.h"
#include "platform/Defaults.h"
#include "service/NativeCloudNotifications.h"
#include "window/AbsentWindowTools.h"
#include "window/ScreenplayWindowCommands.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A number, and not a text that happens to read as one.
std::optional<double> numberIn(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Floating-point values are refused here, as converting one would round it: 3.7 would become
// element 4.
std::optional<qint64> integerIn(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

ScreenplayDocumentView::ScreenplayDocumentView(ScreenplayDocument& document,
                                               std::shared_ptr<const ScreenplayWindowServices> services,
                                               QObject* parent)
    : ScreenplayDocumentView(document, std::move(services), Arguments(), parent)
{}

// A null `given` is replaced by an empty value, so m_services is never null, but a function in it
// may be empty and has to be tested before use. The remembered values are filled before the
// signals are connected, because the handlers compare against them.
ScreenplayDocumentView::ScreenplayDocumentView(ScreenplayDocument& document,
                                               std::shared_ptr<const ScreenplayWindowServices> given,
                                               Arguments arguments, QObject* parent)
    : QObject(parent)
    , m_services(given ? std::move(given) : std::make_shared<const ScreenplayWindowServices>())
    , m_document(&document)
    , m_inspectorPane(arguments.inspector)
    , m_previewViewMode(arguments.previewViewMode)
{
    const ScreenplayWindowServices& services = *m_services;
    // A session passed in is used as it is, without the settings below, and stays the caller's:
    // the view deletes only what m_ownSession holds.
    if (arguments.previewEditorSession) {
        m_session = arguments.previewEditorSession;
    } else {
        m_ownSession = std::make_unique<ScreenplayEditorSession>();
        m_ownSession->setAutocorrect(services.autocorrect);
        m_ownSession->setIntelligence(services.intelligence);
        if (services.spellChecker)
            m_ownSession->setSpellChecker(services.spellChecker());
        m_session = m_ownSession.get();
    }
    const QString id = document.model().id;
    // Each tool comes from the arguments, else from the services' maker, else from
    // AbsentWindowTools. The rest of the class uses the result without a null test, so a maker has
    // to return an object.
    m_listen = arguments.previewListen ? std::move(arguments.previewListen)
        : services.makeListenModel     ? services.makeListenModel(id)
                                       : AbsentWindowTools::listenModel();
    m_analysis = arguments.previewAnalysis ? std::move(arguments.previewAnalysis)
        : services.makeAnalysisModel       ? services.makeAnalysisModel(id)
                                           : AbsentWindowTools::analysisModel();
    m_sharedTools = arguments.previewSharedTools ? std::move(arguments.previewSharedTools)
        : services.makeSharedTools               ? services.makeSharedTools()
                                                 : AbsentWindowTools::sharedTools();
    // The switch and the defaults below are plain pointers to objects the view does not own, which
    // have to outlive it.
    m_listenAndAnalysis = arguments.listenAndAnalysis ? arguments.listenAndAnalysis
        : services.listenAndAnalysis                  ? services.listenAndAnalysis
                                                      : &AbsentWindowTools::listenAndAnalysis();
    m_defaults = arguments.defaults ? arguments.defaults : &Defaults::standard();
    // Writing-sprint counts are measured when the sprints are installed.
    ScreenplayDocumentMetrics::Measures measures;
    measures.analyze = ScreenplayAnalysisMemo::analyzerFor(document);
    if (services.makeSprintMeasure)
        measures.measureSprint = services.makeSprintMeasure();
    // Taken before the next statement, which moves `measures` away in the same call that passes
    // this flag; the order in which arguments are evaluated is not fixed.
    const bool measuresSprint = bool(measures.measureSprint);
    m_metrics =
        std::make_unique<ScreenplayDocumentMetrics>(document.model().elements, measuresSprint, std::move(measures));

    // The starting point for the handlers. A window opened on a script that already blocks starts
    // with m_wasBlocking true, so the first document signal does not count as a change to
    // blocking.
    m_wasEnabled = m_listenAndAnalysis->isEnabled();
    m_wasBlocking = isBlocking();
    m_documentID = id;
    m_sharedDocumentID = sharedDocumentID();

    // Only going from on to off shuts the tools down. Being switched on opens no pane; the toolbar
    // is just told to look again.
    connect(m_listenAndAnalysis, &ListenAndAnalysisSwitch::changed, this, [this] {
        const bool enabled = m_listenAndAnalysis->isEnabled();
        const bool turnedOff = m_wasEnabled && !enabled;
        m_wasEnabled = enabled;
        if (turnedOff)
            turnOff();
        Q_EMIT toolbarChanged();
    });
    connect(m_sharedTools.get(), &DocumentSharedTools::hiddenChanged, this, [this](bool hidden) {
        hiddenChanged(hidden);
        Q_EMIT toolbarChanged();
    });
    // Before the status bar and the other followers of this view hear of the change: the counts they
    // read are moved by it first.
    connect(&document, &ScreenplayDocument::contentChanged, this, &ScreenplayDocumentView::contentChanged);
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayDocumentView::documentChanged);
    // Defaults may be written from any thread; the width is followed on this one.
    connect(
        m_defaults, &Defaults::valueChanged, this,
        [this](const QString& key) {
            if (key == QLatin1StringView(sidePanelWidthKey))
                Q_EMIT sidePanelWidthChanged();
        },
        Qt::AutoConnection);
    if (services.commands)
        connect(services.commands, &ScreenplayWindowCommands::posted, this, &ScreenplayDocumentView::answer);
}

// Defined here, where the types the header only forward-declares are complete, as the unique_ptr
// members need to delete them.
ScreenplayDocumentView::~ScreenplayDocumentView() = default;

// ---- Side panel

void ScreenplayDocumentView::setPane(std::optional<InspectorPane> pane)
{
    // Runs ahead of the comparison below, so asking to close an already closed pane still pauses
    // audio that is sounding.
    if (!pane) {
        DocumentListenPlayer& player = m_listen->player();
        if (DocumentListenPlayer::isListening(player.status()))
            player.pause();
    }
    if (pane == m_inspectorPane)
        return;
    m_inspectorPane = pane;
    Q_EMIT paneChanged();
    Q_EMIT toolbarChanged();
}

void ScreenplayDocumentView::toggle(InspectorPane pane)
{
    if (!m_listenAndAnalysis->isOnThisComputer())
        return;
    if (m_listenAndAnalysis->accountEnabled() == false)
        return;
    if (isBlocking())
        return;
    if (pane == InspectorPane::Analysis && (!m_listenAndAnalysis->isEnabled() || m_sharedTools->hidden()))
        return;
    // With Listen open, toggle(Analysis) switches panes and playback goes on; a second
    // toggle(Analysis) finds its own pane open and passes nullopt, which closes it and pauses.
    setPane(m_inspectorPane == pane ? std::nullopt : std::optional(pane));
}

double ScreenplayDocumentView::sidePanelWidth() const
{
    const std::optional<double> stored = m_defaults->doubleValue(QLatin1StringView(sidePanelWidthKey));
    return stored && std::isfinite(*stored) ? *stored : defaultSidePanelWidth;
}

void ScreenplayDocumentView::setSidePanelWidth(double width)
{
    if (!std::isfinite(width))
        return;
    // No signal is sent from here: the defaults report the new value and the constructor's handler
    // turns that into sidePanelWidthChanged, by the same route for this window and the others.
    m_defaults->setDouble(QLatin1StringView(sidePanelWidthKey), width);
}

bool ScreenplayDocumentView::showsSidePanel() const
{
    return m_inspectorPane && m_listenAndAnalysis->isEnabled() && !isBlocking();
}

bool ScreenplayDocumentView::showsAnalysis() const
{
    return m_listenAndAnalysis->isEnabled() && !m_sharedTools->hidden();
}

bool ScreenplayDocumentView::showsChangesPanel() const
{
    return m_document && m_document->sharedWindow() && !isBlocking();
}

bool ScreenplayDocumentView::isBlocking() const
{
    // The policy's reads take its lock.
    return m_document && m_document->sharedWindow() && m_document->sharedWindow()->policy().isBlocking();
}

// ---- Sheets

void ScreenplayDocumentView::setShowsWritingStats(bool shows)
{
    if (shows == m_showsWritingStats)
        return;
    m_showsWritingStats = shows;
    Q_EMIT sheetsChanged();
}

void ScreenplayDocumentView::setShowsScriptAssistSettings(bool shows)
{
    if (shows == m_showsScriptAssistSettings)
        return;
    m_showsScriptAssistSettings = shows;
    Q_EMIT sheetsChanged();
}

// ---- Lifetime and handlers

void ScreenplayDocumentView::appeared()
{
    if (m_previewViewMode)
        m_session->setViewMode(*m_previewViewMode);
    if (const auto& shown = m_services->scriptWindowShown)
        shown();
    if (!m_document)
        return;
    m_sharedTools->follow(*m_document);
    // The callbacks are handed to the analysis and the player and may fire late, so they hold
    // guarded pointers and do nothing once the object is gone.
    const QPointer<DocumentSharedTools> tools(m_sharedTools.get());
    const auto refused = [tools] {
        if (tools)
            tools->refusedByServer();
    };
    m_analysis->setOnSharedRefusal(refused);
    m_listen->player().setOnSharedRefusal(refused);
    const QPointer<ScreenplayDocument> document(m_document);
    m_analysis->setResolveIdentity([document]() -> std::optional<QString> {
        if (!document)
            return std::nullopt;
        // The service keys the analysis by the id: a script file without a random one gets it now.
        document->identity().adoptRandomIdentityIfNeeded(true);
        // Read after the adoption, so that an id just taken is the one checked and returned. An id
        // of neither accepted form gives none.
        return serviceIdentity(document->model().id);
    });
    // The constructor recorded the shared id without telling the player, and documentChanged()
    // sends it only when it differs, so the present value has to be sent here.
    m_listen->player().setSharedDocumentID(m_sharedDocumentID);
    // The lineage lookup may now answer otherwise for a script file whose id is not random.
    NativeCloudNotifications* const notices = m_services->cloudNotifications;
    // The stored connection doubles as a flag: a second appeared() with no disappeared() between
    // does not connect twice.
    if (!m_lineageChanged && notices) {
        m_lineageChanged = connect(
            notices, &NativeCloudNotifications::documentLineageChanged, this,
            [document] {
                if (document)
                    document->identity().adoptRandomIdentityIfNeeded(false);
            },
            Qt::QueuedConnection);
    }
}

void ScreenplayDocumentView::disappeared()
{
    m_listen->player().stop();
    disconnect(m_lineageChanged);
    m_lineageChanged = {};
}

// Called when the switch goes off and when a shared script starts to block. It emits paneChanged
// but not toolbarChanged, which both callers emit after it.
void ScreenplayDocumentView::turnOff()
{
    m_listen->raiseGeneration();
    m_listen->stopPreview();
    m_listen->player().stop();
    m_listen->setPreparing(false);
    m_analysis->invalidate();
    // Directly, not through setPane: playback has already stopped.
    if (m_inspectorPane) {
        m_inspectorPane.reset();
        Q_EMIT paneChanged();
    }
}

void ScreenplayDocumentView::hiddenChanged(bool hidden)
{
    const bool studioListenOpen = m_inspectorPane == InspectorPane::Listen && m_listen->usesStudioVoices();
    // The studio-voice change runs after the steps below, with the elements of that moment.
    const QPointer<ScreenplayDocumentView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, hidden] {
            if (self && self->m_document)
                self->m_listen->setStudioAllowed(!hidden, self->m_document->model().elements);
        },
        Qt::QueuedConnection);
    if (!hidden)
        return;
    m_analysis->invalidate();
    // Listen with voices other than the studio ones stays open, and then no notice is set either.
    if (m_inspectorPane == InspectorPane::Analysis || studioListenOpen) {
        m_sharedTools->setNotice(QString::fromLatin1(toolsTurnedOffNotice));
        setPane(std::nullopt);
    }
}

std::optional<QString> ScreenplayDocumentView::sharedDocumentID() const
{
    if (!m_document || !m_document->sharedWindow())
        return std::nullopt;
    return m_document->sharedWindow()->sharedDocumentID();
}

void ScreenplayDocumentView::contentChanged(const ScriptChange& change)
{
    // A whole model may bring another id, which the document's state follows.
    if (change.changes(ScriptChange::Part::Other))
        documentChanged();
    if (!m_document || !change.changes(ScriptChange::Part::Elements))
        return;
    // take() moves the cached heading counts by this splice instead of counting the list again, so
    // it has to be given each change of the elements.
    m_sceneCount.take(change.elements);
    // The analysis and sprint counts follow the elements alone; an equal list changes nothing.
    m_metrics->update(m_document->model().elements, QDateTime::currentDateTime());
}

void ScreenplayDocumentView::documentChanged()
{
    if (!m_document)
        return;
    const bool blocking = isBlocking();
    // Only the step from not blocking to blocking shuts the tools down. Later signals from a
    // script still blocked pass by, and when it is released the pane is not reopened.
    const bool becameBlocking = blocking && !m_wasBlocking;
    m_wasBlocking = blocking;
    if (becameBlocking)
        turnOff();

    const std::optional<QString> sharedID = sharedDocumentID();
    if (sharedID != m_sharedDocumentID) {
        m_sharedDocumentID = sharedID;
        m_listen->player().setSharedDocumentID(sharedID);
    }
    const QString& id = m_document->model().id;
    if (id != m_documentID) {
        m_documentID = id;
        m_analysis->setDocumentID(id);
        m_listen->adopt(id);
    }
    // Sent even when nothing above differed, since the buttons also depend on the access policy,
    // which is not compared here.
    Q_EMIT toolbarChanged();
}

// Tests the form only. "quirewell-" has ten characters, so the text from position 10 is matched
// against the same pattern, and the whole id, prefix included, is returned. Upper-case hex digits
// fit neither form.
std::optional<QString> ScreenplayDocumentView::serviceIdentity(const QString& documentID)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    if (uuid.match(documentID).hasMatch())
        return documentID;
    static const QLatin1StringView prefix("quirewell-");
    if (documentID.startsWith(prefix) && uuid.match(documentID.mid(prefix.size())).hasMatch())
        return documentID;
    return std::nullopt;
}

// ---- Window commands

void ScreenplayDocumentView::answer(const QString& command, QObject* object, const QVariantMap& userInfo)
{
    // Commands for other scripts, and those addressed to no script, are not this window's.
    if (!m_document || object != m_document.data())
        return;
    using Commands = ScreenplayWindowCommands;
    const ScreenplayWindowServices& services = *m_services;
    // Commands carry loosely typed values, so the mode is checked before use: one that is not a
    // string, or is an unknown name, is dropped and the view mode stays.
    if (command == QLatin1StringView(Commands::setViewMode)) {
        const QVariant value = userInfo.value(QStringLiteral("mode"));
        if (value.typeId() != QMetaType::QString)
            return;
        const std::optional<NativeEditorViewMode> mode = NativeEditorViewModes::fromRawValue(value.toString());
        if (!mode)
            return;
        // The beat board edits the script, so a script that may not be edited stays out of it.
        if (*mode == NativeEditorViewMode::BeatBoard && !m_document->accessPolicy().canEdit)
            return;
        m_session->setViewMode(*mode);
    } else if (command == QLatin1StringView(Commands::adjustZoom)) {
        // The amount is added to the present zoom: at 100, an amount of -10 asks the session for
        // 90. NaN and infinity are dropped, as they would spoil the sum.
        const std::optional<double> amount = numberIn(userInfo.value(QStringLiteral("amount")));
        if (amount && std::isfinite(*amount))
            m_session->setZoom(m_session->zoom() + *amount);
    } else if (command == QLatin1StringView(Commands::actualSize)) {
        m_session->setZoom(100);
    } else if (command == QLatin1StringView(Commands::toggleSceneStrip)) {
        m_session->setShowsSceneStrip(!m_session->showsSceneStrip());
    } else if (command == QLatin1StringView(Commands::toggleRuler)) {
        m_session->setShowsRuler(!m_session->showsRuler());
    } else if (command == QLatin1StringView(Commands::toggleScriptNotes)) {
        m_session->setShowsScriptNotes(!m_session->showsScriptNotes());
    } else if (command == QLatin1StringView(Commands::toggleAnalysis)) {
        // Goes through toggle(), so the command obeys the same conditions as the toolbar button.
        toggle(InspectorPane::Analysis);
    } else if (command == QLatin1StringView(Commands::toggleListen)) {
        toggle(InspectorPane::Listen);
    } else if (command == QLatin1StringView(Commands::goToElement)) {
        if (const std::optional<qint64> id = integerIn(userInfo.value(QStringLiteral("elementID"))))
            Q_EMIT goToElementRequested(*id);
    } else if (command == QLatin1StringView(Commands::showTitlePage)) {
        Q_EMIT titlePageRequested();
    } else if (command == QLatin1StringView(Commands::toggleNavigator)) {
        Q_EMIT navigatorRequested();
    } else if (command == QLatin1StringView(Commands::showWritingStats)) {
        if (services.writingStats)
            setShowsWritingStats(true);
    } else if (command == QLatin1StringView(Commands::showScriptAssistSettings)) {
        if (services.scriptAssistSettings && m_document->accessPolicy().canEdit)
            setShowsScriptAssistSettings(true);
    }
}

// ---- Toolbar

bool ScreenplayDocumentView::beatBoardAvailable() const
{
    return m_services->beatBoard && m_document && m_document->accessPolicy().canEdit;
}

void ScreenplayDocumentView::showBeatBoard()
{
    // Tested again at the click, because the button may still show an older state.
    if (beatBoardAvailable())
        m_session->setViewMode(NativeEditorViewMode::BeatBoard);
}

// Built afresh at each call. The values of a button stand in the order present, enabled, active,
// help: an area that is not installed takes its button away, while missing rights only disable it.
ScreenplayDocumentView::ToolbarState ScreenplayDocumentView::toolbarState() const
{
    ToolbarState state;
    if (!m_document)
        return state;
    const ScreenplayWindowServices& services = *m_services;
    const NativeDocumentAccessPolicy access = m_document->accessPolicy();
    const bool blocking = isBlocking();

    state.library = {bool(services.showLibrary), true, false, QStringLiteral("Show Local Library")};
    state.beatBoard = {bool(services.beatBoard), access.canEdit, false, QStringLiteral("Show Beat Board")};
    state.viewModeAllowsBeatBoard = access.canEdit && services.beatBoard;
    state.titlePage = {bool(services.titlePageWindow), access.canViewTitlePage, false,
                       QStringLiteral("Show Title Page")};
    state.elementPickerEnabled = access.canEdit;
    state.writingStats = {bool(services.writingStats), access.canEdit, false, QStringLiteral("Show Writing Stats")};
    state.navigator = {bool(services.navigatorWindow), access.canNavigate, false, QStringLiteral("Show Navigator")};
    // Present needs the maker as well as the shared window, and the toolbar relies on that: it
    // calls changesButton without testing it. The help stays empty because the toolbar does not
    // apply it to this button.
    state.changes = {m_document->sharedWindow() != nullptr && bool(services.changesButton), !blocking, false,
                     QString()};

    const bool enabled = m_listenAndAnalysis->isEnabled();
    const bool analysisOpen = m_inspectorPane == InspectorPane::Analysis;
    const bool listenOpen = m_inspectorPane == InspectorPane::Listen;
    // Hiding the shared tools takes Analysis away but leaves Listen, while a blocking script
    // disables both without removing them.
    state.analysis = {enabled && !m_sharedTools->hidden(), !blocking, analysisOpen,
                      analysisOpen ? QStringLiteral("Hide Analysis (Ctrl+Alt+A)")
                                   : QStringLiteral("Show Analysis (Ctrl+Alt+A)")};
    state.listen = {enabled, !blocking, listenOpen,
                    listenOpen ? QStringLiteral("Hide Listen (Ctrl+Shift+L)")
                               : QStringLiteral("Show Listen (Ctrl+Shift+L)")};
    return state;
}
