/*
 * Repeats a one-shot timer on the shared clock and, each time it fires, starts an autosave for the
 * open documents that need one. `configure` always stops the old timer before it starts another,
 * and a generation number makes late callbacks of the old one harmless. A set of document
 * addresses, filled before a save starts and emptied by its callback, keeps cycles from
 * overlapping on one document.
 */
#include "recovery/PeriodicAutosaveScheduler.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QPointer>

#include <algorithm>

PeriodicAutosaveScheduler::PeriodicAutosaveScheduler(std::shared_ptr<NativeSharedClock> clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{}

PeriodicAutosaveScheduler::~PeriodicAutosaveScheduler()
{
    stop();
}

void PeriodicAutosaveScheduler::setDocuments(std::shared_ptr<AutosaveDocuments> documents)
{
    m_documents = std::move(documents);
}

std::optional<double> PeriodicAutosaveScheduler::tolerance() const
{
    if (!m_scheduledInterval)
        return std::nullopt;
    // A period of 5 seconds gives 0.1, raised to 0.25; 60 gives 1.2; 600 gives 12, cut to 5.
    return std::clamp(*m_scheduledInterval * 0.02, 0.25, 5.0);
}

void PeriodicAutosaveScheduler::configure(bool enabled, double interval)
{
    stop();
    if (enabled && interval > 0) {
        m_scheduledInterval = interval;
        schedule();
    }
}

void PeriodicAutosaveScheduler::stop()
{
    // Cancelling can't recall a callback already on its way to the main thread; the new number
    // makes it return without effect.
    ++m_generation;
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    m_scheduledInterval.reset();
}

void PeriodicAutosaveScheduler::schedule()
{
    const quint64 generation = m_generation;
    m_timer = m_clock->after(*m_scheduledInterval, [self = QPointer(this), generation] {
        auto fire = [self, generation] {
            if (!self || generation != self->m_generation)
                return;
            // Re-arming leaves generation and interval as they are, unlike `configure`.
            self->schedule(); // the next period counts from this one
            self->runAutosaveCycle();
        };
        MainThread::run(std::move(fire));
    });
}

void PeriodicAutosaveScheduler::runAutosaveCycle(std::function<void()> done)
{
    QList<QPointer<QObject>> due;
    if (m_documents) {
        for (QObject* document : m_documents->openDocuments()) {
            if (document && !m_documentsBeingSaved.contains(document) && m_documents->hasUnautosavedChanges(document))
                due.append(document);
        }
    }
    if (due.isEmpty()) {
        if (done)
            done();
        return;
    }

    // The full count is set before the first save starts, so a callback that runs at once can't
    // reach zero early: with three due it goes 3, 2, 1, 0.
    auto remaining = std::make_shared<qsizetype>(due.size());
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    // The callbacks hold this copy, so `setDocuments` may replace the member while saves are still
    // running.
    const std::shared_ptr<AutosaveDocuments> documents = m_documents;
    for (const QPointer<QObject>& document : std::as_const(due)) {
        QObject* identity = document.data();
        m_documentsBeingSaved.insert(identity);
        documents->autosave(identity,
                            [self = QPointer(this), document, identity, documents, remaining,
                             finished](const std::optional<AutosaveDocuments::Failure>& failure) {
                                // The identity goes even when the document is gone, so a new document at the same address is
                                // never skipped.
                                if (self)
                                    self->m_documentsBeingSaved.remove(identity);
                                if (failure && !failure->cancelled && document)
                                    documents->presentError(document.data(), *failure);
                                // Counted for failures and for a destroyed scheduler too,
                                // otherwise `done` would never run.
                                if (--*remaining == 0 && *finished)
                                    (*finished)();
                            });
    }
}
