#include "SharedHarnessSession.h"

#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "shared/adapters/binding/NativeSharedBoardSync.h"
#include "shared/adapters/binding/NativeSharedBoardWindow.h"
#include "shared/adapters/binding/NativeSharedEditorBinding.h"
#include "shared/adapters/binding/NativeSharedEngineEditing.h"
#include "shared/adapters/binding/NativeSharedFieldSync.h"
#include "shared/adapters/presence/NativeSharedPresenceDriver.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/relay/NativeRelayEngine.h"
#include "shared/relay/NativeRelayToEngine.h"
#include "shared/relay/NativeSharedRelay.h"
#include "shared/relay/NativeURLSessionRelaySocket.h"
#include "shared/relay/presence/NativePresenceChannel.h"
#include "shared/store/NativeSharedFileStore.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QApplication>

namespace {

QString errorText(const NativeAnyError& error)
{
    QString text = QString::fromLatin1(error.type().name());
    if (const auto status = error.httpStatus())
        text += QStringLiteral(" (HTTP %1)").arg(*status);
    return text;
}

} // namespace

// The shared window of the harness's one document window: the policy of an editor of the script, and
// the editor's drivers (presence over the text view; author colours are not built yet).
class SharedHarnessSession::Window final : public DocumentSharedWindow, public NativeSharedEditorWindow {
public:
    explicit Window(std::weak_ptr<SharedHarnessSession> session) : m_session(std::move(session))
    {
        m_policy.update(NativeSharedAccess::Edit, true, false);
    }

