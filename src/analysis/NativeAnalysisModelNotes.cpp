// The notes of a read: sealing plain notes, opening sealed ones, note ids and the writer's triage.
#include "analysis/NativeAnalysisModel.h"

#include "analysis/NativeAnalysisCalls.h"
#include "analysis/NativeAnalysisNotes.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEAnalysisNotes.h"

using namespace Qt::StringLiterals;

namespace {

using NativeAnalysisAPI::RunStatus;

// Without a status the run keeps its own; either way no finding stays in it.
NativeAnalysisAPI::Run withoutFindings(NativeAnalysisAPI::Run run, std::optional<RunStatus> status = std::nullopt)
{
    if (status)
        run.status = *status;
    run.findings.clear();
    return run;
}

} // namespace

// Decides what of a run may be shown. A running one passes unchanged; one that did not succeed
// loses its findings; a succeeded one is opened if sealed, or sealed and stored if the service
// still holds it plain.
QCoro::Task<NativeAnalysisAPI::Run> NativeAnalysisModel::reveal(NativeAnalysisAPI::Run run, QString token)
{
    if (run.status == RunStatus::Running)
        co_return run;
    if (run.status != RunStatus::Succeeded)
        co_return withoutFindings(std::move(run));
    const std::optional<CloudLibraryDecryption::Key> key =
        m_services.keyProvider ? m_services.keyProvider() : std::nullopt;
    // The run id is required along with the key because notes are sealed and opened for that id.
    if (!key || !key->account || !run.runId)
        co_return withoutFindings(std::move(run), RunStatus::Locked);
    // Copied out first, since `run` is moved away in the calls below.
    const QString runID = *run.runId;
    if (run.findingsCt)
        co_return open(std::move(run), *key, runID);

    const auto sealed = NativeAnalysisNotes::seal(run.findings, *key, m_documentID, runID);
    if (!sealed)
        co_return run; // shown plain for now; a later reveal seals again
    QPointer<NativeAnalysisModel> self(this);
    auto storing = NativeAnalysisCalls::storeAnalysisNotes(m_services.client, runID, *sealed, token);
    auto stored = co_await storing;
    // If storing fails the writer still sees the plain notes of this read.
    if (!stored)
        co_return run;
    if (stored->status == RunStatus::Succeeded && stored->findingsCt) {
        // The notes open under the key they were sealed with, even if another was unlocked meanwhile.
        co_return open(std::move(*stored), *key, runID);
    }
    // The service took the notes but did not return a succeeded run with sealed text, so its
    // status is shown without findings.
    co_return withoutFindings(std::move(*stored));
}

NativeAnalysisAPI::Run NativeAnalysisModel::open(NativeAnalysisAPI::Run run, const CloudLibraryDecryption::Key& key,
                                                 const QString& runID) const
{
    // Missing sealed text is passed on as an empty string; whatever cannot be opened is shown as
    // unreadable, with the run's other fields kept.
    auto notes = NativeAnalysisNotes::open(run.findingsCt.value_or(QString()), key, m_documentID, runID);
    if (!notes)
        return withoutFindings(std::move(run), RunStatus::Unreadable);
    run.findings = std::move(*notes);
    return run;
}

// Must run before `m_noteIDs` is read or filled. On the first call the scope is still empty, so
// the stored states load() has just put in are kept.
void NativeAnalysisModel::keepNoteScope(const CloudLibraryDecryption::Key& key)
{
    const QString scope = QString::fromLatin1(key.account->id().toHex()) + u'\n' + m_documentID;
    if (scope == m_noteScope)
        return;
    // Ids derived for another account key or script id would file triage under the wrong note.
    if (!m_noteScope.isEmpty()) {
        m_noteIDs.clear();
        m_storedStates.clear();
    }
    m_noteScope = scope;
}

