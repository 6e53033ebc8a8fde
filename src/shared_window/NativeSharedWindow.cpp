// The window's binding: how a document becomes shared, the wait for the shared document, the adapters,
// and what each published session state does to the window.
#include "shared_window/NativeSharedWindow.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "model/NativeBeatIdentifier.h"
#include "platform/NativeSystemClock.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardSide.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedDocumentWrites.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAuthorColorsDriver.h"
#include "shared_authorship_views/NativeCollisionMarksLayer.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared/store/NativeSharedMetaUploader.h"
#include "shared_window/NativeSharedMoment.h"
#include "shared_window/NativeSharedStatusModel.h"

#include <QUndoStack>

namespace {

// Stands in as title and display name until the shared document has been read.
constexpr auto sharedTitle = "A shared script";

// Lets a task run on its own; its result, if any, is not wanted.
template<typename T> void detach(QCoro::Task<T>&& task)
{
    // QCoro starts a task at once and does not cancel it when the Task object goes, so dropping it
    // here leaves the coroutine running.
    Q_UNUSED(task);
}

SharedMeta metaOf(const QuirewellDocumentModel& model)
{
    return SharedMeta{model.meta.title, model.stats.pages, model.stats.words};
}

} // namespace

NativeSharedWindow::NativeSharedWindow(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                                       NativeSharedLibraryRow row, std::shared_ptr<NativeSharedEngines> engines,
                                       std::shared_ptr<const NativeSharedWindowHooks> hooks)
    : m_session(std::move(session))
    , m_row(std::move(row))
    , m_boardWindow(std::make_unique<NativeSharedBoardWindow>())
    , m_boardSide(std::make_unique<NativeSharedBoardSide>(m_boardWindow.get()))
    , m_document(&document)
    , m_engines(std::move(engines))
    , m_hooks(hooks ? std::move(hooks) : std::make_shared<const NativeSharedWindowHooks>())
{
    // Both start from the session's present state, so the first refresh() emits viewChanged only
    // if the status has moved since.
    m_lastState = m_session->state();
    m_view = NativeSharedStatusModel::view(m_lastState);
    connect(m_boardWindow.get(), &NativeSharedBoardWindow::boardNoticeChanged, this,
            &NativeSharedWindow::boardNoticeChanged);
    connect(m_boardWindow.get(), &NativeSharedBoardWindow::restoredCardsChanged, this,
            &NativeSharedWindow::restoredCardsChanged);
}

NativeSharedWindow::~NativeSharedWindow()
{
    delete m_keyObserver.data();
    disconnect(m_watch);
    disconnect(m_metaWatch);
    disconnect(m_metaContentWatch);
    // The member is emptied before the unsubscribe function runs, so a call back into this window
    // can't run it twice.
    if (m_waitingForDocument)
        std::exchange(m_waitingForDocument, {})();
    if (m_board)
        m_board->stop();
}

// ---- the document's side

std::shared_ptr<NativeSharedWindow>
NativeSharedWindow::becomeShared(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                                 NativeSharedLibraryRow row, std::shared_ptr<NativeSharedEngines> engines,
                                 std::shared_ptr<const NativeSharedWindowHooks> hooks, std::optional<Opened> opened)
{
    // With a document already read, its model is shown straight away; without one, an empty
    // placeholder stands in until readTask() brings the model.
    if (opened) {
        document.storageHost().showSharedModel(opened->model);
    } else {
        QuirewellDocumentModel blank =
            QuirewellDocumentModel::blank(QString::fromUtf8(sharedTitle), QDateTime::currentDateTimeUtc());
        // The placeholder carries the shared script's own id. This has to be read here, before the
        // row is moved into the window below.
        blank.id = row.id;
        blank.elements.clear();
        document.storageHost().showSharedModel(std::move(blank));
    }
    // A shared script is no file on this computer; it keeps its type.
    if (document.fileType().isEmpty())
        document.setFileType(ScreenplayDocument::nativeTypeName());
    document.setDisplayName(opened ? opened->model.meta.title : QString::fromUtf8(sharedTitle));

    // A shared_ptr must own the window before start(): readDocument() passes weak_from_this(),
    // which would be empty otherwise, and the read's result would be dropped.
    std::shared_ptr<NativeSharedWindow> window(
        new NativeSharedWindow(document, std::move(session), std::move(row), std::move(engines), std::move(hooks)));
    // Binding before start() makes start() skip the wait for the document.
    if (opened)
        window->makeBinding(opened->heads, std::nullopt, std::nullopt);
    window->start();
    SharedScriptStorage::moveIn(document, window);
    // A binding made above came before the storage moved in, and attachBindings() does nothing
    // unless the storage's window is this one. It is therefore called again here.
    window->attachBindings();
    return window;
}

