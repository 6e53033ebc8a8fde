/*
 * Decides what to send, and when a remote value may be shown, by comparing the document's fields
 * with m_base, the state taken to be the engine's. Local edits go from localChange() through the
 * timer to sendNow() and sendTask(); remote events go through remoteChange() to readTask(). The
 * two routes share m_sending, m_reading and m_readAgain, which hold a read back while another task
 * runs and repeat it later. The coroutines check a weak pointer after waiting, before they touch
 * members again.
 */
#include "shared_adapters/binding/NativeSharedFieldSync.h"

#include "document/ScreenplayDocument.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared_adapters/binding/NativeSharedDocumentWrites.h"
#include "shared_adapters/binding/NativeSharedDrawBack.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedText.h"

#include <QCoroSignal>

namespace {

bool readsAsSettings(const JSONValue& value)
{
    return ScriptAssistSettings::read(value, QStringLiteral("scriptAssist")).has_value();
}

} // namespace

NativeSharedFieldSync::NativeSharedFieldSync(std::shared_ptr<NativeSharedEditing> engine, ScreenplayDocument* document,
                                             std::shared_ptr<NativeSharedClock> clock,
                                             std::optional<NativeDocumentFields> base)
    : m_engine(std::move(engine))
    , m_document(document)
    , m_clock(std::move(clock))
{
    // Without a given base the document's own fields serve as one, so nothing counts as unsent at
    // the start. A given base may already differ from the document, so a send is scheduled below;
    // it ends in sendNow() without an edit if the two are the same.
    const bool given = base.has_value();
    if (base)
        m_base = std::move(*base);
    else if (document)
        m_base = NativeDocumentFields(document->model());
    const QPointer<NativeSharedFieldSync> self(this);
    m_stopListening = m_engine->subscribe([self](const NativeSharedEngineEvent& event) {
        const auto* remote = std::get_if<NativeSharedEngineEvent::Remote>(&event.value);
        if (remote && remote->change.fieldsChanged && self)
            self->remoteChange();
    });
    if (given)
        localChange();
}

NativeSharedFieldSync::~NativeSharedFieldSync()
{
    if (m_timer)
        m_timer->cancel();
    if (m_stopListening)
        m_stopListening();
}

bool NativeSharedFieldSync::same(const NativeDocumentFields& a, const NativeDocumentFields& b)
{
    return sameUnits(a.title, b.title) && NativeElementEdits::sameValue(a.titlePage, b.titlePage)
        && NativeElementEdits::sameValue(a.settings, b.settings)
        && NativeElementEdits::sameValue(a.scriptAssist, b.scriptAssist)
        && NativeElementEdits::sameValue(JSONValue(NativeDocumentFields::keyedNotes(a.notes)),
                                         JSONValue(NativeDocumentFields::keyedNotes(b.notes)));
}

std::optional<NativeDocumentFields> NativeSharedFieldSync::current() const
{
    if (!m_document)
        return std::nullopt;
    NativeDocumentFields fields(m_document->model());
    // A remote value this build cannot read is shown as none; keep it rather than send its removal.
    if (!fields.scriptAssist && m_base.scriptAssist && !readsAsSettings(*m_base.scriptAssist))
        fields.scriptAssist = m_base.scriptAssist;
    return fields;
}

bool NativeSharedFieldSync::unsent() const
{
    // Worked out by comparison, not kept as a flag: a title changed and then changed back before
    // the send leaves nothing to send. Without a document the answer is false.
    const std::optional<NativeDocumentFields> fields = current();
    return fields && !same(*fields, m_base);
}

void NativeSharedFieldSync::localChange()
{
    if (m_stopped)
        return;
    // Each change starts the delay anew: changes at 0, 0.2 and 0.4 s lead to one send at about 0.7
    // s. The posted call may still arrive after stop(), which is why sendNow() checks m_stopped
    // again.
    if (m_timer)
        m_timer->cancel();
    const QPointer<NativeSharedFieldSync> self(this);
    m_timer = m_clock->after(sendDelay, [self] {
        MainThread::post([self] {
            if (self)
                self->sendNow();
        });
    });
}

void NativeSharedFieldSync::sendNow()
{
    if (m_stopped || m_sending || !m_document)
        return;
    const std::optional<NativeDocumentFields> fields = current();
    if (!fields || same(*fields, m_base))
        return;
    // Set before the call because a QCoro task starts running at once, up to its first real wait.
    m_sending = true;
    sendTask(m_base, *fields);
}