void NativeAnalysisModel::refreshNoteIDs()
{
    const std::optional<CloudLibraryDecryption::Key> key =
        m_services.keyProvider ? m_services.keyProvider() : std::nullopt;
    if (!key || !key->account)
        return;
    keepNoteScope(*key);
    // Ids already known are skipped, so each is derived once per scope; a finding whose id cannot
    // be derived simply stays open.
    const auto derive = [&](const QList<NativeAnalysisAPI::ModelFinding>& findings) {
        for (const NativeAnalysisAPI::ModelFinding& finding : findings) {
            const QString findingKey = finding.key();
            if (m_noteIDs.contains(findingKey))
                continue;
            if (auto id = E2EEAnalysisNotes::noteId(*key->account, m_documentID, findingKey))
                m_noteIDs.insert(findingKey, *id);
        }
    };
    if (m_run)
        derive(m_run->findings);
    if (m_previousFindings)
        derive(*m_previousFindings);
    // Joins two tables: finding key to note id, then note id to stored state. The map is rebuilt
    // whole, so a key without a stored state falls back to open.
    QHash<QString, NativeAnalysis::FindingState> states;
    for (auto it = m_noteIDs.cbegin(); it != m_noteIDs.cend(); ++it) {
        auto stored = m_storedStates.constFind(it.value());
        if (stored != m_storedStates.constEnd())
            states.insert(it.key(), *stored);
    }
    m_states = std::move(states);
    Q_EMIT changed();
}

// Derives an id on demand for a key refreshNoteIDs() has not met. Needs the account key even when
// the id is cached, because the scope is checked first.
std::optional<QString> NativeAnalysisModel::noteID(const QString& key)
{
    const std::optional<CloudLibraryDecryption::Key> provided =
        m_services.keyProvider ? m_services.keyProvider() : std::nullopt;
    if (!provided || !provided->account)
        return std::nullopt;
    keepNoteScope(*provided);
    if (auto found = m_noteIDs.constFind(key); found != m_noteIDs.constEnd())
        return *found;
    auto id = E2EEAnalysisNotes::noteId(*provided->account, m_documentID, key);
    if (!id)
        return std::nullopt;
    m_noteIDs.insert(key, *id);
    return *id;
}

void NativeAnalysisModel::mark(const QString& key, NativeAnalysis::FindingState state)
{
    // Read before the insert below, or undo would bring back the new state.
    const NativeAnalysis::FindingState previous = this->state(key);
    m_states.insert(key, state);
    Q_EMIT changed();
    const auto undo = [&] {
        m_states.insert(key, previous);
        m_notice = QString::fromLatin1(markFailedNotice);
        Q_EMIT changed();
    };
    const std::optional<QString> token = sessionToken();
    if (!token || !isUsableDocumentID(m_documentID))
        return undo();
    const std::optional<QString> id = noteID(key);
    if (!id)
        return undo();
    std::deque<PendingMark>& queue = m_markQueue[key];
    // The entry carries its own document id, note id and token, so a mark still waiting goes to
    // the note it was made for even if the model's id changes.
    queue.push_back({m_documentID, *id, state, previous, *token});
    // One runner per key sends its marks strictly in order.
    if (queue.size() == 1)
        runMarks(key);
}

QCoro::Task<void> NativeAnalysisModel::runMarks(QString key)
{
    QPointer<NativeAnalysisModel> self(this);
    while (self && !m_markQueue.value(key).empty()) {
        // Copied, because marks on other notes may make the hash move its queues during the wait.
        const PendingMark mark = m_markQueue[key].front();
        auto sending = NativeAnalysisCalls::postFindingState(m_services.client, mark.documentID, mark.noteID,
                                                             mark.state, mark.token);
        auto sent = co_await sending;
        if (!self)
            co_return;
        if (sent) {
            // Kept so that the next refreshNoteIDs() shows the accepted state and not the one last
            // loaded.
            m_storedStates.insert(mark.noteID, mark.state);
        } else {
            // Goes back only if this mark is still the one shown. If working and then done were
            // chosen and working fails, done stays visible while its own sending follows.
            if (state(key) == mark.state)
                m_states.insert(key, mark.previous);
            m_notice = QString::fromLatin1(markFailedNotice);
            Q_EMIT changed();
        }
        // Removed only after the answer: while the entry is in the queue, mark() sees a size above
        // 1 and starts no second runner.
        m_markQueue[key].pop_front();
    }
}