NativeSharedWindow* NativeSharedWindow::of(const ScreenplayDocument& document)
{
    // Null both when the document has no shared window and when it has one of another class.
    return dynamic_cast<NativeSharedWindow*>(document.sharedWindow());
}

std::shared_ptr<NativeSharedSession> NativeSharedWindow::shared(const ScreenplayDocument& document)
{
    const NativeSharedWindow* window = of(document);
    return window ? window->m_session : nullptr;
}

// ---- published values

ScreenplayDocument* NativeSharedWindow::document() const
{
    return m_document;
}

void NativeSharedWindow::setEditorNotice(std::optional<QString> notice, QString symbol)
{
    // The same text with a different symbol still counts as a change; only an identical pair is
    // silent.
    if (notice == m_editorNotice && symbol == m_editorNoticeSymbol)
        return;
    m_editorNotice = std::move(notice);
    m_editorNoticeSymbol = std::move(symbol);
    Q_EMIT editorNoticeChanged();
}

const std::optional<QString>& NativeSharedWindow::boardNotice() const
{
    return m_boardWindow->boardNotice();
}

void NativeSharedWindow::setBoardNotice(std::optional<QString> notice)
{
    m_boardWindow->setBoardNotice(std::move(notice));
}

QSet<QString> NativeSharedWindow::restoredCards() const
{
    return m_boardWindow->restoredCards();
}

std::optional<QString> NativeSharedWindow::sharedDocumentID() const
{
    return m_session->documentId();
}

std::optional<bool> NativeSharedWindow::sessionAllowsListenAndAnalysis() const
{
    return m_session->state().listenAndAnalysisAllowed;
}

// Calls back on each state change of the current session and once for each replacement. The
// returned function ends both connections; if it is never called, they last as long as the window.
std::function<void()> NativeSharedWindow::watchSession(std::function<void()> changed)
{
    // Follows the window's session as it is replaced by a reopen.
    auto following = std::make_shared<QMetaObject::Connection>();
    // The connection and the function are held by shared_ptr because the slot and the returned
    // stopper must both act on whichever connection is current, not on a copy taken at the start.
    auto follow = std::make_shared<std::function<void()>>();
    const QPointer<NativeSharedWindow> self(this);
    *follow = [self, following, changed] {
        // The old session's connection goes first, so a replaced session can't keep reporting. On
        // the first run the connection is empty and disconnecting it does nothing.
        disconnect(*following);
        if (self)
            *following = connect(self->m_session.get(), &NativePresenceSession::stateChanged, self, changed);
    };
    (*follow)();
    const QMetaObject::Connection replaced =
        connect(this, &NativeSharedWindow::sessionChanged, this, [follow, changed] {
            (*follow)();
            // The new session may already differ from the old one without emitting anything, so
            // the watcher is told once at the switch.
            changed();
        });
    return [following, replaced] {
        disconnect(*following);
        disconnect(replaced);
    };
}

void NativeSharedWindow::refetchRow()
{
    detach(m_session->fetchRow());
}

std::unique_ptr<ScreenplaySharedPresence> NativeSharedWindow::makePresence(ScreenplayTextView& textView)
{
    return std::make_unique<NativeSharedPresenceDriver>(&textView, m_document, m_session, m_session->clock());
}

