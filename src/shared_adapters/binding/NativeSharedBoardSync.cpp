/*
 * Carries card edits to the engine and engine changes to the document, with a count of unanswered
 * operations per card. A local edit raises the counts of its cards and joins the queue; once the
 * engine answers, run lowers them, applies new ids and reads back the cards with nothing left
 * pending. Engine changes enter through take, which shows a card at once or, while it is pending,
 * holds its key for a later read. Counts go up before queueing and down before reading, because
 * read drops pending cards.
 */
#include "shared_adapters/binding/NativeSharedBoardSync.h"

#include "document/ScreenplayDocument.h"
#include "model/NativeBeatIdentifier.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedDocumentWrites.h"
#include "shared/model/NativeBeatBoardEdits.h"

#include <QCoroSignal>

#include <deque>

// The operations waiting their turn, run one after another in the order queued.
struct NativeSharedBoardSync::Queue {
    // Kept as functions, not as started tasks, so an operation does nothing before its turn.
    std::deque<std::function<QCoro::Task<void>()>> waiting;
    bool running = false;
};

namespace {

std::optional<QString> keyOfId(const JSONValue& id)
{
    // Wraps the bare id in a one-field card, so its key has the same form as the key of a whole
    // card.
    return NativeBeatIdentifier::key(JSONObject{{QStringLiteral("id"), id}});
}

} // namespace

NativeSharedBoardSync::NativeSharedBoardSync(std::shared_ptr<NativeSharedEditing> engine, ScreenplayDocument* document,
                                             NativeSharedBoardWindow* window, std::optional<AutomergeHeads> heads)
    : m_engine(std::move(engine))
    , m_document(document)
    , m_window(window)
    , m_queue(std::make_shared<Queue>())
    , m_heads(std::move(heads))
{
    const QPointer<NativeSharedBoardSync> self(this);
    // Remote and local changes are handled alike, and other events are ignored. The heads move on
    // even when a change has no board part, but only after its cards were taken.
    m_stopListening = m_engine->subscribe([self](const NativeSharedEngineEvent& event) {
        const NativeSharedRemoteChange* change = nullptr;
        if (const auto* remote = std::get_if<NativeSharedEngineEvent::Remote>(&event.value))
            change = &remote->change;
        else if (const auto* local = std::get_if<NativeSharedEngineEvent::Local>(&event.value))
            change = &local->change;
        if (!change || !self)
            return;
        if (change->board)
            self->take(*change->board);
        // Checked again because take can write into the document, and the sync may be gone when it
        // returns.
        if (self)
            self->m_heads = change->heads;
    });
}

NativeSharedBoardSync::~NativeSharedBoardSync()
{
    if (m_stopListening)
        m_stopListening();
}

QSet<QString> NativeSharedBoardSync::changedKeys(const JSONArray& before, const JSONArray& after)
{
    return NativeBeatBoardEdits::changedKeys(before, after);
}

void NativeSharedBoardSync::stop()
{
    m_stopped = true;
    // The member is emptied before the call, so neither a second stop nor the destructor
    // unsubscribes again.
    if (m_stopListening)
        std::exchange(m_stopListening, {})();
}

// ---- the queue

void NativeSharedBoardSync::enqueue(std::function<QCoro::Task<void>()> operation)
{
    m_queue->waiting.push_back(std::move(operation));
    if (m_queue->running)
        return;
    // QCoro tasks start at once, so the first operation begins inside this call. With the flag
    // already set, an operation queued from within it only joins the deque and does not start a
    // second loop.
    m_queue->running = true;
    // Runs the queue to its end; holds the queue, not the sync, which may go meanwhile.
    [](std::shared_ptr<Queue> queue, QPointer<NativeSharedBoardSync> self) -> QCoro::Task<void> {
        while (!queue->waiting.empty()) {
            // A lambda coroutine reads its captures from its function object, so that object must
            // outlive the await; it is moved into this local before its slot is popped.
            std::function<QCoro::Task<void>()> next = std::move(queue->waiting.front());
            queue->waiting.pop_front();
            co_await next();
        }
        // Cleared before the signal, so drained finds the queue idle when it wakes.
        queue->running = false;
        if (self)
            Q_EMIT self->queueDrained();
    }(m_queue, QPointer<NativeSharedBoardSync>(this));
}

QCoro::Task<void> NativeSharedBoardSync::drained()
{
    const QPointer<NativeSharedBoardSync> self(this);
    const std::shared_ptr<Queue> queue = m_queue;
    // A loop, since new operations may have been queued by the time the waiter resumes; an idle
    // queue completes without waiting.
    while (self && queue->running)
        co_await qCoro(self.data(), &NativeSharedBoardSync::queueDrained);
}

