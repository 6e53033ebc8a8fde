// One private cloud script in a window's document: made or opened, typed into, flushed, and watched
// through the live socket. The peer stands in for the coordinator: it builds the script's context from the
// signed-in, unlocked account, keeps its stores under the peer's home, asks for an upload pass when the
// live socket (re)connects (so a restarted peer replays its outbox) and a check on every revision signal.
#include "TestPeerCommands.h"
#include "TestPeerSession.h"

#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeRevisionSignal.h"
#include "cloud/service/NativeWebSocketSignalSource.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/stores/NativeLocalCopySealing.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "errors/NativeAnyError.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EERandom.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;
using Command = TestPeerCommand;

namespace {

struct CloudState {
    std::shared_ptr<NativeCloudScriptStore> store;
    std::shared_ptr<NativeCloudCopyStore> copies;
    std::shared_ptr<ScreenplayVersionStore> versions;
    std::shared_ptr<NativeCloudSyncCalls> api;
    std::unique_ptr<NativeWebSocketSignalSource> source;
    std::unique_ptr<NativeCloudLiveUpdates> live;
    std::shared_ptr<NativeCloudScriptSync> sync;
    std::unique_ptr<ScreenplayDocument> document;
    QStringList conflicts;
    int revisionSignals = 0; // for the open script
    int retries = 0;         // retry passes run
    bool retryAsked = false;
};

// The peer's session token as its assembly's store holds it; the session outlives every caller.
std::function<std::optional<QString>()> sessionToken(TestPeerSession& session)
{
    return [credentials = &session.credentials()]() -> std::optional<QString> {
        const auto token = credentials->loadSessionToken();
        return token ? *token : std::nullopt;
    };
}

QString describe(const NativeAnyError& error)
{
    if (const auto* sync = error.as<NativeCloudScriptSyncError>())
        return sync->errorDescription();
    return QString::fromLatin1(error.type().name());
}

// One after the other: a check without a known revision asked for during a pass is dropped.
QCoro::Task<void> passThenCheck(std::shared_ptr<NativeCloudSyncEngine> engine)
{
    co_await engine->sync();
    co_await engine->waitUntilIdle();
    co_await engine->checkForChanges(std::nullopt);
}

QCoro::Task<void> check(std::shared_ptr<NativeCloudSyncEngine> engine, std::optional<qint64> atLeast)
{
    co_await engine->checkForChanges(atLeast);
}

// The stores of the unlocked account and the live loop, made once; none while the scripts are locked.
std::optional<CloudLibraryDecryption::Key> prepare(TestPeerSession& session)
{
    if (!session.hasStarted())
        return std::nullopt;
    const auto key = session.encryption().unlockKey();
    if (!key)
        return std::nullopt;
    CloudState& state = session.state<CloudState>();
    if (state.store)
        return key;
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QString user = ScreenplayVersionStore::folderName(key->userId);
    state.store = std::make_shared<NativeCloudScriptStore>(data.filePath(u"Cloud/"_s + user));
    state.copies = std::make_shared<NativeCloudCopyStore>(data.filePath(u"Cloud Copies/"_s + user));
    state.versions = std::make_shared<ScreenplayVersionStore>(data.filePath(u"Versions"_s));
    // The script's versions are kept sealed with the account key, as the application keeps them.
    auto sealing = std::make_shared<NativeLocalCopySealing>();
    sealing->setKey(key);
    state.versions->setSealing(std::move(sealing));
    const NativeCloudAPIClient client({});
    state.api = std::make_shared<NativeCloudSyncCalls>(client);
    state.source = std::make_unique<NativeWebSocketSignalSource>(client.baseURL, *NativeCloudScriptSync::systemClock());
    state.live = std::make_unique<NativeCloudLiveUpdates>(
        *state.source, *NativeCloudScriptSync::systemClock(), sessionToken(session),
        [&state] {
            if (state.sync)
                passThenCheck(state.sync->engine());
        },
        [&state](const NativeRevisionSignal& signal) {
            if (!state.sync || signal.id != state.sync->documentId())
                return;
            ++state.revisionSignals;
            check(state.sync->engine(), signal.revision);
        },
        [] {});
    state.live->start();
    return key;
}

NativeCloudSyncContext makeContext(TestPeerSession& session)
{
    CloudState& state = session.state<CloudState>();
    NativeCloudSyncContext context;
    context.store = state.store;
    context.api = state.api;
    context.versions = state.versions;
    context.copies = state.copies;
    NativeEncryptionController* encryption = &session.encryption();
    context.key = [encryption] { return encryption->unlockKey(); };
    context.token = sessionToken(session);
    // The coordinator's retry timer, in real time: a second later, a pass and a check (the failure may
    // have been a check's, and a live signal missed while the service was away is not sent again).
    context.onRetryNeeded = [&state] {
        if (state.retryAsked)
            return;
        state.retryAsked = true;
        QTimer::singleShot(1000, [&state] {
            state.retryAsked = false;
            if (!state.sync)
                return;
            ++state.retries;
            passThenCheck(state.sync->engine());
        });
    };
    context.onOrphaned = [](QuirewellDocumentModel) -> QCoro::Task<bool> { co_return false; };
    context.onConflictedCopy = [&state](QuirewellDocumentModel model) -> QCoro::Task<std::optional<QString>> {
        const QString title = model.meta.title + u" (conflicted copy)"_s;
        QStringList lines;
        for (const ScreenplayElement& element : model.elements)
            lines.append(element.text());
        state.conflicts.append(title + u": "_s + lines.join(u" | "_s));
        co_return title;
    };
    context.onMovedToShared = [](QString) {};
    return context;
}

// A window's document showing `model`, bound to the script's sync object (made here unless given).
void bind(TestPeerSession& session, const QuirewellDocumentModel& model,
          std::shared_ptr<NativeCloudScriptSync> sync = {})
{
    CloudState& state = session.state<CloudState>();
    state.document.reset();
    state.sync = sync ? std::move(sync) : std::make_shared<NativeCloudScriptSync>(model.id, makeContext(session));
    state.document = std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{});
    state.document->setInitialModel(model);
    CloudScriptStorage::moveIn(*state.document, state.sync);
}