// Built on first request and kept for one session. After a reopen the next call returns a
// different model, so a caller must not hold the pointer past sessionChanged. Null without a
// session.
NativeAttributionModel* NativeSharedWindow::attributionModel() const
{
    if (!m_session)
        return nullptr;
    if (!m_attribution || m_attribution->session() != m_session.get()) {
        // The views still on the old model rebind when the session is replaced; it goes once they have.
        if (m_attribution)
            m_attribution.release()->deleteLater();
        m_attribution = std::make_unique<NativeAttributionModel>(m_session);
    }
    return m_attribution.get();
}

ScreenplayCollisionMarksLayer* NativeSharedWindow::makeMarksLayer(ScreenplayTextView& textView)
{
    return new NativeCollisionMarksLayer(textView);
}

std::unique_ptr<ScreenplayAuthorColors> NativeSharedWindow::makeAuthorColors(ScreenplayTextView& textView)
{
    NativeAttributionModel* model = attributionModel();
    // The caller gets a plain base object rather than null when there is nothing to colour from.
    if (!model || !m_document)
        return std::make_unique<ScreenplayAuthorColors>();
    auto driver = std::make_unique<NativeAuthorColorsDriver>(textView, *m_document, *model);
    // A reopen's new session has a new model, with the colours off.
    connect(this, &NativeSharedWindow::sessionChanged, driver.get(), [this, follows = driver.get()] {
        if (NativeAttributionModel* fresh = attributionModel())
            follows->setModel(*fresh);
    });
    return driver;
}

// ---- start, the wait for the document, the adapters

void NativeSharedWindow::start()
{
    const QPointer<NativeSharedWindow> self(this);
    // Starting again must leave one subscription, or each state would refresh the window twice.
    disconnect(m_watch);
    m_watch = connect(m_session.get(), &NativePresenceSession::stateChanged, this, [self] {
        if (self)
            self->refresh();
    });
    refresh();
    // A reopen asked of the session (the coordinator, after a sign-in) is this window's.
    m_session->setReopen([self] {
        if (self)
            self->reopen();
    });
    if (!m_binding)
        waitForDocument();
    refresh();
}

void NativeSharedWindow::waitForDocument()
{
    // One subscription at a time, and none once a binding exists.
    if (m_binding || m_waitingForDocument)
        return;
    const QPointer<NativeSharedWindow> self(this);
    // The event's content is ignored: whatever the engine reports is a reason to try the read
    // again.
    m_waitingForDocument = m_session->subscribe([self](const NativeSharedEngineEvent&) {
        if (self)
            self->readDocument();
    });
    // The document may already be there, in which case no further event need come, so one read is
    // tried at once.
    readDocument();
}

void NativeSharedWindow::stopWaiting()
{
    if (m_waitingForDocument)
        std::exchange(m_waitingForDocument, {})();
}

void NativeSharedWindow::readDocument()
{
    // Engine events can arrive while a read is under way; the flag keeps them from starting a
    // second one.
    if (m_binding || m_readingDocument || m_cleared)
        return;
    m_readingDocument = true;
    readTask(weak_from_this(), m_session);
}

QCoro::Task<void> NativeSharedWindow::readTask(std::weak_ptr<NativeSharedWindow> weak,
                                               std::shared_ptr<NativeSharedSession> session)
{
    // The session and engine are held in the coroutine's frame, so both outlive the wait even if
    // the window goes or changes session meanwhile.
    const std::shared_ptr<NativeSharedDocumentEngine> engine = session->engine();
    auto reading = engine->opened();
    const SharedResult<std::optional<Opened>> read = co_await reading;
    const std::shared_ptr<NativeSharedWindow> window = weak.lock();
    if (!window)
        co_return;
    // Cleared before the checks below, since they may return early and a flag left set would block
    // each later attempt.
    window->m_readingDocument = false;
    // A thrown error counts as no document yet: the next engine event tries again.
    if (!read || !*read)
        co_return;
    // All of these can change during the wait: a binding made elsewhere, a new session, a script
    // let go or a closing window each make this result stale, so it is dropped.
    if (window->m_binding || window->m_session != session || window->m_cleared || window->m_closing)
        co_return;
    ScreenplayDocument* document = window->m_document;
    if (!document)
        co_return;
    const Opened& opened = **read;
    window->stopWaiting();
    // Undo steps recorded on the placeholder don't fit the model that replaces it, so they go
    // before it is shown.
    document->undoStack()->clear();
    document->storageHost().showSharedModel(opened.model);
    document->setDisplayName(opened.model.meta.title);
    // The binding comes after the model is shown, because the heads describe exactly that text.
    window->makeBinding(opened.heads, std::nullopt, std::nullopt);
    // Editing depends on there being a binding, so the state is worked out again now that one
    // exists.
    window->refresh();
}