    const NativeSharedPolicyReading& policy() const override { return m_policy; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    const void* session() const override { return m_session.lock().get(); }
    std::unique_ptr<ScreenplaySharedPresence> makePresence(ScreenplayTextView& textView) override
    {
        const auto session = m_session.lock();
        if (!session)
            return nullptr;
        return std::make_unique<NativeSharedPresenceDriver>(&textView, session->document(), session,
                                                            session->m_clock);
    }
    const void* attribution() const override { return this; }
    std::unique_ptr<ScreenplayAuthorColors> makeAuthorColors(ScreenplayTextView&) override
    {
        return std::make_unique<ScreenplayAuthorColors>();
    }

private:
    std::weak_ptr<SharedHarnessSession> m_session;
    NativeSharedPolicyReading m_policy;
};

SharedHarnessSession::SharedHarnessSession(SharedHarnessOptions options)
    : m_options(std::move(options))
{
    if (m_options.manualClock) {
        m_manual = std::make_shared<ManualClock>();
        m_clock = m_manual;
    } else {
        m_clock = std::make_shared<NativeSystemClock>();
    }
    // No session given: each thread gets its own, so the engine's thread may use the client too.
    m_api = std::make_shared<const NativeCloudAPIClient>(m_options.service, nullptr, nullptr);
    m_keyring = std::make_shared<TestKeyring>(1, m_options.keySeed);

    NativeSharedEngineOptions engine;
    engine.documentId = m_options.documentId;
    engine.userId = m_options.userId;
    engine.access = [] { return NativeSharedAccess::Edit; };
    engine.transport = std::make_shared<NativeSharedHTTPTransport>(
        m_api, [token = m_options.token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
    engine.keyring = m_keyring;
    engine.store = std::make_shared<NativeSharedFileStore>(NativeSharedFileStore::defaultDirectory(m_options.userId));
    engine.clock = m_clock;
    // What the session gives every engine.
    engine.uploadDelay = 0.3;
    engine.recordSaveDelay = 2.0;
    engine.compaction = NativeCompactionPolicy{500, 4'194'304};
    m_engine = NativeSharedDocumentEngine::make(engine);
}

SharedHarnessSession::~SharedHarnessSession() = default;

QCoro::Task<std::expected<void, QString>> SharedHarnessSession::begin()
{
    const auto self = shared_from_this();
    // Events are followed before the engine opens, so none is missed; each reaches the subscribers in
    // the order they subscribed, then the session.
    m_events = std::make_unique<NativeSharedEngineEditing>(m_engine);
    const std::weak_ptr<SharedHarnessSession> weak = self;
    m_events->subscribe([weak](const NativeSharedEngineEvent& event) {
        if (const auto session = weak.lock())
            session->heard(event);
    });

    // An invitee joins with its first fetch of the script's row, as the library's follow fetches it.
    const auto api = m_api;
    co_await api->sharedRow(m_options.documentId, m_options.token);
    const auto opened = co_await m_engine->open();
    if (!opened)
        co_return std::unexpected(QStringLiteral("the engine did not open: ") + errorText(opened.error()));
    co_await loadMembers();
    startNetwork();

    const auto model = co_await m_engine->opened();
    if (!model || !*model)
        co_return std::unexpected(QStringLiteral("the engine holds no readable script"));
    const NativeSharedDocumentEngine::Opened shown = **model;
    co_return makeWindow(shown.model, shown.heads);
}

QCoro::Task<void> SharedHarnessSession::close()
{
    if (m_closed)
        co_return;
    const auto self = shared_from_this();
    if (m_binding)
        co_await m_binding->dispose();
    if (m_fields) {
        co_await m_fields->flush();
        m_fields->stop();
    }
    if (m_board)
        m_board->stop();
    m_closed = true;
    if (m_presence)
        m_presence->stop();
    if (m_relay)
        m_relay->stop();
    co_await m_engine->flush();
    co_await m_engine->close();
    if (m_document) {
        m_document->setSharedEditor(nullptr);
        m_document->setSharedFields(nullptr);
    }
    delete m_window.data();
    m_document.reset();
}

// ---- the engine's events

std::function<void()> SharedHarnessSession::subscribe(Handler handler)
{
    const qint64 number = ++m_nextListener;
    m_listeners.emplace(number, std::move(handler));
    const std::weak_ptr<SharedHarnessSession> weak = weak_from_this();
    return [weak, number] {
        if (const auto session = weak.lock())
            session->m_listeners.erase(number);
    };
}

void SharedHarnessSession::heard(const NativeSharedEngineEvent& event)
{
    // Listeners removed meanwhile still hear this event; those added meanwhile do not.
    for (const auto& [number, listener] : std::map<qint64, Handler>(m_listeners))
        listener(event);
    if (m_closed)
        return;
    // Another writer's change ends this writer's typing mark at once.
    if (std::holds_alternative<NativeSharedEngineEvent::Remote>(event.value) && m_lastPresence) {
        m_lastPresence->typing = false;
        if (m_presence)
            m_presence->update(*m_lastPresence);
    }
}

QCoro::Task<NativeSharedEditing::Outcome> SharedHarnessSession::edit(NativeSharedEdit edit)
{
    const auto engine = m_engine;
    co_return co_await engine->edit(std::move(edit));
}

QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> SharedHarnessSession::documentFields()
{
    const auto engine = m_engine;
    co_return co_await engine->documentFields();
}

QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> SharedHarnessSession::boardCards(QSet<QString> keys)
{
    const auto engine = m_engine;
    co_return co_await engine->boardCards(std::move(keys));
}

QCoro::Task<NativeSharedEditing::Shown> SharedHarnessSession::shown()
{
    const auto self = shared_from_this();
    co_return co_await m_events->shown();
}

QCoro::Task<void> SharedHarnessSession::flush()
{
    const auto self = shared_from_this();
    if (m_binding)
        co_await m_binding->settled();
    co_await m_engine->flush();
}

// ---- members, relay and presence

QCoro::Task<void> SharedHarnessSession::loadMembers()
{
    const auto self = shared_from_this();
    const auto api = m_api;
    auto members = co_await api->members(m_options.documentId, m_options.token);
    // A failed read keeps the list it had; the next member change reads again.
    if (!members || m_closed)
        co_return;
    m_members = std::move(*members);
    Q_EMIT stateChanged();
}

void SharedHarnessSession::startNetwork()
{
    const std::weak_ptr<SharedHarnessSession> weak = shared_from_this();
    auto connector = NativeURLSessionRelaySocket::connector(
        m_options.service, m_options.documentId,
        [token = m_options.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; });
    m_relay = NativeSharedRelay::make(
        m_options.documentId, std::move(connector), *m_clock,
        [weak](const NativeRelayFrame& frame) {
            if (const auto session = weak.lock())
                session->relayFrame(frame);
        },
        [weak](const NativeRelayState& state) {
            if (const auto session = weak.lock())
                session->relayChanged(state);
        },
        [weak](std::optional<int> status) {
            if (const auto session = weak.lock())
                session->m_drops.append(status);
        });
    m_bridge = NativeRelayToEngine::make(
        NativeRelayEngine::of(m_engine), m_relay,
        [weak] {
            if (const auto session = weak.lock())
                session->loadMembers();
        },
        {});
    m_presence = NativePresenceChannel::make(NativePresenceChannel::Relay::of(m_relay), m_options.documentId,
                                             m_options.userId, m_keyring, m_clock,
                                             [weak](const QList<NativeRosterPeer>& peers) {
                                                 const auto session = weak.lock();
                                                 if (!session || session->m_closed)
                                                     return;
                                                 session->m_peers = peers;
                                                 Q_EMIT session->stateChanged();
                                             });
    if (m_lastPresence)
        m_presence->update(*m_lastPresence);
    m_relay->start();
}

void SharedHarnessSession::relayFrame(const NativeRelayFrame& frame)
{
    if (m_closed)
        return;
    m_bridge->frame(frame);
    if (m_presence)
        m_presence->frame(frame);
}

void SharedHarnessSession::relayChanged(const NativeRelayState& state)
{
    if (m_closed)
        return;
    m_bridge->state(state);
    if (m_presence)
        m_presence->state(state);
}

NativeRelayState SharedHarnessSession::relayState() const
{
    return m_relay ? m_relay->state() : NativeRelayState::offline();
}

std::optional<NativePresence> SharedHarnessSession::heardFrom(const QString& userId) const
{
    if (!m_presence)
        return std::nullopt;
    std::optional<NativeRosterPeer> newest;
    for (const NativeRosterPeer& peer : m_presence->roster().listed) {
        if (peer.userId == userId && peer.presence && (!newest || peer.at > newest->at))
            newest = peer;
    }
    return newest ? newest->presence : std::nullopt;
}

void SharedHarnessSession::updatePresence(const NativePresence& presence)
{
    if (m_closed)
        return;
    m_lastPresence = presence;
    if (m_presence)
        m_presence->update(presence);
}

// ---- the document window and its bindings

std::expected<void, QString> SharedHarnessSession::makeWindow(const QuirewellDocumentModel& model,
                                                              const AutomergeHeads& heads)
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = m_clock;
    services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
    services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
    m_document = std::make_unique<ScreenplayDocument>(services);
    m_document->setInitialModel(model);
    m_sharedWindow = std::make_shared<Window>(weak_from_this());
    m_document->setSharedWindow(m_sharedWindow);
    // The binding is in place before the editor exists, so the editor attaches it as it is made.
    makeBinding(heads);
    m_document->makeWindowControllers();
    const QList<QObject*> windows = m_document->windows();
    m_window = windows.isEmpty() ? nullptr : qobject_cast<ScreenplayDocumentWindow*>(windows.first());
    if (!m_window || !textView())
        return std::unexpected(QStringLiteral("the document window was not made"));
    m_window->resize(1100, 800);
    m_window->show();
    return {};
}

void SharedHarnessSession::makeBinding(const AutomergeHeads& heads)
{
    const std::shared_ptr<NativeSharedEditing> editing = shared_from_this();
    auto* textView = qobject_cast<ScreenplayTextView*>(m_document->sharedTextView());
    m_binding = std::make_shared<NativeSharedEditorBinding>(
        editing, textView, m_document.get(), heads, m_document->undoStack(),
        NativeSharedEditorBinding::defaultPasteLimit, std::nullopt, NativeSharedEditorBinding::Log{}, m_clock,
        [] { QApplication::beep(); });
    const std::weak_ptr<SharedHarnessSession> weak = weak_from_this();
    m_binding->setOnNotice([weak](const QString& text) {
        if (const auto session = weak.lock())
            session->m_notice = text;
    });
    [](std::shared_ptr<SharedHarnessSession> session, std::weak_ptr<NativeSharedEditorBinding> binding) -> QCoro::Task<void> {
        const Shown now = co_await session->shown();
        if (const auto live = binding.lock())
            live->noteMarks(now.elements);
    }(shared_from_this(), m_binding);
    m_document->setSharedEditor(m_binding);

    std::optional<NativeDocumentFields> fieldsBase;
    if (m_fields) {
        if (m_fields->unsent())
            fieldsBase = m_fields->base();
        m_fields->stop();
    }
    m_fields = std::make_shared<NativeSharedFieldSync>(editing, m_document.get(), m_clock, fieldsBase);
    m_document->setSharedFields(m_fields);

    if (m_board)
        m_board->stop();
    m_boardWindow = std::make_unique<NativeSharedBoardWindow>();
    m_board = std::make_unique<NativeSharedBoardSync>(editing, m_document.get(), m_boardWindow.get(), heads);
    NativeSharedBoardWindow* board = m_boardWindow.get();
    m_board->onRefused = [board] { board->sayCannotEdit(); };
    m_boardWindow->board = m_board.get();
}

ScreenplayTextView* SharedHarnessSession::textView() const
{
    return m_window && m_window->editor() ? m_window->editor()->textView() : nullptr;
}

NativeSharedPresenceDriver* SharedHarnessSession::presenceDriver() const
{
    if (!m_window || !m_window->editor() || !m_window->editor()->coordinator())
        return nullptr;
    return dynamic_cast<NativeSharedPresenceDriver*>(m_window->editor()->coordinator()->presence());
}
