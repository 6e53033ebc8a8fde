/*
 * Turns the running totals of a script into timed samples and keeps them, with the goals, in one
 * map of histories. Every change ends in persistInBackground(), which queues a copy for writing
 * and raises the revision that listeners redraw from; records get there through a debounce timer,
 * goal changes and moves directly. The map, the timer handle and the revision have no lock, so
 * they belong to the main thread, and just the encoding and writing run on the queue.
 */
#include "stats/WritingStatsStore.h"

#include "stats/WritingStatsSnapshot.h"

#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/NativeSystemClock.h"
#include "platform/SerialExecutor.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

std::unique_ptr<WritingStatsStore> WritingStatsStore::application()
{
    // One queue for all of the store's saves, so that they keep their order.
    return std::make_unique<WritingStatsStore>(Defaults::standard(), QString::fromLatin1(storageKey),
                                               std::make_shared<NativeSystemClock>(),
                                               std::make_shared<SerialExecutor>(u"com.quirewellapp.writing-stats"_s));
}

WritingStatsStore::WritingStatsStore(Defaults& defaults, QString key, std::shared_ptr<NativeSharedClock> clock,
                                     std::shared_ptr<SerialExecutor> persistQueue, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_key(std::move(key))
    , m_clock(std::move(clock))
    , m_queue(std::move(persistQueue))
{
    // A save queued earlier on a shared queue, say by a store just closed, lands before the read.
    // Without this the older value would load and later be saved over the newer one.
    m_queue->flush();
    const std::optional<QByteArray> stored = m_defaults.dataValue(m_key);
    if (!stored)
        return;
    WritingStatsHistoriesFormat::Decoded decoded = WritingStatsHistoriesFormat::decode(*stored);
    m_histories = std::move(decoded.histories);
    if (decoded.hadUnreadable) {
        // Kept apart before any save can replace it: the next save writes only what could be read.
        m_defaults.setData(m_key + QLatin1StringView(unreadableSuffix), *stored);
        m_defaults.sync();
    }
}

WritingStatsStore::~WritingStatsStore()
{
    // Cancels without writing: records still waiting out the debounce are kept if flush() ran
    // first.
    if (m_pendingSave)
        m_pendingSave->cancel();
}

WritingGoals WritingStatsStore::goals(const QString& documentID) const
{
    auto found = m_histories.constFind(documentID);
    return found == m_histories.constEnd() ? WritingGoals{} : found->goals;
}

void WritingStatsStore::setGoals(const WritingGoals& goals, const QString& documentID)
{
    m_histories[documentID].goals = goals;
    persistInBackground();
}

void WritingStatsStore::record(const QString& documentID, qint64 words, qint64 pages, const QDateTime& date,
                               int timeoutMinutes)
{
    WritingDocumentHistory& history = m_histories[documentID];
    const double at = WritingStatsDate::fromDateTime(date);
    qint64 wordDelta = 0, pageDelta = 0;
    double active = 0;
    if (!history.lastRecordedAt) {
        // With no earlier record the whole script counts as written now, with no active time.
        wordDelta = std::max<qint64>(words, 0);
        pageDelta = std::max<qint64>(pages, 0);
    } else {
        // Deletions count as 0 but still lower the baseline set below: totals of 500, 450 and 480
        // add 0 and then 30.
        wordDelta = std::max<qint64>(words - history.lastWords, 0);
        pageDelta = std::max<qint64>(pages - history.lastPages, 0);
        const double gap = at - *history.lastRecordedAt;
        const double limit = double(std::max(timeoutMinutes, 1)) * 60.0;
        // A timeout of 3 minutes gives a limit of 180 s: a gap of 170 s adds 170 active seconds,
        // one of 181 s adds none, and neither does a clock set back.
        active = gap >= 0 && gap <= limit ? gap : 0;
    }
    if (wordDelta != 0 || pageDelta != 0 || active > 0) {
        // The 60 s run from the latest merge, since a merge moves the sample's date forward.
        if (!history.samples.isEmpty() && at - history.samples.last().date <= mergeSeconds) {
            WritingActivitySample& last = history.samples.last();
            last.date = at;
            last.words += wordDelta;
            last.pages += pageDelta;
            last.activeSeconds += active;
        } else {
            history.samples.append({at, wordDelta, pageDelta, active});
        }
        if (history.samples.size() > WritingDocumentHistory::maxSamples)
            history.samples.remove(0, history.samples.size() - WritingDocumentHistory::maxSamples);
    }
    history.lastWords = words;
    history.lastPages = pages;
    history.lastRecordedAt = at;
    schedulePersist();
}

void WritingStatsStore::moveHistory(const QString& from, const QString& to)
{
    if (from == to)
        return;
    auto found = m_histories.find(from);
    if (found == m_histories.end())
        return;
    // Taken out before erase() ends the iterator. A history already under `to` stays, and the
    // moved one is dropped.
    WritingDocumentHistory moved = std::move(*found);
    m_histories.erase(found);
    if (!m_histories.contains(to))
        m_histories.insert(to, std::move(moved));
    persistInBackground();
}

void WritingStatsStore::flush()
{
    // A save still waiting out its debounce runs now: records made just before quitting are kept.
    if (m_pendingSave)
        persistInBackground();
    m_queue->flush();
}

void WritingStatsStore::schedulePersist()
{
    if (m_pendingSave)
        m_pendingSave->cancel();
    QPointer<WritingStatsStore> self(this);
    auto fire = [self] {
        // The callback may already be on its way to the main thread when a direct save clears
        // m_pendingSave; this check then spares a second save.
        if (self && self->m_pendingSave)
            self->persistInBackground();
    };
    m_pendingSave = m_clock->after(debounceSeconds, [fire] { MainThread::run(fire); });
}

void WritingStatsStore::persistInBackground()
{
    if (m_pendingSave) {
        m_pendingSave->cancel();
        m_pendingSave.reset();
    }
    Defaults* defaults = &m_defaults;
    m_queue->post([copy = m_histories, defaults, key = m_key] {
        const QByteArray bytes = WritingStatsHistoriesFormat::encode(copy);
        // An empty encoding leaves the stored value as it was.
        if (bytes.isEmpty())
            return;
        defaults->setData(key, bytes);
        defaults->sync();
    });
    ++m_revision;
    Q_EMIT revisionChanged();
}

WritingStatsSnapshot WritingStatsStore::snapshot(const QString& documentID, const QDateTime& now,
                                                 const QTimeZone& zone) const
{
    return WritingStatsSnapshot::of(m_histories.value(documentID), now, zone);
}