void NativeSharedWindow::attachBindings()
{
    // Does nothing unless the document's storage belongs to this window, so a window can't put its
    // bindings into another's storage.
    SharedScriptStorage* storage = m_document ? SharedScriptStorage::of(*m_document) : nullptr;
    if (!storage || storage->sharedWindow() != this)
        return;
    storage->setTextBinding(m_binding);
    storage->setFieldBinding(m_fields);
}

// Connects the document to the session: text, title-page fields, beat board and summary. The
// document must already show the model that the heads belong to. It can run again: the old field
// and board syncs are stopped and the old summary connections dropped before new ones are made.
// Without a document it does nothing.
void NativeSharedWindow::makeBinding(const AutomergeHeads& heads,
                                     std::optional<NativeSharedEditorBinding::Carried> carried,
                                     std::optional<NativeDocumentFields> fieldsBase)
{
    ScreenplayDocument* document = m_document;
    if (!document)
        return;
    const std::shared_ptr<NativeSharedEditing> engine = m_session;
    const QPointer<NativeSharedWindow> self(this);

    // Editor binding, its notices and the marks of the lines shown now.
    auto* textView = qobject_cast<ScreenplayTextView*>(document->sharedTextView());
    m_binding = std::make_shared<NativeSharedEditorBinding>(
        engine, textView, document, heads, document->undoStack(), NativeSharedEditorBinding::defaultPasteLimit,
        std::move(carried), NativeSharedEditorBinding::recordingIn(m_session->supportLog()), m_session->clock());
    m_binding->setOnNotice([self](const QString& text) {
        if (self)
            self->setEditorNotice(text);
    });
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would die with the temporary lambda at the end of this
    // statement, while the coroutine may still be waiting. The weak pointer drops the marks if the
    // binding has gone by then.
    [](std::shared_ptr<NativeSharedSession> session,
       std::weak_ptr<NativeSharedEditorBinding> weak) -> QCoro::Task<void> {
        auto asking = session->shown();
        const NativeSharedEditing::Shown shown = co_await asking;
        if (const auto binding = weak.lock())
            binding->noteMarks(shown.elements);
    }(m_session, m_binding);

    // Title-page fields.
    if (m_fields)
        m_fields->stop();
    m_fields = std::make_shared<NativeSharedFieldSync>(engine, document, std::make_shared<NativeSystemClock>(),
                                                       std::move(fieldsBase));
    attachBindings();

    // Beat board: a refused card change says so once per window.
    if (m_board)
        m_board->stop();
    m_board = std::make_unique<NativeSharedBoardSync>(engine, document, m_boardWindow.get(), heads);
    NativeSharedBoardWindow* boardWindow = m_boardWindow.get();
    m_board->onRefused = [boardWindow] { boardWindow->sayCannotEdit(); };
    // Set anew on each binding, so the board window works with the sync just made and not the one
    // it replaced.
    m_boardWindow->board = m_board.get();

    // Cards another writer restored show their mark at once.
    QSet<QString> keys = beatKeys(document->model().beats);
    // Without identifiable cards there is nothing to ask the session for.
    if (!keys.isEmpty()) {
        // Parameters instead of captures again, so the values last through the wait. A failed
        // read, or a document closed meanwhile, leaves the board as it is.
        [](std::shared_ptr<NativeSharedSession> session, QSet<QString> keys, QPointer<ScreenplayDocument> document,
           QPointer<NativeSharedBoardWindow> board) -> QCoro::Task<void> {
            auto asking = session->boardCards(std::move(keys));
            const SharedResult<QMap<QString, std::optional<JSONObject>>> cards = co_await asking;
            if (!cards || !document)
                co_return;
            // One restored card is enough to patch the board, and then all the cards read are
            // passed on. A card the session has no value for counts as not restored.
            const bool restored =
                std::any_of(cards->cbegin(), cards->cend(), [](const std::optional<JSONObject>& card) {
                    return card && card->contains(QStringLiteral("restored"));
                });
            if (restored)
                NativeSharedDocumentWrites::patchSharedBoard(*document, board, *cards);
        }(m_session, std::move(keys), QPointer<ScreenplayDocument>(document),
                                                    QPointer<NativeSharedBoardWindow>(boardWindow));
    }

    // The sealed summary follows the model.
    disconnect(m_metaWatch);
    disconnect(m_metaContentWatch);
    // Without the hook there is no uploader, and the document is not watched for a summary at all.
    m_meta = m_hooks->metaUploader ? m_hooks->metaUploader(*m_session) : nullptr;
    if (const std::shared_ptr<NativeSharedMetaUploader> meta = m_meta) {
        // Shared because each connection keeps its own copy of feed: both must compare with the
        // same last summary, or one change could be sent twice.
        auto last = std::make_shared<std::optional<SharedMeta>>();
        const QPointer<ScreenplayDocument> watched(document);
        const auto feed = [meta, last, watched] {
            if (!watched)
                return;
            const SharedMeta now = metaOf(watched->model());
            // Most edits leave the summary alone: fixing a typo in a script of 3 pages and 500
            // words gives the same title and counts, so nothing is sent. The first call compares
            // with an empty value and so always sends.
            if (*last == now)
                return;
            *last = now;
            meta->update(now);
        };
        m_metaWatch = connect(document, &ScreenplayDocument::changed, document, feed);
        m_metaContentWatch =
            connect(document, &ScreenplayDocument::contentChanged, document, [feed](const ScriptChange& change) {
                using Part = ScriptChange::Part;
                // A change to other parts alone returns here, without building a summary.
                if (change.parts & (Part::Elements | Part::TitlePage | Part::Other))
                    feed();
            });
        // Sends the present summary now instead of waiting for the first edit.
        feed();
    }
}

