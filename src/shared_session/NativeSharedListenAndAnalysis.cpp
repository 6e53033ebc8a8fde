/*
 * Works out whether a document window hides Listen and Analysis, and signals only when the answer
 * changes. Document changes and session changes both lead to reread(), which finds the current
 * window and permission, drops a pair it has already taken, and passes a new one through take() to
 * recompute(). A refusal from the service takes a shorter path: it is stored as a flag that
 * outweighs the permission until a newly taken pair allows the features again.
 */
#include "shared_session/NativeSharedListenAndAnalysis.h"

#include "document/ScreenplayDocument.h"
#include "document/DocumentSharedWindow.h"

NativeSharedListenAndAnalysis::NativeSharedListenAndAnalysis(QObject* parent)
    : QObject(parent)
{}

NativeSharedListenAndAnalysis::~NativeSharedListenAndAnalysis()
{
    stopWatching();
}

void NativeSharedListenAndAnalysis::setNotice(std::optional<QString> notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void NativeSharedListenAndAnalysis::follow(ScreenplayDocument* document)
{
    stopWatching();
    // Without this reset, a first pair equal to the old document's would be dropped, for example
    // when neither document has a shared window.
    m_lastPair.reset();
    m_document = document;
    if (document)
        m_documentWatch = connect(document, &ScreenplayDocument::changed, this, [this] { reread(); });
    // Published values arrive at once.
    reread();
}

void NativeSharedListenAndAnalysis::stopWatching()
{
    QObject::disconnect(m_documentWatch);
    if (auto stop = std::exchange(m_stopSession, {}))
        stop();
    m_watchedWindow = nullptr;
}

// The newest window, and the newest session's permission in it; an unchanged pair is dropped.
void NativeSharedListenAndAnalysis::reread()
{
    DocumentSharedWindow* window = m_document ? m_document->sharedWindow() : nullptr;
    if (window != m_watchedWindow) {
        // The member is emptied before the old stop function runs, so the same watch cannot be
        // stopped twice.
        if (auto stop = std::exchange(m_stopSession, {}))
            stop();
        m_watchedWindow = window;
        if (window) {
            const QPointer<NativeSharedListenAndAnalysis> self(this);
            m_stopSession = window->watchSession([self] {
                if (self)
                    self->reread();
            });
        }
    }
    const std::optional<bool> allowed = window ? window->sessionAllowsListenAndAnalysis() : std::nullopt;
    const std::pair<const void*, std::optional<bool>> pair{window, allowed};
    if (m_lastPair == pair)
        return;
    m_lastPair = pair;
    take(window, allowed);
}

void NativeSharedListenAndAnalysis::take(DocumentSharedWindow* window, std::optional<bool> allowed)
{
    m_shared = window != nullptr;
    if (window) {
        m_row = window->rowAllowsListenAndAnalysis();
        m_state = allowed;
        // The session's permission wins over the row's. After a refusal, a new pair with false
        // keeps m_refused set, and a later one with true clears it.
        const bool effective = allowed.value_or(*m_row);
        m_refused = m_refused && !effective;
    } else {
        m_row.reset();
        m_refused = false;
        m_state = allowed;
    }
    recompute();
}

void NativeSharedListenAndAnalysis::recompute()
{
    // With neither permission known, the features count as allowed.
    const bool allowed = m_state ? *m_state : m_row.value_or(true);
    const bool answer = m_shared && (m_refused || !allowed);
    if (answer == m_hidden)
        return;
    m_hidden = answer;
    Q_EMIT hiddenChanged(answer);
}

void NativeSharedListenAndAnalysis::refusedByServer()
{
    if (!m_shared)
        return;
    m_refused = true;
    recompute();
    // A fetched row that allows them again clears the refusal once the session publishes it.
    if (DocumentSharedWindow* window = m_document ? m_document->sharedWindow() : nullptr)
        window->refetchRow();
}
