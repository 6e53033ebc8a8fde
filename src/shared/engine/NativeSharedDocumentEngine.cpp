#include "shared/engine/NativeSharedDocumentEngine.h"

#include "automerge/AutomergeHost.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

namespace {

// Suspends a coroutine into a list; whoever takes it out resumes it.
struct Parked {
    std::deque<std::coroutine_handle<>>& list;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { list.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

// Nothing yet: room for state that must not show in the header.
struct NativeSharedDocumentEngine::Private {};

namespace {

// Engine threads whose engine ended on the thread itself, which cannot wait for its own end. The
// application waits for them soon after, and at the latest as it ends, so none still runs at exit.
struct RetiredThreads {
    QMutex mutex;
    QList<QThread*> threads;
    const QCoreApplication* routineFor = nullptr;
};

RetiredThreads& retiredThreads()
{
    static RetiredThreads retired;
    return retired;
}

void joinRetiredThreads()
{
    QList<QThread*> threads;
    {
        RetiredThreads& retired = retiredThreads();
        const QMutexLocker locker(&retired.mutex);
        threads.swap(retired.threads);
    }
    for (QThread* thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
}

void retireThread(QThread* thread)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    {
        RetiredThreads& retired = retiredThreads();
        const QMutexLocker locker(&retired.mutex);
        // Post routines run once, when an application ends; a later application needs its own.
        if (retired.routineFor != app) {
            retired.routineFor = app;
            qAddPostRoutine(joinRetiredThreads);
        }
        retired.threads.append(thread);
    }
    QMetaObject::invokeMethod(app, joinRetiredThreads, Qt::QueuedConnection);
}

// Engine threads kept after their engine ended, with their Automerge engines, idle until an engine
// takes one. Each runs its event loop; nothing of the engine that ended is left on it.
struct KeptThreads {
    QMutex mutex;
    QList<QThread*> threads;
    int limit = 1;
    const QCoreApplication* routineFor = nullptr;
};

// The Automerge host a kept engine thread carries to its next engine. A thread's host otherwise goes with its
// last document; made afresh, its module memory would grow again, page by page, while the next script opens.
std::shared_ptr<AutomergeHost>& carriedHost()
{
    thread_local std::shared_ptr<AutomergeHost> host;
    return host;
}

KeptThreads& keptThreads()
{
    static KeptThreads kept;
    return kept;
}

// A kept thread for a new engine, or none.
QThread* takeKeptThread()
{
    KeptThreads& kept = keptThreads();
    const QMutexLocker locker(&kept.mutex);
    // A thread kept under an application that has ended has already been ended.
    if (kept.threads.isEmpty() || kept.routineFor != QCoreApplication::instance())
        return nullptr;
    return kept.threads.takeLast();
}

// Keeps an engine thread whose engine has ended, if there is room; called on that thread.
bool keepThread(QThread* thread)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    KeptThreads& kept = keptThreads();
    const QMutexLocker locker(&kept.mutex);
    if (kept.threads.size() >= kept.limit)
        return false;
    if (kept.routineFor != app) {
        kept.routineFor = app;
        qAddPostRoutine(NativeSharedDocumentEngine::endKeptThreads);
    }
    kept.threads.append(thread);
    return true;
}

} // namespace

void NativeSharedDocumentEngine::setThreadsKept(int count)
{
    {
        KeptThreads& kept = keptThreads();
        const QMutexLocker locker(&kept.mutex);
        kept.limit = std::max(count, 0);
    }
    if (count <= 0)
        endKeptThreads();
}

int NativeSharedDocumentEngine::threadsKept()
{
    KeptThreads& kept = keptThreads();
    const QMutexLocker locker(&kept.mutex);
    return kept.limit;
}

void NativeSharedDocumentEngine::endKeptThreads()
{
    QList<QThread*> threads;
    {
        KeptThreads& kept = keptThreads();
        const QMutexLocker locker(&kept.mutex);
        threads.swap(kept.threads);
    }
    // Each thread lets go of its Automerge engine as its loop ends (see the constructor).
    for (QThread* thread : std::as_const(threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

std::shared_ptr<NativeSharedDocumentEngine> NativeSharedDocumentEngine::make(NativeSharedEngineOptions options)
{
    return std::shared_ptr<NativeSharedDocumentEngine>(new NativeSharedDocumentEngine(std::move(options)));
}

NativeSharedDocumentEngine::NativeSharedDocumentEngine(NativeSharedEngineOptions givenOptions)
    : m_events(std::make_shared<NativeSharedEngineEvents>())
    , options(std::move(givenOptions))
    , d(std::make_unique<Private>())
{
    m_thread = takeKeptThread();
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("shared engine"));
        // The thread's Automerge engine goes while the thread still runs its loop: whoever waits for the
        // thread then knows it is gone, and it never outlives the process's exit.
        QObject::connect(m_thread, &QThread::finished, [] {
            carriedHost().reset();
            AutomergeHost::releaseThisThread();
        });
        m_thread->start();
    }
    // Each engine has its own context: work posted for an engine that ended never runs for the next.
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    // The document belongs to the engine's thread from its first moment.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            auto host = AutomergeHost::forThisThread();
            if (!host)
                return;
            auto made = AutomergeDocument::create(*host, options.actor);
            if (made)
                doc.emplace(std::move(*made));
            // From here the document holds the host: it goes with this engine unless the thread is kept.
            carriedHost().reset();
        },
        Qt::BlockingQueuedConnection);
}

NativeSharedDocumentEngine::~NativeSharedDocumentEngine()
{
    for (const auto& timer : {saveTimer, sealTimer, retryTimer, compactionTimer}) {
        if (timer)
            timer->cancel();
    }
    m_events->finish();
    // Automerge objects are released on the thread that made them. The thread is then kept, with its
    // Automerge engine, for a later engine, or ends.
    bool kept = false;
    auto release = [this, &kept] {
        std::shared_ptr<AutomergeHost> host =
            doc && doc->host() && !doc->host()->isTerminated() ? doc->host() : nullptr;
        renderedCopies.clear();
        attribution.reset();
        doc.reset();
        // Nothing posted for this engine runs once it is gone, kept thread or not.
        QCoreApplication::removePostedEvents(m_context);
        kept = keepThread(m_thread);
        if (kept) {
            carriedHost() = std::move(host);
            // Deferred deletes still run if the kept thread is ended before it gets back to its loop.
            m_context->deleteLater();
        } else {
            host.reset();
            AutomergeHost::releaseThisThread();
        }
    };
    if (QThread::currentThread() == m_thread) {
        // The last holder let go on the engine's own thread: it cannot wait for itself to end.
        release();
        if (kept)
            return;
        m_context->deleteLater();
        m_thread->quit();
        retireThread(m_thread);
        return;
    }
    QMetaObject::invokeMethod(m_context, release, Qt::BlockingQueuedConnection);
    if (kept)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

const QList<NativeSharedSyncStatus>& NativeSharedDocumentEngine::holdOrder()
{
    static const QList<NativeSharedSyncStatus> order{
        NativeSharedSyncStatus::needsUpdate,
        NativeSharedSyncStatus::tooLarge,
        NativeSharedSyncStatus::snapshotUnreadable,
        NativeSharedSyncStatus::inTrash,
        NativeSharedSyncStatus::readOnlyPending,
        NativeSharedSyncStatus::waitingForKey,
        NativeSharedSyncStatus::offline,
    };
    return order;
}

template<> QCoro::Task<void> NativeSharedDocumentEngine::onEngine(std::function<QCoro::Task<void>()> body)
{
    const std::shared_ptr<NativeSharedDocumentEngine> self = shared_from_this();
    QThread* const caller = QThread::currentThread();
    const bool hop = caller != m_thread;
    if (hop)
        co_await QCoro::moveToThread(m_thread);
    co_await body();
    publish();
    if (hop)
        co_await QCoro::moveToThread(caller);
}

QCoro::Task<void> NativeSharedDocumentEngine::serial(std::function<QCoro::Task<void>()> body,
                                                     NativeEngineTurns::Kind kind)
{
    const NativeEngineTurns::Role role = co_await turns.enter(kind);
    // Hands the turn on however the body ends.
    struct Turn {
        NativeEngineTurns& turns;
        NativeEngineTurns::Role role;
        ~Turn() { turns.leave(role); }
    } turn{turns, role};
    co_await body();
}

void NativeSharedDocumentEngine::inBackground(std::function<QCoro::Task<void>(NativeSharedDocumentEngine&)> work)
{
    {
        std::lock_guard lock(backgroundLock);
        ++background;
    }
    auto run = [](std::shared_ptr<NativeSharedDocumentEngine> self,
                  std::function<QCoro::Task<void>(NativeSharedDocumentEngine&)> work) -> QCoro::Task<void> {
        co_await work(*self);
        self->publish();
        bool idle = false;
        {
            std::lock_guard lock(self->backgroundLock);
            idle = --self->background == 0;
        }
        if (idle) {
            std::deque<std::coroutine_handle<>> waiters;
            waiters.swap(self->backgroundWaiters);
            for (const auto handle : waiters)
                QMetaObject::invokeMethod(
                    self->m_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    };
    QMetaObject::invokeMethod(
        m_context, [run, self = shared_from_this(), work = std::move(work)] { run(self, work); }, Qt::QueuedConnection);
}

std::shared_ptr<NativeScheduled>
NativeSharedDocumentEngine::after(double seconds, std::function<QCoro::Task<void>(NativeSharedDocumentEngine&)> work)
{
    std::weak_ptr<NativeSharedDocumentEngine> weak = weak_from_this();
    return options.clock->after(seconds, [weak, work = std::move(work)] {
        if (auto engine = weak.lock())
            engine->inBackground(work);
    });
}

void NativeSharedDocumentEngine::send(NativeSharedEngineEvent event)
{
    publish();
    m_events->send(std::move(event));
}

void NativeSharedDocumentEngine::publish()
{
    m_mirror.status.store(int(currentStatus));
    m_mirror.durable.store(isDurable);
    m_mirror.unsent.store(unsent.size());
    m_mirror.held.store(held.size());
    m_mirror.seq.store(seq);
    m_mirror.removed.store(isRemoved);
    m_mirror.readable.store(readable);
    m_mirror.queued.store(stored.size());
}

qint64 NativeSharedDocumentEngine::nowMs() const
{
    return options.clock->now().toMSecsSinceEpoch();
}

void NativeSharedDocumentEngine::log(NativeSharedProblem problem) const
{
    if (options.log)
        options.log(problem);
}

NativeSharedAccess NativeSharedDocumentEngine::access() const
{
    return options.access ? options.access() : NativeSharedAccess::Read;
}

// ---- reads

QCoro::Task<AutomergeHeads> NativeSharedDocumentEngine::heads()
{
    co_return co_await onEngine<AutomergeHeads>([this]() -> QCoro::Task<AutomergeHeads> {
        if (!doc || !recoverIfEnded())
            co_return AutomergeHeads();
        auto now = doc->heads();
        co_return now ? *now : AutomergeHeads();
    });
}

QCoro::Task<QList<NativeVisibleElement>> NativeSharedDocumentEngine::visibleElements()
{
    co_return co_await onEngine<QList<NativeVisibleElement>>([this]() -> QCoro::Task<QList<NativeVisibleElement>> {
        // A copy: GCC moves from a member named in co_return, which would empty the shown lines.
        QList<NativeVisibleElement> shown = lines.elements;
        co_return shown;
    });
}

QCoro::Task<NativeSharedDocumentEngine::Shown> NativeSharedDocumentEngine::shown()
{
    co_return co_await onEngine<Shown>([this]() -> QCoro::Task<Shown> {
        Shown answer;
        if (!readable || !doc || !recoverIfEnded())
            co_return answer;
        if (auto heads = doc->heads())
            answer.heads = std::move(*heads);
        // Reading every line of a long script again costs tens of milliseconds and leaves megabytes of
        // small blocks freed on this thread; the kept lines are what every change event carries. While an
        // opening is under way (readable from a record, rows still coming in quietly) they are not the
        // document's, and the document is read.
        if (linesTrusted && !quiet) {
            answer.elements = lines.elements;
        } else if (auto elements = NativeSharedScriptModel::visibleElements(*doc)) {
            answer.elements = std::move(*elements);
        }
        co_return answer;
    });
}

QCoro::Task<std::optional<NativeSharedMembership>> NativeSharedDocumentEngine::membership()
{
    co_return co_await onEngine<std::optional<NativeSharedMembership>>(
        [this]() -> QCoro::Task<std::optional<NativeSharedMembership>> {
            if (!readable || !doc || !recoverIfEnded())
                co_return std::nullopt;
            auto read = NativeSharedScriptModel::membership(*doc);
            if (!read)
                co_return std::nullopt;
            co_return *read;
        });
}

QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> NativeSharedDocumentEngine::documentFields()
{
    using Answer = SharedResult<std::optional<NativeDocumentFields>>;
    co_return co_await onEngine<Answer>([this]() -> QCoro::Task<Answer> {
        if (!readable || isRemoved || !doc || !recoverIfEnded())
            co_return std::optional<NativeDocumentFields>();
        auto model = NativeSharedScriptModel::quirewellModel(*doc, QString(), false);
        if (!model)
            co_return std::unexpected(model.error());
        co_return std::optional<NativeDocumentFields>(NativeDocumentFields(*model));
    });
}

QCoro::Task<SharedResult<std::optional<NativeSharedDocumentEngine::Opened>>> NativeSharedDocumentEngine::opened()
{
    using Answer = SharedResult<std::optional<Opened>>;
    co_return co_await onEngine<Answer>([this]() -> QCoro::Task<Answer> {
        // A returning opening is readable from its record on, but keeps no lines until it ends: a window
        // handed an empty script at these heads would write its own blank line into the shared script.
        if (!readable || quiet || isRemoved || !doc || !recoverIfEnded())
            co_return std::optional<Opened>();
        // The script's elements are the shown lines: the element list is not read again.
        QList<ScreenplayElement> elements;
        if (linesTrusted) {
            elements.reserve(lines.elements.size());
            for (const NativeVisibleElement& shown : lines.elements)
                elements.append(shown.element);
        } else if (auto read = NativeSharedScriptModel::visibleElements(*doc)) {
            for (const NativeVisibleElement& shown : *read)
                elements.append(shown.element);
        } else {
            co_return std::unexpected(read.error());
        }
        auto model = NativeSharedScriptModel::quirewellModel(*doc, options.documentId, elements);
        if (!model)
            co_return std::unexpected(model.error());
        auto now = doc->heads();
        if (!now)
            co_return std::unexpected(SharedModelError(now.error()));
        co_return std::optional<Opened>(Opened{std::move(*model), *now});
    });
}

QCoro::Task<std::expected<void, NativeSharedEngineError>>
NativeSharedDocumentEngine::reading(std::function<void(AutomergeDocument&)> body)
{
    using Answer = std::expected<void, NativeSharedEngineError>;
    co_return co_await onEngine<Answer>([this, &body]() -> QCoro::Task<Answer> {
        if (!readable || !doc || !recoverIfEnded())
            co_return std::unexpected(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen});
        body(*doc);
        co_return Answer();
    });
}

// ---- closing and settling

QCoro::Task<void> NativeSharedDocumentEngine::close()
{
    co_await onEngine<void>([this]() -> QCoro::Task<void> {
        closed = true;
        cancelTimers();
        co_await serial([this]() -> QCoro::Task<void> { co_await saveRecord(); });
        renderedCopies.clear();
        m_events->finish();
    });
}

QCoro::Task<void> NativeSharedDocumentEngine::settled()
{
    co_await onEngine<void>([this]() -> QCoro::Task<void> {
        for (;;) {
            bool busy = false;
            {
                std::lock_guard lock(backgroundLock);
                busy = background > 0;
            }
            if (busy) {
                co_await Parked{backgroundWaiters};
                continue;
            }
            co_await serial([]() -> QCoro::Task<void> { co_return; });
            std::lock_guard lock(backgroundLock);
            if (background == 0)
                break;
        }
    });
}

void NativeSharedDocumentEngine::freeze()
{
    closed = true;
    frozen = true;
    // The rest touches engine state: it runs on the engine's thread, after whatever runs there now.
    std::weak_ptr<NativeSharedDocumentEngine> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_context,
        [weak] {
            if (auto engine = weak.lock()) {
                engine->cancelTimers();
                engine->renderedCopies.clear();
            }
        },
        Qt::QueuedConnection);
    m_events->finish();
}
