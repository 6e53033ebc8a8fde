/*
 * Assembles one writer's side of a shared script from the application's own parts and takes it
 * down again. The constructor prepares the clock, the link and the credentials; begin then builds
 * the registry, fetches the row, opens the session and makes the window, each step using the
 * result of the last. Requests go to the link's address, so cutting the link takes this writer
 * offline. The accessors answer null or an empty value while their part does not exist, and close
 * undoes whatever begin got done.
 */
#include "SharedHarnessSession.h"

#include "SharedHarnessLink.h"

#include "support/AccessFakes.h"
#include "support/ManualClock.h"

#include "app/QuirewellSharedSessions.h"
#include "app/QuirewellSharedWindows.h"
#include "crypto/E2EEAccountKey.h"
#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeCloudAPIClient.h"
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared/store/NativeSharedFileStore.h"
#include "shared_window/NativeSharedWindow.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QCryptographicHash>

namespace {

QString errorText(const NativeAnyError& error)
{
    // A status of 403 adds " (HTTP 403)" to the type name; an error without a status gives the
    // name alone.
    QString text = QString::fromLatin1(error.type().name());
    if (const auto status = error.httpStatus())
        text += QStringLiteral(" (HTTP %1)").arg(*status);
    return text;
}

} // namespace

SharedHarnessSession::SharedHarnessSession(SharedHarnessOptions options)
    : m_options(std::move(options))
{
    // Both pointers share one manual clock, so stepping it moves the session's timers. With the
    // system clock m_manual stays null, and manualClock() returns null.
    if (m_options.manualClock) {
        m_manual = std::make_shared<ManualClock>();
        m_clock = m_manual;
    } else {
        m_clock = std::make_shared<NativeSystemClock>();
    }
    m_link = std::make_unique<SharedHarnessLink>(m_options.service);
    m_credentials = std::make_shared<InMemoryCredentials>();
    m_credentials->setToken(m_options.token);
}

SharedHarnessSession::~SharedHarnessSession() = default;

std::shared_ptr<const E2EEAccountKey> SharedHarnessSession::accountKey(const SharedHarnessOptions& options)
{
    // Seed 7 and user id "ann" hash the bytes "7/ann". The slash keeps pairs apart: seed 1 with
    // "2x" and seed 12 with "x" would otherwise both hash "12x". shareHarnessScript derives the
    // owner's key here too, so sharing and opening with equal options use the same key.
    const QByteArray raw = QCryptographicHash::hash(
        QByteArray(QByteArray::number(options.keySeed) + '/' + options.userId.toUtf8()), QCryptographicHash::Sha256);
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(raw));
}

QCoro::Task<std::expected<void, QString>> SharedHarnessSession::begin()
{
    // Keeps this object alive while the coroutine is suspended. It must already be owned by a
    // shared_ptr, or shared_from_this throws.
    const auto self = shared_from_this();
    const QString userId = m_options.userId;
    const auto account = accountKey(m_options);

    NativeSharedEngines::App app;
    app.signedInUser = [userId]() -> std::optional<QString> { return userId; };
    app.accountKey = [account] { return account; };
    app.identityInUse = [userId]() -> std::optional<QString> { return userId; };
    // A recheck gives the same key again, so the account never appears to change during a run.
    app.recheckAccount = [account]() -> QCoro::Task<std::shared_ptr<const E2EEAccountKey>> { co_return account; };
    app.credentials = m_credentials;
    app.baseURL = m_link->url();
    app.clock = m_clock;
    app.environment = NativeSharedSessionEnvironment::quiet();
    app.unrecordedInvites = m_invites;
    // Passed as a plain pointer, like the key directories below. Both members are declared before
    // m_registry, so this object lets go of the registry before they are destroyed.
    app.supportLog = &m_supportLog;
    app.holdLog = m_holdLog;
    app.keyDirectories = &m_keyDirectories;
    // The application's own registry and window parts over this writer's edges.
    m_registry = QuirewellSharedSessions::make(std::move(app), m_windowHooks);
    QuirewellSharedWindows::installWindowViews(*m_windowServices, *m_windowHooks);

    // An invitee joins with its first fetch of the script's row, as the library's listing fetches it.
    const auto api =
        std::make_shared<const NativeCloudAPIClient>(m_link->url(), nullptr, NativeCloudAPIClient::Reports{});
    auto fetching = api->sharedRow(m_options.documentId, m_options.token);
    const auto row = co_await fetching;
    if (!row)
        co_return std::unexpected(QStringLiteral("the script's row did not come: ") + errorText(row.error()));
    m_row = *row;

    auto opening = m_registry->openSession(m_row, userId);
    const auto opened = co_await opening;
    if (!opened)
        co_return std::unexpected(QStringLiteral("the session did not open: ") + errorText(opened.error()));
    m_session = opened->session;

    auto reading = m_session->engine()->opened();
    const auto shown = co_await reading;
    std::optional<NativeSharedDocumentEngine::Opened> model;
    // A failed read and a read without a model both leave this empty; the window is made in either
    // case.
    if (shown && *shown)
        model = **shown;

    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = m_clock;
    services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(m_windowServices);
    services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
    m_document = std::make_unique<ScreenplayDocument>(services);
    // Comes before makeWindowControllers, so the window is made for a document that is already
    // shared.
    NativeSharedWindow::becomeShared(*m_document, m_session, m_row, m_registry, m_windowHooks, model);
    m_document->makeWindowControllers();
    const QList<QObject*> windows = m_document->windows().main();
    // A window of another type casts to null and is reported below like a missing one.
    m_window = windows.isEmpty() ? nullptr : qobject_cast<ScreenplayDocumentWindow*>(windows.first());
    if (!m_window || !textView())
        co_return std::unexpected(QStringLiteral("the document window was not made"));
    m_window->resize(1100, 800);
    m_window->show();
    co_return std::expected<void, QString>();
}