ScreenplayDocument* openDocument(TestPeerSession& session)
{
    return session.state<CloudState>().document.get();
}

// "cloud-new <title>": a new script with one scene heading, uploaded; answers its id.
QCoro::Task<QString> cloudNew(TestPeerSession& session, QString title)
{
    const auto key = prepare(session);
    if (!key)
        co_return Command::error(u"locked"_s);
    CloudState& state = session.state<CloudState>();
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
    model.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s)};

    QByteArray dek = E2EERandom::bytes(NativeSealedDocument::wrappedKeyLength);
    const auto wrapped =
        E2EEEnvelope::seal(dek, NativeSealedDocument::wrappingKey(*key->account),
                           NativeSealedDocument::context(E2EEEnvelopeKind::dek, key->userId, model.id), false);
    E2EEBytes::wipe(dek);
    if (!wrapped)
        co_return Command::error(u"could not wrap a key"_s);
    NativeCloudScriptRecord record;
    record.documentId = model.id;
    record.wrappedDek = E2EEBytes::base64URL(*wrapped);
    if (!state.store->save(record))
        co_return Command::error(u"could not save the record"_s);

    bind(session, model);
    const auto queued = co_await state.sync->engine()->enqueue(model);
    if (!queued)
        co_return Command::error(describe(queued.error()));
    co_await state.sync->engine()->sync();
    co_await state.sync->engine()->waitUntilIdle();
    const auto saved = state.store->record(model.id);
    if (!saved || !saved->revision)
        co_return Command::error(state.sync->statusLabel().value_or(QString()));
    co_return Command::ok(model.id);
}