void NativeSharedBoardSync::lower(const QSet<QString>& keys)
{
    for (const QString& key : keys) {
        // A missing key counts as 1 and ends up removed. A count of 2 becomes 1 and the card stays
        // pending; 1 becomes 0 and the entry goes, so the presence of a key alone means pending.
        const int count = m_pending.value(key, 1) - 1;
        if (count < 1)
            m_pending.remove(key);
        else
            m_pending.insert(key, count);
    }
}

// ---- local edits

void NativeSharedBoardSync::send(const JSONArray& before, const JSONArray& after, std::optional<AutomergeHeads> at,
                                 bool inUndo)
{
    if (m_stopped)
        return;
    const QSet<QString> keys = changedKeys(before, after);
    if (keys.isEmpty())
        return;
    // Counted per edit: two quick edits of one card make 2, and the card stays protected until
    // both are answered.
    for (const QString& key : keys)
        m_pending[key] += 1;
    const QPointer<NativeSharedBoardSync> self(this);
    // A queued edit whose sync has gone still reaches the engine: it was made.
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    enqueue([self, engine, before, after, at, inUndo, keys]() -> QCoro::Task<void> {
        if (self) {
            co_await self->run(before, after, at, inUndo, keys);
        } else {
            NativeSharedEdit edit{NativeSharedEdit::Board{before, after, at, inUndo}};
            co_await engine->edit(std::move(edit));
        }
    });
}

QCoro::Task<void> NativeSharedBoardSync::run(JSONArray before, JSONArray after, std::optional<AutomergeHeads> at,
                                             bool inUndo, QSet<QString> keys)
{
    const QPointer<NativeSharedBoardSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    // Ids are mapped when the edit's turn comes, not when it was sent, because an edit ahead of it
    // in the queue may have given these cards new ids meanwhile.
    const JSONArray before2 = withNewIds(before);
    const JSONArray after2 = withNewIds(after);
    NativeSharedEdit edit{NativeSharedEdit::Board{before2, after2, std::move(at), inUndo}};
    const NativeSharedEditing::Outcome outcome = co_await engine->edit(std::move(edit));
    if (!self)
        co_return;
    QMap<QString, JSONValue> newIds;
    const bool refused = !outcome.has_value();
    // The engine keeps nothing of a change it could never seal; the writer is told why the card went back.
    const auto* refusal = refused ? std::get_if<NativeSharedEngineError>(&outcome.error()) : nullptr;
    const bool tooLarge = refusal && refusal->kind == NativeSharedEngineError::Kind::tooLargeToSeal;
    if (outcome)
        newIds = outcome->cardIds;
    // Uses the keys that send raised, not the renamed ones, so that each count comes back down.
    lower(keys);
    if (!newIds.isEmpty() && m_document)
        NativeSharedDocumentWrites::renameSharedCards(*m_document, m_window, newIds);

    // Gathers the keys as sent, the held ones, the keys after renaming and the engine's new ones.
    // With A sent, B held and A renamed to C, that is A, B and C; if B is still pending, only A
    // and C are read and B stays held.
    QSet<QString> touched = keys;
    touched.unite(m_held);
    touched.unite(changedKeys(before2, after2));
    for (const JSONValue& id : std::as_const(newIds)) {
        if (const std::optional<QString> key = keyOfId(id))
            touched.insert(*key);
    }
    QSet<QString> toRead;
    for (const QString& key : std::as_const(touched)) {
        if (!m_pending.contains(key))
            toRead.insert(key);
    }
    // Removed before the await, so a key held anew while the read is under way is not lost.
    m_held.subtract(toRead);
    // Also reached after a refusal, which is how a refused card returns to what the engine has.
    co_await read(toRead);
    if (!self)
        co_return;
    // Reported after the read. A change too large to seal goes to the window's notice and does not
    // call onRefused.
    if (tooLarge) {
        if (m_window)
            m_window->sayTooLarge();
    } else if (refused && onRefused) {
        onRefused();
    }
}

