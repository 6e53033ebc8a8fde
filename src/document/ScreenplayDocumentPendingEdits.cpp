// Text edited in place that reaches the model only when its edit ends (a beat-board card): the views
// holding such text offer a writer, and every copy the document takes of its model runs them first.
#include "document/ScreenplayDocument.h"

void ScreenplayDocument::setPendingEditWriter(QObject* owner, std::function<void()> write)
{
    removePendingEditWriter(owner);
    if (owner && write)
        m_pendingEditWriters.append({QPointer<QObject>(owner), std::move(write)});
}

void ScreenplayDocument::removePendingEditWriter(QObject* owner)
{
    m_pendingEditWriters.removeIf([owner](const auto& entry) { return !entry.first || entry.first == owner; });
}

void ScreenplayDocument::writePendingEdits()
{
    // A writer publishes the document, and what redraws may offer or withdraw writers: run a copy.
    const auto writers = m_pendingEditWriters;
    for (const auto& [owner, write] : writers) {
        if (owner)
            write();
    }
}

void ScreenplayDocument::pendingEditChanged()
{
    if (!m_scriptStorage->documentKeepsChanges() || m_closed)
        return;
    // Neither copy reads the held text now: the recovery snapshot and the seal write it when they run.
    const QDateTime at = now();
    if (ScreenplayRecoveryRecording* recorder = recovery())
        recorder->documentChanged(at);
    m_scriptStorage->heldEditChanged(at);
}