// "cloud-open <id>": the version a window opening the script shows, then an upload pass for whatever
// waits here from an earlier run.
QCoro::Task<QString> cloudOpen(TestPeerSession& session, QString id)
{
    if (!prepare(session))
        co_return Command::error(u"locked"_s);
    CloudState& state = session.state<CloudState>();
    state.document.reset();
    state.sync.reset();
    auto sync = std::make_shared<NativeCloudScriptSync>(id, makeContext(session));
    const auto latest = co_await sync->engine()->latestModel();
    if (!latest)
        co_return Command::error(describe(latest.error()));
    bind(session, *latest, sync);
    co_await sync->engine()->sync();
    co_await sync->engine()->waitUntilIdle();
    co_return Command::ok(QString::number(state.document->model().elements.size()));
}

// "set-line <n> <text>": replaces line n (from 1) as typing would; "type <text>" adds an action line.
QCoro::Task<QString> setLine(TestPeerSession& session, QString argument)
{
    ScreenplayDocument* document = openDocument(session);
    if (!document)
        co_return Command::error(u"no script open"_s);
    bool number = false;
    const int line = argument.section(u' ', 0, 0).toInt(&number);
    QList<ScreenplayElement> elements = document->model().elements;
    if (!number || line < 1 || line > elements.size())
        co_return Command::error(u"no such line"_s);
    elements[line - 1].setText(argument.section(u' ', 1));
    document->replaceElements(elements);
    co_return Command::ok();
}

QCoro::Task<QString> type(TestPeerSession& session, QString text)
{
    ScreenplayDocument* document = openDocument(session);
    if (!document)
        co_return Command::error(u"no script open"_s);
    QList<ScreenplayElement> elements = document->model().elements;
    qint64 id = 0;
    for (const ScreenplayElement& element : elements)
        id = std::max(id, element.id());
    elements.append(ScreenplayElement(id + 1, u"action"_s, text));
    document->replaceElements(elements);
    co_return Command::ok();
}

QString linesOf(const ScreenplayDocument& document)
{
    QStringList lines;
    for (const ScreenplayElement& element : document.model().elements)
        lines.append(element.text());
    return lines.join(u" | "_s);
}

// "text": the script's lines joined by " | ".
QCoro::Task<QString> text(TestPeerSession& session, QString)
{
    ScreenplayDocument* document = openDocument(session);
    if (!document)
        co_return Command::error(u"no script open"_s);
    co_return Command::ok(linesOf(*document));
}

// "wait-text <text>": until the script's lines read so (30 s); answers the lines.
QCoro::Task<QString> waitText(TestPeerSession& session, QString expected)
{
    ScreenplayDocument* document = openDocument(session);
    if (!document)
        co_return Command::error(u"no script open"_s);
    const QPointer<ScreenplayDocument> guard(document);
    if (!co_await TestPeerSession::waitUntil([&] { return guard && linesOf(*guard) == expected; })) {
        const CloudState& state = session.state<CloudState>();
        co_return Command::error((guard ? linesOf(*guard) : u"closed"_s)
                                 + u" (live socket %1, %2 signals, %3 retries, %4)"_s.arg(int(state.live->state()))
                                       .arg(state.revisionSignals)
                                       .arg(state.retries)
                                       .arg(state.sync->statusLabel().value_or(QString())));
    }
    co_return Command::ok(expected);
}

// "status": the sync status label; "wait-label <label>": until it reads so.
QCoro::Task<QString> status(TestPeerSession& session, QString)
{
    const CloudState& state = session.state<CloudState>();
    if (!state.sync)
        co_return Command::error(u"no script open"_s);
    co_return Command::ok(state.sync->statusLabel().value_or(QString()));
}