// Collects the identifiers of the cards. Entries that aren't objects or have no key are skipped,
// and duplicates fold together: two cards with key "a" and a bare string give a set of one.
QSet<QString> NativeSharedWindow::beatKeys(const JSONArray& beats)
{
    QSet<QString> keys;
    for (const JSONValue& card : beats) {
        const JSONObject* object = card.as<JSONObject>();
        if (!object)
            continue;
        if (const std::optional<QString> key = NativeBeatIdentifier::key(*object))
            keys.insert(*key);
    }
    return keys;
}

// ---- every published state

bool NativeSharedWindow::holdsUnsentWork(const NativeSharedSessionState& state) const
{
    return !state.durable || state.holdsUnsent || !m_lastState.durable || m_lastState.holdsUnsent || m_lastQueued
        || (m_binding && !m_binding->isDisposed() && m_binding->hasUnsent());
}

// Works out the view, the editing policy and the signals from one session state, the given one or
// else the session's own. The order matters: unsent work is judged against the previous state
// before that is overwritten, and letGo() runs only after the policy has been updated.
void NativeSharedWindow::refresh(std::optional<NativeSharedSessionState> given)
{
    const NativeSharedSessionState state = given ? std::move(*given) : m_session->state();
    const bool removal = state.stopped == NativeSharedStop::removed || state.status == NativeSharedSyncStatus::removed;

    // A removed script whose unsent work only this window holds keeps showing it, read-only, under the
    // warning that this computer can't keep it.
    if (removal && !m_cleared && holdsUnsentWork(state))
        m_keepsUnsent = true;
    NativeSharedStatusView view = NativeSharedStatusModel::view(state);
    if (m_keepsUnsent)
        view = NativeSharedStatusModel::view(state.status, false, NativeSharedStop::removed, state.holdsUnsent);
    if (view != m_view) {
        // Stored before the signal, so a slot that reads the view back gets the new one.
        m_view = view;
        Q_EMIT viewChanged();
    }

    const bool freezing = m_closing || m_reopening;
    // A script let go of takes no edits again, whatever later states say.
    const bool editable =
        !freezing && !m_cleared && !removal && NativeSharedStatusModel::editable(bool(m_binding), state, false);
    // Taken from the stored view, which may be the unsent-work warning and not the view of the
    // state itself.
    const bool blocking = m_view.tone == NativeSharedStatusView::Tone::blocking;
    // Read before update() overwrites them; the comparisons at the end need the old values.
    const bool wasEditable = m_policy.isEditable();
    const bool wasBlocking = m_policy.isBlocking();
    m_policy.update(state.access, editable, blocking);
    if (editable != m_editable) {
        m_editable = editable;
        Q_EMIT editableChanged(editable);
    }
    // A removal doesn't replace the remembered state. If the last state had holdsUnsent true and
    // the removal says false, holdsUnsentWork() still answers true.
    if (!removal) {
        m_lastState = state;
        m_lastQueued = m_session && m_session->engine() && m_session->engine()->queuedBatches() > 0;
    }

    // letGo() sets m_cleared, so repeated removal states pass through here without effect.
    if (removal && !m_cleared)
        letGo(m_keepsUnsent);
    // Told once per window, though the flag may stay set in later states.
    if (state.recordSetAside && !m_toldRecordSetAside) {
        m_toldRecordSetAside = true;
        setEditorNotice(QString::fromLatin1(recordSetAsideNotice), QStringLiteral("info.circle"));
    }

    // Only the step into blocking is reported, so further blocking states don't repeat it. The
    // argument says whether being signed out is the cause.
    if (blocking && !wasBlocking) {
        if (ScreenplayDocument* document = m_document)
            document->sharedBlocked(state.stopped == NativeSharedStop::signedOut);
    }
    // The text hasn't changed here, but listeners to the document's signal learn of the new
    // policy. The summary feed hears it too and sends nothing, as its values are the same.
    if (editable != wasEditable || blocking != wasBlocking) {
        if (ScreenplayDocument* document = m_document)
            Q_EMIT document->changed();
    }
}