QCoro::Task<void> SharedHarnessSession::close()
{
    if (m_closed)
        co_return;
    // Set before the first wait, so a second call returns at once, even while the first is still
    // closing.
    m_closed = true;
    const auto self = shared_from_this();
    // Found through m_document, which therefore has to stay until this is done.
    if (NativeSharedWindow* window = sharedWindow()) {
        auto closing = window->close();
        co_await closing;
    }
    // Covers a session that no window closed, as when begin failed after opening it.
    if (m_session && !m_session->isClosed()) {
        auto closing = m_registry->close(m_session);
        co_await closing;
    }
    // Also waits when the window did the closing, so the session has finished before the window
    // and document go.
    if (m_session) {
        auto finished = m_session->finishedClosing();
        co_await finished;
    }
    // The window goes before its document. The QPointer may already be null, which delete accepts,
    // and it reads null afterwards.
    delete m_window.data();
    if (m_document)
        m_document->close();
    m_document.reset();
}

NativeSharedWindow* SharedHarnessSession::sharedWindow() const
{
    return m_document ? NativeSharedWindow::of(*m_document) : nullptr;
}

std::shared_ptr<NativeSharedDocumentEngine> SharedHarnessSession::engine() const
{
    return m_session ? m_session->engine() : nullptr;
}

NativeRelayState SharedHarnessSession::relayState() const
{
    // Before a session is open, the relay counts as offline.
    return m_session ? m_session->state().relay : NativeRelayState::offline();
}

ScreenplayTextView* SharedHarnessSession::textView() const
{
    return m_window && m_window->editor() ? m_window->editor()->textView() : nullptr;
}

NativeSharedEditorBinding* SharedHarnessSession::binding() const
{
    NativeSharedWindow* window = sharedWindow();
    return window ? window->binding().get() : nullptr;
}

NativeSharedPresenceDriver* SharedHarnessSession::presenceDriver() const
{
    if (!m_window || !m_window->editor() || !m_window->editor()->coordinator())
        return nullptr;
    // Null as well when the coordinator's presence is of another type.
    return dynamic_cast<NativeSharedPresenceDriver*>(m_window->editor()->coordinator()->presence());
}

std::optional<QString> SharedHarnessSession::notice() const
{
    NativeSharedWindow* window = sharedWindow();
    return window ? window->editorNotice() : std::nullopt;
}

std::optional<NativePresence> SharedHarnessSession::heardFrom(const QString& userId) const
{
    if (!m_session || !m_session->presence())
        return std::nullopt;
    std::optional<NativeRosterPeer> newest;
    // A user can be listed more than once. Entries at 5 and 9 give the one at 9, while an entry at
    // 12 without a presence is passed over. On a tie the first listed stays.
    for (const NativeRosterPeer& peer : m_session->presence()->roster().listed) {
        if (peer.userId == userId && peer.presence && (!newest || peer.at > newest->at))
            newest = peer;
    }
    return newest ? newest->presence : std::nullopt;
}

QCoro::Task<void> SharedHarnessSession::flush()
{
    const auto self = shared_from_this();
    // The binding has to settle first: an edit still on its way to the engine would miss the
    // engine's flush.
    if (NativeSharedEditorBinding* binding = this->binding()) {
        auto settling = binding->settled();
        co_await settling;
    }
    if (const auto engine = this->engine()) {
        auto flushing = engine->flush();
        co_await flushing;
    }
}

std::shared_ptr<NativeSharedFileStore> SharedHarnessSession::store() const
{
    // Each call makes a new store object over the same directory.
    return std::make_shared<NativeSharedFileStore>(NativeSharedEngines::storeDirectory(m_options.userId));
}

void SharedHarnessSession::setOffline(bool offline)
{
    m_offline = offline;
    // Returns once the link has dropped its connections, so a command that follows already finds
    // the network gone.
    m_link->setCut(offline);
}