JSONArray NativeSharedBoardSync::withNewIds(const JSONArray& cards) const
{
    if (!m_document || !m_window || m_window->renamedCards.isEmpty())
        return cards;
    JSONArray result;
    result.reserve(cards.size());
    for (const JSONValue& value : cards) {
        const JSONObject* card = value.as<JSONObject>();
        const std::optional<QString> key = card ? NativeBeatIdentifier::key(*card) : std::nullopt;
        const auto renamed = key ? m_window->renamedCards.constFind(*key) : m_window->renamedCards.cend();
        if (renamed == m_window->renamedCards.cend()) {
            result.append(value);
            continue;
        }
        JSONObject next = *card;
        const QString& newKey = *renamed;
        // Both prefixes are seven characters long: "number:12" gives the numeric id 12 and
        // "string:ab" the text id "ab". Any other form, or a number that does not parse, leaves
        // the card as it was.
        if (newKey.startsWith(QLatin1String("number:"))) {
            bool ok = false;
            const double number = newKey.mid(7).toDouble(&ok);
            if (!ok) {
                result.append(value);
                continue;
            }
            next.insert(QStringLiteral("id"), JSONValue(number));
        } else if (newKey.startsWith(QLatin1String("string:"))) {
            next.insert(QStringLiteral("id"), JSONValue(newKey.mid(7)));
        } else {
            result.append(value);
            continue;
        }
        result.append(JSONValue(next));
    }
    return result;
}

void NativeSharedBoardSync::acknowledgeRestored(const QString& key)
{
    if (m_stopped)
        return;
    // Marks the card pending although its content does not change, so engine changes to it are
    // held until the answer.
    m_pending[key] += 1;
    const QPointer<NativeSharedBoardSync> self(this);
    enqueue([self, key]() -> QCoro::Task<void> {
        // Unlike an edit from send, an acknowledgement still queued when the sync goes is dropped.
        if (self)
            co_await self->acknowledge(key);
    });
}

QCoro::Task<void> NativeSharedBoardSync::acknowledge(QString key)
{
    const QPointer<NativeSharedBoardSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    // Any failure, a refusal for size included, leaves the mark: refused.
    NativeSharedEdit edit{NativeSharedEdit::AcknowledgeRestoredCard{key}};
    const NativeSharedEditing::Outcome outcome = co_await engine->edit(std::move(edit));
    if (!self)
        co_return;
    const QSet<QString> keys{key};
    lower(keys);
    // Another operation may still be pending on this card; its key then stays held, and the read
    // below leaves the card out.
    if (!m_pending.contains(key))
        m_held.remove(key);
    co_await read(keys);
    if (!self)
        co_return;
    if (!outcome && onRefused)
        onRefused();
}

// ---- engine changes

QCoro::Task<void> NativeSharedBoardSync::read(QSet<QString> keys)
{
    if (keys.isEmpty() || m_stopped)
        co_return;
    const QPointer<NativeSharedBoardSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    SharedResult<QMap<QString, std::optional<JSONObject>>> cards = co_await engine->boardCards(std::move(keys));
    if (!self || !cards || m_stopped)
        co_return;
    // Pending is checked after the await, since a card may have been edited while the engine was
    // answering. Showing it now would overwrite that edit, whose own run reads the card again.
    for (auto it = cards->begin(); it != cards->end();) {
        if (m_pending.contains(it.key()))
            it = cards->erase(it);
        else
            ++it;
    }
    patch(*cards);
}

void NativeSharedBoardSync::patch(const QMap<QString, std::optional<JSONObject>>& cards)
{
    if (cards.isEmpty())
        return;
    m_patchedCards += cards.size();
    if (m_document)
        NativeSharedDocumentWrites::patchSharedBoard(*m_document, m_window, cards);
}

void NativeSharedBoardSync::take(const NativeBoardChange& change)
{
    if (m_stopped)
        return;
    if (!change.all) {
        QMap<QString, std::optional<JSONObject>> shown;
        for (auto it = change.cards.cbegin(); it != change.cards.cend(); ++it) {
            if (m_pending.contains(it.key()))
                m_held.insert(it.key());
            else
                shown.insert(it.key(), it.value());
        }
        patch(shown);
        return;
    }
    // A whole board replaces every card, so it is shown only when no card at all is pending.
    if (m_pending.isEmpty()) {
        m_patchedCards += change.all->size();
        if (m_document)
            NativeSharedDocumentWrites::showSharedBoard(*m_document, m_window, *change.all);
        return;
    }
    for (const JSONObject& card : *change.all) {
        if (const std::optional<QString> key = NativeBeatIdentifier::key(card))
            m_held.insert(*key);
    }
    // The document's own cards are held too, so one that is missing from the new board is also
    // read again. With A and B in the document and B and C in the change, A, B and C are held.
    if (m_document) {
        for (const JSONValue& value : m_document->model().beats) {
            if (const JSONObject* card = value.as<JSONObject>()) {
                if (const std::optional<QString> key = NativeBeatIdentifier::key(*card))
                    m_held.insert(*key);
            }
        }
    }
}
