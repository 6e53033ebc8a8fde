#include "document/ScriptHeldEdits.h"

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