// Ends this window's hold on the shared script for good; nothing in refresh() or readDocument()
// undoes it. keepText leaves the text on show, for work that exists only here.
void NativeSharedWindow::letGo(bool keepText)
{
    // Set first, so a refresh() or an engine event arriving during the steps below neither lets go
    // again nor starts a read.
    m_cleared = true;
    if (m_binding)
        m_binding->letGo();
    if (m_fields)
        m_fields->stop();
    if (m_board)
        m_board->stop();
    if (m_meta)
        m_meta->stop();
    // The connections hold the uploader through the feed's copies, so dropping them also releases
    // those references.
    disconnect(m_metaWatch);
    disconnect(m_metaContentWatch);
    stopWaiting();
    // Kept text is cleared when the window closes.
    if (!keepText) {
        // Comes after the syncs have stopped; otherwise emptying the document could reach them as
        // if the writer had deleted the script.
        if (ScreenplayDocument* document = m_document)
            document->clearSharedScript();
    }
}

// Owned by the window, so the pointer is valid only as long as the window is.
DocumentSharedBoard* NativeSharedWindow::beatBoard() const
{
    return m_boardSide.get();
}

QObject* NativeSharedWindow::boardSession() const
{
    // The session of the moment: after sessionChanged, a pointer taken earlier is the old
    // session's.
    return m_session.get();
}