QCoro::Task<QString> waitLabel(TestPeerSession& session, QString label)
{
    CloudState& state = session.state<CloudState>();
    if (!state.sync)
        co_return Command::error(u"no script open"_s);
    const std::shared_ptr<NativeCloudScriptSync> sync = state.sync;
    if (!co_await TestPeerSession::waitUntil([&] { return sync->statusLabel().value_or(QString()) == label; }))
        co_return Command::error(sync->statusLabel().value_or(QString()));
    co_return Command::ok(label);
}

// "flush": seals what was typed now and waits until it is queued (not sent); "settle": until the upload
// pass and checks are done too.
QCoro::Task<QString> flush(TestPeerSession& session, QString)
{
    ScreenplayDocument* document = openDocument(session);
    if (!document)
        co_return Command::error(u"no script open"_s);
    co_await document->scriptStorage().flush();
    co_return Command::ok(QString::number(session.state<CloudState>().sync->waitingSaves()));
}

QCoro::Task<QString> settle(TestPeerSession& session, QString)
{
    CloudState& state = session.state<CloudState>();
    if (!state.document)
        co_return Command::error(u"no script open"_s);
    co_await state.document->scriptStorage().flush();
    const std::shared_ptr<NativeCloudScriptSync> sync = state.sync;
    co_await sync->engine()->sync();
    co_await sync->engine()->waitUntilIdle();
    co_return Command::ok(sync->statusLabel().value_or(QString()));
}

// "conflicts": the conflicted copies kept, "<title>: <lines>" joined by " || "; "notice": whether the
// window shows the conflict banner, and the copy's title.
QCoro::Task<QString> conflicts(TestPeerSession& session, QString)
{
    co_return Command::ok(session.state<CloudState>().conflicts.join(u" || "_s));
}

QCoro::Task<QString> notice(TestPeerSession& session, QString)
{
    const CloudState& state = session.state<CloudState>();
    if (!state.sync)
        co_return Command::error(u"no script open"_s);
    const auto& shown = state.sync->conflictNotice();
    co_return shown ? Command::ok(shown->copyTitle.value_or(u"(untitled)"_s)) : Command::ok(u"none"_s);
}

// "versions": the kinds of the open script's kept versions, newest first as the store lists them.
QCoro::Task<QString> versions(TestPeerSession& session, QString)
{
    const CloudState& state = session.state<CloudState>();
    if (!state.sync)
        co_return Command::error(u"no script open"_s);
    QStringList kinds;
    for (const ScreenplayVersion& version : state.versions->versions(state.sync->documentId()))
        kinds.append(ScreenplayVersion::rawValue(version.kind));
    co_return Command::ok(kinds.join(u' '));
}

// "signals": revision signals heard for the open script and retries run ("3 0"); "wait-live": until the
// live socket is connected.
QCoro::Task<QString> revisionSignals(TestPeerSession& session, QString)
{
    const CloudState& state = session.state<CloudState>();
    co_return Command::ok(QString::number(state.revisionSignals) + u' ' + QString::number(state.retries));
}

QCoro::Task<QString> waitLive(TestPeerSession& session, QString)
{
    CloudState& state = session.state<CloudState>();
    if (!state.live)
        co_return Command::error(u"no live loop"_s);
    if (!co_await TestPeerSession::waitUntil(
            [&] { return state.live->state() == NativeCloudLiveUpdates::State::live; }))
        co_return Command::error(u"not live"_s);
    co_return Command::ok(u"live"_s);
}

} // namespace

QList<TestPeerCommand> testPeerCloudCommands()
{
    return {
        {u"cloud-new"_s, cloudNew},  {u"cloud-open"_s, cloudOpen},
        {u"set-line"_s, setLine},    {u"type"_s, type},
        {u"text"_s, text},           {u"wait-text"_s, waitText},
        {u"cloud-status"_s, status}, {u"wait-label"_s, waitLabel},
        {u"flush"_s, flush},         {u"settle"_s, settle},
        {u"conflicts"_s, conflicts}, {u"notice"_s, notice},
        {u"versions"_s, versions},   {u"signals"_s, revisionSignals},
        {u"wait-live"_s, waitLive},
    };
}
