// The held text reaches the recovery recorder and the storage through its document (a friend): both are
// the document's, and neither is told while the document keeps no changes of its own or has closed.
#include "document/ScriptHeldEdits.h"

#include "document/ScreenplayDocument.h"
#include "document/ScriptStorage.h"

#include <QDateTime>

void ScriptHeldEdits::setWriter(QObject* owner, std::function<void()> write)
{
    removeWriter(owner);
    if (owner && write)
        m_writers.append({QPointer<QObject>(owner), std::move(write)});
}

void ScriptHeldEdits::removeWriter(QObject* owner)
{
    m_writers.removeIf([owner](const auto& entry) { return !entry.first || entry.first == owner; });
}

void ScriptHeldEdits::writeAll()
{
    // A writer publishes the document, and what redraws may offer or withdraw writers: run a copy.
    const auto writers = m_writers;
    for (const auto& [owner, write] : writers) {
        if (owner)
            write();
    }
}

void ScriptHeldEdits::textChanged()
{
    if (!m_document.m_scriptStorage->documentKeepsChanges() || m_document.m_closed)
        return;
    // Neither copy reads the held text now: the recovery snapshot and the seal write it when they run.
    const QDateTime at = m_document.now();
    if (ScreenplayRecoveryRecording* recorder = m_document.m_copies.recovery())
        recorder->documentChanged(at);
    m_document.m_scriptStorage->heldEditChanged(at);
}