QCoro::Task<void> NativeSharedFieldSync::sendTask(NativeDocumentFields before, NativeDocumentFields after)
{
    const QPointer<NativeSharedFieldSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    NativeSharedEdit edit{NativeSharedEdit::Fields{before, after}};
    const NativeSharedEditing::Outcome outcome = co_await engine->edit(std::move(edit));
    if (!self)
        co_return;
    if (outcome) {
        // The base becomes what was sent, not what the document holds now. If "A" was sent and the
        // title has since become "AB", the base is "A" and unsent() is true.
        m_base = std::move(after);
        // Cleared before the signal, since waitForSend() tests it again when woken.
        m_sending = false;
        Q_EMIT sendEnded();
        if (m_readAgain && !m_stopped)
            remoteChange();
        co_return;
    }
    // After a failure m_base is not advanced here, so the refused fields still differ from it.
    // Only a refusal for size also reads the engine's fields back, with m_sending still set so
    // that no other send or read starts in between.
    const auto* refusal = std::get_if<NativeSharedEngineError>(&outcome.error());
    if (refusal && refusal->kind == NativeSharedEngineError::Kind::tooLargeToSeal) {
        // The engine kept none of it: show its fields again, so the document holds what the script holds,
        // with the writer's field edits made since this send left kept (and unsent).
        co_await readBack(after);
        if (!self)
            co_return;
    }
    m_sending = false;
    Q_EMIT sendEnded();
}

QCoro::Task<void> NativeSharedFieldSync::readBack(NativeDocumentFields sent)
{
    const QPointer<NativeSharedFieldSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    const SharedResult<std::optional<NativeDocumentFields>> fields = co_await engine->documentFields();
    if (!self || m_stopped || !fields || !*fields || !m_document)
        co_return;
    // Taken before m_base is replaced, because current() consults m_base for a Script Assist value
    // it cannot read.
    const std::optional<NativeDocumentFields> now = current();
    m_base = **fields;
    NativeSharedDocumentWrites::showSharedFields(*m_document,
                                                 now ? NativeSharedDrawBack::fields(sent, **fields, *now) : **fields);
}

void NativeSharedFieldSync::remoteChange()
{
    if (m_stopped)
        return;
    // Any number of remote changes arriving during a send or read set one flag and so lead to a
    // single further read.
    if (m_reading || m_sending) {
        m_readAgain = true;
        return;
    }
    m_readAgain = false;
    if (unsent()) {
        if (m_timer)
            m_timer->cancel();
        m_timer.reset();
        // Set before sendNow(), so that a successful send finds it and comes back to
        // remoteChange() for the read put off here.
        m_readAgain = true;
        sendNow();
        return;
    }
    m_reading = true;
    readTask();
}

QCoro::Task<void> NativeSharedFieldSync::readTask()
{
    const QPointer<NativeSharedFieldSync> self(this);
    const std::shared_ptr<NativeSharedEditing> engine = m_engine;
    const SharedResult<std::optional<NativeDocumentFields>> read = co_await engine->documentFields();
    if (!self)
        co_return;
    m_reading = false;
    const std::optional<NativeDocumentFields> fields = read ? *read : std::nullopt;
    if (m_stopped || !fields || !m_document)
        co_return;
    // Edits made while the read was under way would be overwritten by its result. The result is
    // dropped, and remoteChange() sends the edits first and reads again.
    if (unsent()) {
        remoteChange();
        co_return;
    }
    m_base = *fields;
    NativeSharedDocumentWrites::showSharedFields(*m_document, *fields);
    if (m_readAgain)
        remoteChange();
}

QCoro::Task<void> NativeSharedFieldSync::waitForSend()
{
    const QPointer<NativeSharedFieldSync> self(this);
    while (self && self->m_sending)
        co_await qCoro(self.data(), &NativeSharedFieldSync::sendEnded);
}

QCoro::Task<void> NativeSharedFieldSync::flush()
{
    const QPointer<NativeSharedFieldSync> self(this);
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    // sendNow() does nothing during a send, so one already under way is awaited first and whatever
    // is left goes out after it. A failed send ends the wait too; unsent() tells whether anything
    // remains.
    co_await waitForSend();
    if (!self)
        co_return;
    sendNow();
    co_await waitForSend();
}

void NativeSharedFieldSync::stop()
{
    m_stopped = true;
    if (m_timer)
        m_timer->cancel();
    if (m_stopListening)
        std::exchange(m_stopListening, {})();
}
